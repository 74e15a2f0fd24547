// SPDX-License-Identifier: GPL-2.0-or-later
// The overview in the terminal: the cost of turning the whole 640 x 480 picture into
// Braille cells, once a draw (at the start and after every resize), for terminals of
// 80 x 25, 200 x 60 and 400 x 150. The picture holds 1,500 lines of a level's size in
// ten colours. Measured, never asserted.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "graphics.h"
#include "picture/termpicture.h"

namespace {

const std::uint8_t* LevelLikePicture() {
    static std::uint8_t pixels[platform::GraphicsHeight][platform::GraphicsWidth];
    static bool drawn = false;
    if (!drawn) {
        platform::EnterGraphicsScreen();
        std::mt19937 random(15);
        std::uniform_int_distribution<int> x(70, 570), y(0, 479), step(-30, 30), colour(1, 10);
        for (int i = 0; i < 1500; ++i) {
            const int x1 = x(random), y1 = y(random);
            platform::SetDrawColour(colour(random));
            platform::DrawLine(x1, y1, x1 + step(random), y1 + step(random));
        }
        for (int row = 0; row < platform::GraphicsHeight; ++row)
            for (int column = 0; column < platform::GraphicsWidth; ++column)
                pixels[row][column] = static_cast<std::uint8_t>(platform::PixelAt(column, row));
        drawn = true;
    }
    return &pixels[0][0];
}

void BM_BrailleCellsOfTheWholePicture(benchmark::State& state) {
    const std::uint8_t* pixels = LevelLikePicture();
    const platform::BrailleFit fit = platform::FitBraille(platform::GraphicsWidth, platform::GraphicsHeight,
                                                          static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)));
    long lit = 0;
    for (auto _ : state) {
        lit = 0;
        for (int row = 0; row < fit.Rows; ++row)
            for (int column = 0; column < fit.Columns; ++column) {
                const platform::BrailleCell cell = platform::BrailleCellAt(
                    pixels, platform::GraphicsWidth, platform::GraphicsHeight, fit, column, row);
                lit += cell.Dots != 0;
            }
        benchmark::DoNotOptimize(lit);
    }
    state.counters["cells"] = fit.Columns * fit.Rows;
    state.counters["lit_cells"] = static_cast<double>(lit);
}
BENCHMARK(BM_BrailleCellsOfTheWholePicture)
    ->Args({80, 25})
    ->Args({200, 60})
    ->Args({400, 150})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

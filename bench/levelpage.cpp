// SPDX-License-Identifier: GPL-2.0-or-later
// The level page (dump/overview.html) in Debian's chromium, headless, through its own
// timing (performance.now() around each draw, read over the DevTools protocol by
// tests/leveldump/pagecheck.py): the first draw after the page's load, and the redraw
// of a wheel zoom step and of a drag step (the largest and the median of 20 each), for
// freedoom2.wad's largest level and for a made-up UDMF level of 200,344 linedefs (a
// grid of 316 x 316 square sectors, written here). Also the page's size against
// level.json's. Skipped when chromium or freedoom is missing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../tools/wadbuild.h"

namespace {

namespace fs = std::filesystem;

const char* const Freedoom2Wad = "/usr/share/games/doom/freedoom2.wad";

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

// The MAPxx level of the WAD with the most linedefs.
std::string LargestLevel(const char* path) {
    const std::string wad = ReadWhole(path);
    std::string best;
    std::uint32_t most = 0;
    const std::size_t count = Le32(wad, 4), directory = Le32(wad, 8);
    for (std::size_t e = 0; e + 2 < count; ++e) {
        std::string name = wad.substr(directory + 16 * e + 8, 8);
        name = name.substr(0, name.find('\0'));
        if (name.size() != 5 || name.compare(0, 3, "MAP") != 0) continue;
        const std::uint32_t lines = Le32(wad, directory + 16 * (e + 2) + 4);
        if (lines > most) most = lines, best = name;
    }
    return best;
}

bool HaveChromium() { return ::access("/usr/bin/chromium", X_OK) == 0; }

// Runs LUMPLOOK on the level in a scratch directory, then pagecheck.py's measure on
// its page; the figures as counters.
void MeasurePage(benchmark::State& state, const std::string& wad, const std::string& level) {
    const fs::path scratch = fs::temp_directory_path() / ("hangar-bench-page-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string lumplook = std::string(HANGAR_BINARY_DIR) + "/bin/LUMPLOOK";
    const std::string script = std::string(HANGAR_SOURCE_DIR) + "/tests/leveldump/pagecheck.py";
    const std::string run = "cd '" + scratch.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY LUMPLOOK_WAD='" + wad +
                            "' '" + lumplook + "' " + level + " </dev/null >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(run.c_str()) != 0) {
            state.SkipWithError("LUMPLOOK failed");
            break;
        }
        const std::string measure =
            "cd '" + scratch.string() + "' && python3 '" + script + "' measure dump/overview.html timing.json";
        if (std::system(measure.c_str()) != 0) {
            state.SkipWithError("the page could not be measured in chromium");
            break;
        }
        const std::string timing = ReadWhole((scratch / "timing.json").string());
        for (const char* key : {"first_draw_ms", "whole_with_raster_ms", "zoom_max_ms", "zoom_median_ms", "pan_max_ms", "pan_median_ms"}) {
            const std::size_t at = timing.find(std::string("\"") + key + "\": ");
            if (at != std::string::npos) state.counters[key] = std::atof(timing.c_str() + at + std::strlen(key) + 4);
        }
        state.counters["page_bytes"] = static_cast<double>(fs::file_size(scratch / "dump/overview.html"));
        state.counters["json_bytes"] = static_cast<double>(fs::file_size(scratch / "dump/level.json"));
        state.counters["page_to_json"] = state.counters["page_bytes"] / state.counters["json_bytes"];
    }
    state.SetLabel(level);
    fs::remove_all(scratch);
}

void BM_LevelPageLargestFreedoom2Level(benchmark::State& state) {
    if (!HaveChromium() || !fs::exists(Freedoom2Wad)) {
        state.SkipWithError("needs chromium and freedoom");
        for (auto _ : state) {
        }
        return;
    }
    MeasurePage(state, Freedoom2Wad, LargestLevel(Freedoom2Wad));
}
BENCHMARK(BM_LevelPageLargestFreedoom2Level)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LevelPageUdmf200000Linedefs(benchmark::State& state) {
    if (!HaveChromium()) {
        state.SkipWithError("needs chromium");
        for (auto _ : state) {
        }
        return;
    }
    const fs::path wad = fs::temp_directory_path() / ("hangar-bench-grid-" + std::to_string(::getpid()) + ".wad");
    wadbuild::Wad w;
    wadbuild::AddTextmapLevel(w, "MAP01", wadbuild::GridTextmap(316));  // 2 x 316 x 317 = 200,344 linedefs
    wadbuild::WriteFile(wad.string(), wadbuild::Build(w));
    MeasurePage(state, wad.string(), "MAP01");
    fs::remove(wad);
}
BENCHMARK(BM_LevelPageUdmf200000Linedefs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

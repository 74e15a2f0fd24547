// DrawLine against a reference model of its pixels: for every step of the major axis
// whose pixel is on the picture, the minor axis at round(k * minor / steps), halves
// rounded up, worked out with a 128-bit division per pixel. The drawing itself steps
// with integers; on random, edge-hugging and 32-bit extreme lines both must set
// exactly the same pixels, and nothing else.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics.h"

namespace {

using platform::GraphicsHeight;
using platform::GraphicsWidth;

struct Pixel {
    std::int64_t X, Y;
};

// The reference: every pixel of the line that is on the picture, in step order.
std::vector<Pixel> ReferencePixels(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    std::vector<Pixel> pixels;
    auto keep = [&pixels](std::int64_t x, std::int64_t y) {
        if (x >= 0 && y >= 0 && x < GraphicsWidth && y < GraphicsHeight) pixels.push_back({x, y});
    };
    if (adx == 0 && ady == 0) {
        keep(x1, y1);
        return pixels;
    }
    auto minorStep = [](std::int64_t k, std::int64_t minor, std::int64_t steps) {
        const __int128 numerator = static_cast<__int128>(2 * k) * minor + steps;
        return static_cast<std::int64_t>(numerator / (2 * static_cast<__int128>(steps)));
    };
    // Only the steps whose major coordinate is on the picture: the others set nothing.
    auto inside = [](std::int64_t start, int direction, std::int64_t steps, std::int64_t limit, std::int64_t& first,
                     std::int64_t& last) {
        const std::int64_t lo = direction > 0 ? -start : start - (limit - 1);
        const std::int64_t hi = direction > 0 ? limit - 1 - start : start;
        first = lo > 0 ? lo : 0;
        last = hi < steps ? hi : steps;
        return first <= last;
    };
    std::int64_t first, last;
    if (adx >= ady) {
        if (!inside(x1, sx, adx, GraphicsWidth, first, last)) return pixels;
        for (std::int64_t k = first; k <= last; ++k) keep(x1 + sx * k, y1 + sy * minorStep(k, ady, adx));
    } else {
        if (!inside(y1, sy, ady, GraphicsHeight, first, last)) return pixels;
        for (std::int64_t k = first; k <= last; ++k) keep(x1 + sx * minorStep(k, adx, ady), y1 + sy * k);
    }
    return pixels;
}

std::string Describe(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // Built by appends: GCC 12 warns (-Wrestrict, a false alarm) on "literal" + std::string at -O3.
    std::string text = "(";
    text += std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) + "," + std::to_string(y2);
    text += ")";
    return text;
}

// Draws the line on a black picture and checks it against the reference: each
// reference pixel in the colour, and no other pixel set. False on the first difference.
bool SameAsReference(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    static std::uint8_t picture[GraphicsHeight][GraphicsWidth];
    static std::uint8_t expected[GraphicsHeight][GraphicsWidth];
    platform::EnterGraphicsScreen();
    platform::SetDrawColour(9);
    platform::DrawLine(x1, y1, x2, y2);
    platform::CopyPicture(picture);
    std::memset(expected, 0, sizeof expected);
    for (const Pixel& p : ReferencePixels(x1, y1, x2, y2)) expected[p.Y][p.X] = 9;
    if (std::memcmp(picture, expected, sizeof picture) == 0) return true;
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x)
            if (picture[y][x] != expected[y][x]) {
                ADD_FAILURE() << Describe(x1, y1, x2, y2) << ": pixel " << x << "," << y << " is "
                              << int{picture[y][x]} << ", the reference has " << int{expected[y][x]};
                return false;
            }
    return false;
}

TEST(DrawLine, RandomLinesAreThePixelsOfTheReference) {
    std::mt19937 random(20261223);
    // Near the picture, around it, and over a level's whole 16-bit range.
    const std::int32_t ranges[][2] = {{-40, 680}, {-2000, 2600}, {-32768, 32767}};
    for (const auto& range : ranges) {
        std::uniform_int_distribution<std::int32_t> coordinate(range[0], range[1]);
        for (int i = 0; i < 2500; ++i) {
            const std::int32_t x1 = coordinate(random), y1 = coordinate(random);
            const std::int32_t x2 = coordinate(random), y2 = coordinate(random);
            ASSERT_TRUE(SameAsReference(x1, y1, x2, y2));
        }
    }
    // Short lines of every slope, each octant, with their ends on and beside the edges.
    std::uniform_int_distribution<std::int32_t> offset(-12, 12);
    const std::int32_t edges[] = {-1, 0, 1, 319, 478, 479, 480, 638, 639, 640};
    for (int i = 0; i < 2500; ++i) {
        const std::int32_t x1 = edges[random() % std::size(edges)], y1 = edges[random() % std::size(edges)];
        ASSERT_TRUE(SameAsReference(x1, y1, x1 + offset(random), y1 + offset(random)));
    }
}

TEST(DrawLine, ExtremeLinesAreThePixelsOfTheReference) {
    // Ends anywhere in 32 bits: the extremes, values near the picture, and random ones.
    const std::int32_t special[] = {INT32_MIN, INT32_MIN + 1, -1073741824, -65536, -32768, -641, -1, 0, 1,
                                    239,       240,           320,         479,    480,    639,  640, 32767,
                                    65536,     1073741823,    INT32_MAX - 1, INT32_MAX};
    std::mt19937 random(1993);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    auto pick = [&]() { return random() % 3 == 0 ? any(random) : special[random() % std::size(special)]; };
    for (int i = 0; i < 4000; ++i) {
        const std::int32_t x1 = pick(), y1 = pick(), x2 = pick(), y2 = pick();
        ASSERT_TRUE(SameAsReference(x1, y1, x2, y2));
    }
    // Lines through the picture from far outside: one end far away, the other on it.
    std::uniform_int_distribution<std::int32_t> onX(0, GraphicsWidth - 1), onY(0, GraphicsHeight - 1);
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t x2 = onX(random), y2 = onY(random);
        const std::int32_t x1 = pick(), y1 = pick();
        ASSERT_TRUE(SameAsReference(x1, y1, x2, y2));
        ASSERT_TRUE(SameAsReference(x2, y2, x1, y1));
    }
}

}  // namespace

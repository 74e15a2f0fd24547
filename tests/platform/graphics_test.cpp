// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics picture: lines with both end points, clipping for any 32-bit
// coordinates, the colour's low four bits, the PNG file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>

#include "files.h"
#include "graphics.h"

namespace {

using platform::GraphicsHeight;
using platform::GraphicsWidth;

std::vector<std::uint8_t> Snapshot() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x) pixels.push_back(static_cast<std::uint8_t>(platform::PixelAt(x, y)));
    return pixels;
}

// The line without any clipping: every step of the major axis, each pixel kept when
// it is on the picture; minor steps rounded to nearest, halves away from the start.
std::vector<std::uint8_t> Unclipped(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int colour) {
    std::vector<std::uint8_t> pixels(GraphicsWidth * GraphicsHeight, 0);
    const std::int64_t dx = x2 - x1, dy = y2 - y1;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const std::int64_t steps = adx > ady ? adx : ady;
    for (std::int64_t k = 0; k <= steps; ++k) {
        const std::int64_t minor = steps == 0 ? 0 : (2 * k * (adx > ady ? ady : adx) + steps) / (2 * steps);
        const std::int64_t x = x1 + (dx < 0 ? -1 : 1) * (adx >= ady ? k : minor);
        const std::int64_t y = y1 + (dy < 0 ? -1 : 1) * (adx >= ady ? minor : k);
        if (x >= 0 && y >= 0 && x < GraphicsWidth && y < GraphicsHeight) pixels[y * GraphicsWidth + x] = colour & 15;
    }
    return pixels;
}

TEST(GraphicsPicture, ClippedLinesAreTheUnclippedLinesOnThePicture) {
    std::mt19937 random(1994);
    std::uniform_int_distribution<int> coordinate(-1500, 2100);
    for (int i = 0; i < 300; ++i) {
        const int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
        platform::EnterGraphicsScreen();
        platform::SetDrawColour(i);
        platform::DrawLine(x1, y1, x2, y2);
        ASSERT_EQ(Snapshot(), Unclipped(x1, y1, x2, y2, i)) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

TEST(GraphicsPicture, LinesSetBothEndsAndSurviveExtremeCoordinates) {
    platform::EnterGraphicsScreen();
    platform::SetDrawColour(28);  // low four bits: 12
    platform::DrawLine(10, 20, 17, 23);
    EXPECT_EQ(platform::PixelAt(10, 20), 12);
    EXPECT_EQ(platform::PixelAt(17, 23), 12);
    platform::DrawLine(5, 5, 5, 5);
    EXPECT_EQ(platform::PixelAt(5, 5), 12);

    platform::EnterGraphicsScreen();
    platform::SetDrawColour(9);
    platform::DrawLine(INT32_MIN, 240, INT32_MAX, 240);  // the whole row
    platform::DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);  // the diagonal
    platform::DrawLine(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);  // off the picture
    int set = 0;
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x) set += platform::PixelAt(x, y) != 0;
    for (int x = 0; x < GraphicsWidth; ++x) EXPECT_EQ(platform::PixelAt(x, 240), 9) << x;
    for (int d = 0; d < GraphicsHeight; ++d) EXPECT_EQ(platform::PixelAt(d, d), 9) << d;
    EXPECT_EQ(set, GraphicsWidth + GraphicsHeight - 1);

    platform::PutPixel(-1, 0, 3);
    platform::PutPixel(640, 479, 3);
    platform::PutPixel(639, 0, 44);
    EXPECT_EQ(platform::PixelAt(639, 0), 12);
    EXPECT_EQ(platform::PixelAt(-1, 0), 0);
    EXPECT_EQ(platform::PixelAt(640, 479), 0);
}

// A picture whose write fails (here at the file size limit, as on a full disk) is
// removed: no part of it stays as if it were the whole. Cut early (in the rows) and
// one byte short of the whole (at the last write, the flush or the close).
TEST(GraphicsPicture, APictureWhoseWriteFailsIsRemoved) {
    platform::EnterGraphicsScreen();
    for (int y = 0; y < 480; y += 3) platform::PutPixel(y, y, y % 16);
    char path[] = "/tmp/hangar-png-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(platform::WritePicturePng(path), 0);
    struct stat info;
    ASSERT_EQ(::stat(path, &info), 0);
    const rlim_t whole = static_cast<rlim_t>(info.st_size);
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_TRUE(saved.rlim_max == RLIM_INFINITY || saved.rlim_max >= whole);
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);  // as the programs have it: a short write, not the end
    for (rlim_t limit : {rlim_t{16384}, whole - 1}) {
        rlimit cut = saved;
        cut.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
        const int code = platform::WritePicturePng(path);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(code, platform::ErrorDiskWrite) << limit;
        EXPECT_NE(::stat(path, &info), 0) << limit << ": " << info.st_size << " bytes left";
    }
    ::sigaction(SIGXFSZ, &old, nullptr);
    std::remove(path);
}

TEST(GraphicsPicture, ThePngIsA640By480PaletteOfTheDefaultColours) {
    platform::EnterGraphicsScreen();
    for (int c = 0; c < 16; ++c) platform::PutPixel(c, 0, c);
    platform::PutPixel(639, 479, 15);
    char path[] = "/tmp/hangar-png-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(platform::WritePicturePng(path), 0);
    static std::uint8_t pixels[GraphicsHeight][GraphicsWidth];
    ASSERT_EQ(platform::ReadPicturePng(path, pixels), 0);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(pixels[0][c], c);
    EXPECT_EQ(pixels[479][639], 15);
    EXPECT_EQ(pixels[240][320], 0);
    // The palette entries as the file has them: PLTE follows the 13-byte IHDR chunk.
    std::FILE* file = std::fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    std::uint8_t head[8 + 25 + 8 + 48];
    ASSERT_EQ(std::fread(head, 1, sizeof head, file), sizeof head);
    std::fclose(file);
    std::remove(path);
    EXPECT_EQ(head[8 + 8 + 8], 4) << "bit depth";
    EXPECT_EQ(head[8 + 8 + 9], 3) << "colour type: palette";
    const std::uint8_t* plte = head + 8 + 25 + 8;
    const std::uint8_t brown[3] = {0xAA, 0x55, 0x00}, white[3] = {0xFF, 0xFF, 0xFF}, lightBlue[3] = {0x55, 0x55, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(plte + 18, plte + 21), std::vector<std::uint8_t>(brown, brown + 3));
    EXPECT_EQ(std::vector<std::uint8_t>(plte + 27, plte + 30), std::vector<std::uint8_t>(lightBlue, lightBlue + 3));
    EXPECT_EQ(std::vector<std::uint8_t>(plte + 45, plte + 48), std::vector<std::uint8_t>(white, white + 3));
}

}  // namespace

// ---- DrawLine against a reference model of its pixels: for every step of the major axis
// whose pixel is on the picture, the minor axis at round(k * minor / steps), halves
// rounded up, worked out with a 128-bit division per pixel. The drawing itself steps
// with integers; on random, edge-hugging and 32-bit extreme lines both must set
// exactly the same pixels, and nothing else.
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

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

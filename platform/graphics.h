// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics: the 640 x 480 16-colour VGA screen of the level dumper, as a picture in
// memory, shown in an SDL2 window where a display exists (else drawn in the terminal
// in Braille cells) and always saved as a PNG.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr int GraphicsWidth = 640;
constexpr int GraphicsHeight = 480;

// Called once the level is found. Clears the picture to colour 0 (black) with the
// default EGA/VGA palette. Opens no window yet: the window, where a display exists,
// comes with ShowPictureAndWait.
void EnterGraphicsScreen();
// Drawing colour for DrawLine; only the low four bits count.
void SetDrawColour(int colour);
// Solid one-pixel line, both end points set, clipped to the picture for any 32-bit
// coordinates.
void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// Sets one pixel (low four bits of colour); outside the picture nothing happens.
void PutPixel(std::int32_t x, std::int32_t y, int colour);
// Colour index at a pixel (tests); 0 outside the picture.
int PixelAt(std::int32_t x, std::int32_t y);
// The whole picture, row by row, one colour index a byte (tests).
void CopyPicture(std::uint8_t (&pixels)[GraphicsHeight][GraphicsWidth]);
// The colour of index colour (low four bits) as the PNG and the window show it: 0xRRGGBB.
std::uint32_t PictureColour(int colour);
// Writes the picture as a 640 x 480 palette PNG. Returns 0 or an error code.
int WritePicturePng(std::string_view path);
// Another picture than the 640 x 480 one: any size up to PalettePictureMaxSide on a
// side, one index into a palette of 256 colours a byte, and up to
// PalettePictureMaxTexts texts (PNG tEXt chunks, a key and a value of at most 79
// Latin-1 characters each; longer ones are cut).
constexpr int PalettePictureMaxSide = 4096;
constexpr int PalettePictureMaxTexts = 8;
struct PictureText {
    const char* Key;
    std::string_view Text;
};
struct PalettePicture {
    const std::uint8_t* Pixels;          // Height rows of Width bytes, top row first
    int Width, Height;
    const std::uint8_t (*Palette)[3];    // 256 colours: red, green, blue
    const PictureText* Texts;
    int TextCount;
};
// Writes it as an 8-bit palette PNG, stored uncompressed as the overview is; a failure
// removes the file. Returns 0 or an error code (EINVAL for a size or text count out of
// range).
int WritePalettePng(std::string_view path, const PalettePicture& picture);

// Shows the picture and waits for one key. Where a display exists, in a window titled
// title (cut to 63 bytes): a key in the window or on the terminal ends the wait, and
// so does closing the window. Where no window can be shown and standard output is a
// terminal, the picture is drawn on the terminal's alternate screen in the rows above
// the bottom one, which holds label cut to the terminal's width (both redrawn at a
// resize), until the key, which brings the normal screen back as it was. Otherwise it
// waits for the key alone. In both texts a byte that is no printable ASCII shows as "?".
void ShowPictureAndWait(std::string_view label, std::string_view title);
// Closes the window, if any. Safe to call twice; ExitProgram calls it too.
void LeaveGraphicsScreen();

// Whether ShowPictureAndWait may open a window (default true). Tests and fuzzing
// switch it off: the wait is then the terminal key (the scripted queue) alone.
void AllowGraphicsWindow(bool allowed);

// Reads a palette PNG of 640 x 480 back into pixels (row by row, one colour index a
// byte). Returns 0 or an error code. For tests of the saved picture.
int ReadPicturePng(std::string_view path, std::uint8_t (&pixels)[GraphicsHeight][GraphicsWidth]);

}  // namespace platform

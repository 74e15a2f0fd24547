// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics: the 640 x 480 16-colour picture in memory, lines and pixels clipped to
// it, the PNG file, and the SDL2 window where a display exists (else the picture in
// the terminal, termpicture.cpp).
//
// SDL2 is loaded with dlopen only when a window is about to be shown: Debian's
// libSDL2 pulls in some fifty libraries, and linking it would cost every run that
// never opens a window (no display, tests, the benchmark) their loading time.
#include "graphics.h"

#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/consolestate.h"
#include "files.h"
#include "keyboard.h"
#include "picture/pngread.h"
#include "picture/termpicture.h"
#include "terminal/vgapalette.h"

#ifdef HANGAR_HAVE_SDL2
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <dlfcn.h>
#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#define HANGAR_WATCH_X11 1
#endif
#endif

namespace platform {
namespace {

struct GraphicsState {
    std::uint8_t Picture[GraphicsHeight][GraphicsWidth];  // colour index 0..15 per pixel
    int DrawColour;                                       // 0..15
    bool WindowAllowed;                                   // false: never a window (tests, fuzzing)
    bool Drawn;  // a pixel may be other than 0: the picture must be cleared before the next use
};
GraphicsState Graphics{{}, 15, true, false};

inline void SetPixel(std::int64_t x, std::int64_t y, int colour) {
    if (x < 0 || y < 0 || x >= GraphicsWidth || y >= GraphicsHeight) return;
    Graphics.Picture[y][x] = static_cast<std::uint8_t>(colour & 15);
    Graphics.Drawn = true;
}

// The range of steps k in 0..steps for which start + direction * k lies in 0..limit-1.
// False when there is none.
bool StepsInside(std::int64_t start, int direction, std::int64_t steps, std::int64_t limit, std::int64_t& first,
                 std::int64_t& last) {
    std::int64_t lo, hi;
    if (direction > 0) {
        lo = -start;                 // start + k >= 0
        hi = limit - 1 - start;      // start + k <= limit - 1
    } else {
        lo = start - (limit - 1);    // start - k <= limit - 1
        hi = start;                  // start - k >= 0
    }
    first = lo > 0 ? lo : 0;
    last = hi < steps ? hi : steps;
    return first <= last;
}

// A line's minor offset at major step k is round(k * minor / steps), halves rounded
// up: (2 k minor + steps) / (2 steps), truncated. Both ends come out exact. The
// products reach 2^66 for 32-bit coordinates, hence 128 bits; they are worked out
// once per line, never per pixel.
using Wide = __int128;

// The first step k whose minor offset is at least q (q >= 1, minor >= 1).
std::int64_t FirstStepReaching(std::int64_t q, std::int64_t minor, std::int64_t steps) {
    // 2 k minor + steps >= 2 q steps  <=>  k >= (2q - 1) steps / (2 minor), rounded up.
    const Wide need = static_cast<Wide>(2 * q - 1) * steps, per = 2 * static_cast<Wide>(minor);
    return static_cast<std::int64_t>((need + per - 1) / per);
}

// The last step k whose minor offset is at most q (0 <= q < minor).
std::int64_t LastStepWithin(std::int64_t q, std::int64_t minor, std::int64_t steps) {
    // 2 k minor + steps < 2 (q + 1) steps  <=>  2 k minor < (2q + 1) steps.
    const Wide below = static_cast<Wide>(2 * q + 1) * steps, per = 2 * static_cast<Wide>(minor);
    return static_cast<std::int64_t>((below - 1) / per);
}

#ifdef HANGAR_HAVE_SDL2

// The SDL2 functions used, looked up in the library loaded at run time.
struct SdlCalls {
    void* Library;
    decltype(&SDL_Init) Init;
    decltype(&SDL_Quit) Quit;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_GetDesktopDisplayMode) GetDesktopDisplayMode;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_CreateRenderer) CreateRenderer;
    decltype(&SDL_DestroyRenderer) DestroyRenderer;
    decltype(&SDL_CreateTexture) CreateTexture;
    decltype(&SDL_DestroyTexture) DestroyTexture;
    decltype(&SDL_UpdateTexture) UpdateTexture;
    decltype(&SDL_RenderClear) RenderClear;
    decltype(&SDL_RenderCopy) RenderCopy;
    decltype(&SDL_RenderPresent) RenderPresent;
    decltype(&SDL_WaitEventTimeout) WaitEventTimeout;
    decltype(&SDL_GetWindowWMInfo) GetWindowWMInfo;
};

struct WindowState {
    SdlCalls Sdl;
    bool Loaded;  // the library is loaded and every function found
    bool Started; // SDL_Init(SDL_INIT_VIDEO) succeeded
    SDL_Window* Window;
    SDL_Renderer* Renderer;
    SDL_Texture* Texture;
    // The display server went away (it ended, or the window's client was killed):
    // set by the X connection's exit handler, after which no call goes to SDL again.
    volatile bool DisplayLost;
};
WindowState Shown{};

template <typename Function>
bool Look(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(Shown.Sdl.Library, name));
    return function != nullptr;
}

bool LoadSdl() {
    if (Shown.Loaded) return true;
    Shown.Sdl.Library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (Shown.Sdl.Library == nullptr) Shown.Sdl.Library = dlopen("libSDL2.so", RTLD_NOW | RTLD_LOCAL);
    if (Shown.Sdl.Library == nullptr) Shown.Sdl.Library = dlopen("libSDL2-2.0.0.dylib", RTLD_NOW | RTLD_LOCAL);
    if (Shown.Sdl.Library == nullptr) return false;
    SdlCalls& s = Shown.Sdl;
    Shown.Loaded = Look(s.Init, "SDL_Init") && Look(s.Quit, "SDL_Quit") && Look(s.SetHint, "SDL_SetHint") &&
                   Look(s.GetDesktopDisplayMode, "SDL_GetDesktopDisplayMode") &&
                   Look(s.CreateWindow, "SDL_CreateWindow") && Look(s.DestroyWindow, "SDL_DestroyWindow") &&
                   Look(s.CreateRenderer, "SDL_CreateRenderer") && Look(s.DestroyRenderer, "SDL_DestroyRenderer") &&
                   Look(s.CreateTexture, "SDL_CreateTexture") && Look(s.DestroyTexture, "SDL_DestroyTexture") &&
                   Look(s.UpdateTexture, "SDL_UpdateTexture") && Look(s.RenderClear, "SDL_RenderClear") &&
                   Look(s.RenderCopy, "SDL_RenderCopy") && Look(s.RenderPresent, "SDL_RenderPresent") &&
                   Look(s.WaitEventTimeout, "SDL_WaitEventTimeout") &&
                   Look(s.GetWindowWMInfo, "SDL_GetWindowWMInfo");
    return Shown.Loaded;
}

#ifdef HANGAR_WATCH_X11

// Xlib's own answer to a lost connection is a line on standard error and exit(1),
// the status of a WAD that cannot be opened. Instead the loss is noted quietly and
// the wait ends as when the window is closed; Xlib then fails every further call on
// the connection instead of ending the program.
int QuietIoError(Display*) { return 0; }
void NoteDisplayLost(Display*, void*) { Shown.DisplayLost = true; }

// Puts the two handlers on the window's X connection, through the libX11 that SDL2
// has loaded. Without XSetIOErrorExitHandler (libX11 before 1.8) Xlib's own stays.
void WatchX11Connection() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (Shown.Sdl.GetWindowWMInfo(Shown.Window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    // Spelled out rather than taken from Xlib.h, whose older versions lack the second.
    using IoErrorHandler = int (*)(Display*);
    using IoErrorExitHandler = void (*)(Display*, void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);
    auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
    auto setExitHandler = reinterpret_cast<SetIoErrorExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
    if (setHandler != nullptr && setExitHandler != nullptr) {
        setHandler(&QuietIoError);
        setExitHandler(info.info.x11.display, &NoteDisplayLost, nullptr);
    }
    dlclose(x11);  // SDL2 holds the library: it stays loaded
}

#else

void WatchX11Connection() {}

#endif

bool DisplayThere() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

void CloseWindow() {
    SdlCalls& s = Shown.Sdl;
    if (Shown.DisplayLost) {
        // Nothing is left to close on a lost connection, and SDL2 would only call
        // into it again.
        Shown = WindowState{Shown.Sdl, Shown.Loaded, false, nullptr, nullptr, nullptr, true};
        GraphicsShutdown = nullptr;
        return;
    }
    if (Shown.Texture) s.DestroyTexture(Shown.Texture);
    if (Shown.Renderer) s.DestroyRenderer(Shown.Renderer);
    if (Shown.Window) s.DestroyWindow(Shown.Window);
    Shown.Texture = nullptr;
    Shown.Renderer = nullptr;
    Shown.Window = nullptr;
    if (Shown.Started) s.Quit();
    Shown.Started = false;
    GraphicsShutdown = nullptr;
}

// Opens the window, titled title, with the picture in it. False when there is no
// display, no SDL2 library or no video driver; the wait is then the terminal's alone.
bool OpenWindow(std::string_view title) {
    if (!Graphics.WindowAllowed || !DisplayThere() || !LoadSdl()) return false;
    SdlCalls& s = Shown.Sdl;
    // With no Wayland display named, only the X11 driver is tried: the Wayland
    // library, tried next when the X server cannot be reached, writes its own
    // complaint about XDG_RUNTIME_DIR to standard error. SDL_VIDEODRIVER, where
    // set, still takes precedence over this hint.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || wayland[0] == '\0') s.SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (s.Init(SDL_INIT_VIDEO) != 0) return false;
    Shown.Started = true;
    GraphicsShutdown = &LeaveGraphicsScreen;
    // The largest whole factor that keeps the window within nine tenths of the desktop.
    int factor = 1;
    SDL_DisplayMode desktop;
    if (s.GetDesktopDisplayMode(0, &desktop) == 0) {
        const int byWidth = desktop.w * 9 / 10 / GraphicsWidth, byHeight = desktop.h * 9 / 10 / GraphicsHeight;
        factor = byWidth < byHeight ? byWidth : byHeight;
        if (factor < 1) factor = 1;
    }
    // The title as a C string of printable ASCII, which SDL2 always takes as UTF-8.
    char name[64];
    std::size_t length = 0;
    for (; length < title.size() && length + 1 < sizeof name; ++length)
        name[length] = title[length] >= 0x20 && title[length] < 0x7F ? title[length] : '?';
    name[length] = '\0';
    Shown.Window = s.CreateWindow(name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GraphicsWidth * factor,
                                  GraphicsHeight * factor, 0);
    if (Shown.Window) WatchX11Connection();
    if (Shown.Window && !Shown.DisplayLost) Shown.Renderer = s.CreateRenderer(Shown.Window, -1, 0);
    if (Shown.Renderer)
        Shown.Texture = s.CreateTexture(Shown.Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                        GraphicsWidth, GraphicsHeight);
    if (!Shown.Texture) {
        CloseWindow();
        return false;
    }
    static std::uint32_t pixels[GraphicsHeight][GraphicsWidth];
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x) {
            const std::uint8_t* rgb = VgaPalette[Graphics.Picture[y][x]];
            pixels[y][x] = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
        }
    s.UpdateTexture(Shown.Texture, nullptr, pixels, GraphicsWidth * 4);
    return true;
}

void PresentWindow() {
    SdlCalls& s = Shown.Sdl;
    s.RenderClear(Shown.Renderer);
    s.RenderCopy(Shown.Renderer, Shown.Texture, nullptr, nullptr);
    s.RenderPresent(Shown.Renderer);
}

// Waits for a key in the window or on the terminal, the window's close or the loss of
// the display. A break (Ctrl-C at the terminal) ends the program as at every key
// wait: "^C", the window closed, status 255.
void WaitInWindow() {
    SdlCalls& s = Shown.Sdl;
    PresentWindow();
    for (;;) {
        SDL_Event event;
        // A short wait for window events, then a look at the terminal.
        while (!Shown.DisplayLost && s.WaitEventTimeout(&event, 20) == 1) {
            if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT) return;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) return;
            if (event.type == SDL_WINDOWEVENT) PresentWindow();
        }
        if (Shown.DisplayLost) return;
        const bool key = KeyPressed();
        ActOnPendingBreak();
        if (key) {
            ReadKey();
            return;
        }
    }
}

#endif  // HANGAR_HAVE_SDL2

}  // namespace

void EnterGraphicsScreen() {
    // A picture never drawn on is still all 0 (as the program starts): clearing it
    // would only make the system supply and zero its 300 KB at once.
    if (Graphics.Drawn) std::memset(Graphics.Picture, 0, sizeof Graphics.Picture);
    Graphics.Drawn = false;
    Graphics.DrawColour = 15;
}

void SetDrawColour(int colour) { Graphics.DrawColour = colour & 15; }

void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1, dy = static_cast<std::int64_t>(y2) - y1;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int colour = Graphics.DrawColour;
    if (adx == 0 && ady == 0) {
        SetPixel(x1, y1, colour);
        return;
    }
    // One pixel per step along the major axis (x where the line is at least as wide as
    // it is high), the minor axis following by whole pixels.
    const bool xMajor = adx >= ady;
    const std::int64_t steps = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const std::int64_t majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
    const int majorDirection = xMajor ? sx : sy, minorDirection = xMajor ? sy : sx;
    const std::int64_t majorLimit = xMajor ? GraphicsWidth : GraphicsHeight;
    const std::int64_t minorLimit = xMajor ? GraphicsHeight : GraphicsWidth;

    // Clipped first: the steps whose major coordinate is on the picture, narrowed to
    // those whose minor offset puts the minor coordinate on it too (at most 640 steps
    // are left, whatever the line).
    std::int64_t first, last, minorFirst, minorLast;
    if (!StepsInside(majorStart, majorDirection, steps, majorLimit, first, last)) return;
    if (!StepsInside(minorStart, minorDirection, minor, minorLimit, minorFirst, minorLast)) return;
    if (minorFirst > 0) {
        const std::int64_t k = FirstStepReaching(minorFirst, minor, steps);
        if (k > first) first = k;
    }
    if (minorLast < minor) {
        const std::int64_t k = LastStepWithin(minorLast, minor, steps);
        if (k < last) last = k;
    }
    if (first > last) return;

    // Then stepped: the minor offset at the first step and its remainder, after that
    // one addition per pixel. The offset grows by at most one a step (minor <= steps).
    const std::int64_t twiceSteps = 2 * steps, twiceMinor = 2 * minor;
    std::int64_t offset = 0, remainder = steps;  // at step 0
    if (first > 0) {
        const Wide numerator = static_cast<Wide>(first) * twiceMinor + steps;
        offset = static_cast<std::int64_t>(numerator / twiceSteps);
        remainder = static_cast<std::int64_t>(numerator % twiceSteps);
    }
    const std::int64_t majorAt = majorStart + majorDirection * first;
    const std::int64_t minorAt = minorStart + minorDirection * offset;
    const std::int64_t x = xMajor ? majorAt : minorAt, y = xMajor ? minorAt : majorAt;
    // The pixel as an index into the picture's rows, moved by a stride per axis.
    const std::int64_t alongX = sx, alongY = std::int64_t{sy} * GraphicsWidth;
    const std::int64_t majorStride = xMajor ? alongX : alongY, minorStride = xMajor ? alongY : alongX;
    std::uint8_t* const picture = &Graphics.Picture[0][0];
    Graphics.Drawn = true;
    std::int64_t at = y * GraphicsWidth + x;
    const std::uint8_t pixel = static_cast<std::uint8_t>(colour & 15);
    for (std::int64_t k = first; k <= last; ++k) {
        picture[at] = pixel;
        at += majorStride;
        remainder += twiceMinor;
        if (remainder >= twiceSteps) {
            remainder -= twiceSteps;
            at += minorStride;
        }
    }
}

void PutPixel(std::int32_t x, std::int32_t y, int colour) { SetPixel(x, y, colour); }

int PixelAt(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= GraphicsWidth || y >= GraphicsHeight) return 0;
    return Graphics.Picture[y][x];
}

void CopyPicture(std::uint8_t (&pixels)[GraphicsHeight][GraphicsWidth]) {
    std::memcpy(pixels, Graphics.Picture, sizeof Graphics.Picture);
}

// A row of indices 0..15, two to a byte (the left one in the high half).
static void PackRow(const std::uint8_t (&pixels)[GraphicsWidth], std::uint8_t (&row)[GraphicsWidth / 2]) {
    static_assert(GraphicsWidth % 8 == 0);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight pixels at a time: byte i of (w << 4 | w >> 8) is pixel i in the high half
    // and pixel i + 1 in the low one (an index has four bits, nothing carries); its
    // bytes 0, 2, 4 and 6 are the four packed bytes, moved together.
    for (int x = 0; x < GraphicsWidth; x += 8) {
        std::uint64_t w;
        std::memcpy(&w, pixels + x, 8);
        std::uint64_t t = ((w << 4) | (w >> 8)) & 0x00FF00FF00FF00FFull;
        t = (t | (t >> 8)) & 0x0000FFFF0000FFFFull;
        t = t | (t >> 16);
        const std::uint32_t packed = static_cast<std::uint32_t>(t);
        std::memcpy(row + x / 2, &packed, 4);
    }
#else
    for (int x = 0; x < GraphicsWidth; x += 2) row[x / 2] = static_cast<std::uint8_t>((pixels[x] << 4) | pixels[x + 1]);
#endif
}

std::uint32_t PictureColour(int colour) {
    const std::uint8_t* rgb = VgaPalette[colour & 15];
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

// libpng's error and warning messages: never printed by libpng itself. A failure
// jumps back to the caller, which returns the system's code for it (a full disk is
// the disk write error), and the program reports it in its own words; a warning
// (nothing the picture lacks) is dropped.
[[noreturn]] static void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void PngWarned(png_structp, png_const_charp) {}

namespace {

// What one PNG file holds: the overview's 4-bit rows packed from the picture in memory,
// or a picture of 8-bit rows as they lie.
struct PngLayout {
    int Width, Height;
    int BitDepth;                  // 4: the overview (Rows unused); 8: Rows
    const std::uint8_t* Rows;      // Height rows of Width bytes
    const png_color* Palette;
    int PaletteCount;
    const PictureText* Texts;
    int TextCount;
};

int WritePng(std::string_view path, const PngLayout& layout) {
    // A new file in place of an older one, not a truncated one: truncating waits for
    // the older file's write-back. Made as every file is: a link of the name is
    // removed, never written through, and a read-only picture stays (13).
    const int deleted = DeleteFile(path);
    if (deleted != 0 && deleted != ErrorFileNotFound) return deleted;
    FileHandle handle;
    if (int error = CreateFile(handle, path)) return error;
    // From here on, a failure removes the file: no part of a picture is taken for
    // the whole (as for the dump files).
    std::FILE* file = ::fdopen(handle.Descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        CloseFile(handle);
        DeleteFile(path);
        return error;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFailed, &PngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        DeleteFile(path);
        return ENOMEM;
    }
    // The overview's rows, two pixels a byte (4-bit palette indices), packed here one
    // row at a time.
    std::uint8_t packed[GraphicsWidth / 2];
    // The texts' keys and values as libpng takes them, NUL-ended.
    constexpr int MostTexts = 8;
    char texts[MostTexts][2][80];
    png_text entries[MostTexts];
    if (setjmp(png_jmpbuf(png))) {
        // libpng reports a failed write through this jump.
        const int code = WriteErrorCode(errno != 0 ? errno : ErrorDiskWrite);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        DeleteFile(path);
        return code;
    }
    errno = 0;
    png_init_io(png, file);
    // Stored, not compressed (the overview: 151 KiB): the pictures are written on every
    // run, and compressing them would cost a sizeable part of a run's time
    // (bench/README.md). Nothing is searched, so the smallest window and match tables do.
    png_set_compression_level(png, 0);
    png_set_compression_mem_level(png, 1);
    png_set_compression_window_bits(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.Width), static_cast<png_uint_32>(layout.Height),
                 layout.BitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, layout.Palette, layout.PaletteCount);
    const int textCount = layout.TextCount < MostTexts ? layout.TextCount : MostTexts;
    for (int i = 0; i < textCount; ++i) {
        std::snprintf(texts[i][0], sizeof texts[i][0], "%.79s", layout.Texts[i].Key);
        std::snprintf(texts[i][1], sizeof texts[i][1], "%.*s", static_cast<int>(layout.Texts[i].Text.size() < 79 ? layout.Texts[i].Text.size() : 79),
                      layout.Texts[i].Text.data());
        entries[i] = png_text{};
        entries[i].compression = PNG_TEXT_COMPRESSION_NONE;
        entries[i].key = texts[i][0];
        entries[i].text = texts[i][1];
        entries[i].text_length = std::strlen(texts[i][1]);
    }
    if (textCount > 0) png_set_text(png, info, entries, textCount);
    png_write_info(png, info);
    for (int y = 0; y < layout.Height; ++y) {
        if (layout.BitDepth == 4) {
            PackRow(Graphics.Picture[y], packed);
            png_write_row(png, packed);
        } else {
            png_write_row(png, layout.Rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.Width));
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // A full disk shows at the flush or the close at the latest.
    int code = std::fflush(file) == 0 && std::ferror(file) == 0 ? 0 : (errno != 0 ? errno : ErrorDiskWrite);
    if (std::fclose(file) != 0 && code == 0) code = errno != 0 ? errno : ErrorDiskWrite;
    if (code != 0) DeleteFile(path);
    return WriteErrorCode(code);
}

}  // namespace

int WritePicturePng(std::string_view path) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = png_color{VgaPalette[i][0], VgaPalette[i][1], VgaPalette[i][2]};
    return WritePng(path, PngLayout{GraphicsWidth, GraphicsHeight, 4, nullptr, palette, 16, nullptr, 0});
}

int WritePalettePng(std::string_view path, const PalettePicture& picture) {
    if (picture.Width < 1 || picture.Height < 1 || picture.Width > PalettePictureMaxSide ||
        picture.Height > PalettePictureMaxSide || picture.TextCount > PalettePictureMaxTexts)
        return EINVAL;
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = png_color{picture.Palette[i][0], picture.Palette[i][1], picture.Palette[i][2]};
    return WritePng(path, PngLayout{picture.Width, picture.Height, 8, picture.Pixels, palette, 256, picture.Texts,
                                    picture.TextCount});
}

int ReadPalettePng(std::string_view path, ReadBackPicture& picture) {
    const std::string name(path);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return errno;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFailed, &PngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return ENOMEM;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return ErrorReadPastEnd;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    int code = 0;
    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_PLTE(png, info, &palette, &colours) == 0) {
        code = EINVAL;
    } else {
        png_set_packing(png);  // one index a byte, also from the overview's 4-bit rows
        png_read_update_info(png, info);
        picture.Width = static_cast<int>(png_get_image_width(png, info));
        picture.Height = static_cast<int>(png_get_image_height(png, info));
        picture.Palette.assign(static_cast<std::size_t>(colours) * 3, 0);
        for (int i = 0; i < colours; ++i) {
            picture.Palette[3 * i] = palette[i].red;
            picture.Palette[3 * i + 1] = palette[i].green;
            picture.Palette[3 * i + 2] = palette[i].blue;
        }
        picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height), 0);
        for (int y = 0; y < picture.Height; ++y)
            png_read_row(png, picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width, nullptr);
        png_read_end(png, info);
        png_textp texts = nullptr;
        const int count = png_get_text(png, info, &texts, nullptr);
        picture.Texts.clear();
        for (int i = 0; i < count; ++i) picture.Texts.emplace_back(texts[i].key, std::string(texts[i].text, texts[i].text_length));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return code;
}

int ReadPicturePng(std::string_view path, std::uint8_t (&pixels)[GraphicsHeight][GraphicsWidth]) {
    ReadBackPicture picture;
    if (int code = ReadPalettePng(path, picture)) return code;
    if (picture.Width != GraphicsWidth || picture.Height != GraphicsHeight) return EINVAL;
    std::memcpy(pixels, picture.Pixels.data(), sizeof pixels);
    return 0;
}

void ShowPictureAndWait(std::string_view label, [[maybe_unused]] std::string_view title) {
#ifdef HANGAR_HAVE_SDL2
    if (OpenWindow(title)) {
        WaitInWindow();
        return;
    }
    if (Shown.DisplayLost) return;  // lost while the window was being made: as closed
#endif
    if (TerminalTakesPicture()) {
        ShowPictureInTerminalAndWait(&Graphics.Picture[0][0], GraphicsWidth, GraphicsHeight, label);
        return;
    }
    ReadKey();
}

void LeaveGraphicsScreen() {
    TerminalLeavePicture();
#ifdef HANGAR_HAVE_SDL2
    if (Shown.Loaded) CloseWindow();
#endif
}

void AllowGraphicsWindow(bool allowed) { Graphics.WindowAllowed = allowed; }

}  // namespace platform

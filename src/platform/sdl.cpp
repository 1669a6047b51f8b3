// The platform operations on SDL2, the binding Linux players run. Each Window gets one
// resizable SDL window titled "swapgrid". The back buffer is shown through the window's
// own surface (SDL's shared-memory image on X11), converted from the buffer's byte order
// by our own loops and only where it changed (each rectangle the window marked, converted
// and shown on its own, or the one around them; on X11 small rectangles go to the server
// in the requests themselves, with no round trip); where SDL has an accelerated renderer
// on a real GPU, through a texture in the buffer's own byte order instead (the marked
// rectangles uploaded each where that costs less than the one around them). The event loop
// keeps two grids of its own: the 20 ms frame timer, and a 60 Hz display cycle on which
// draw requests are delivered as one draw event per slot and presents are spaced to at
// most one per slot. Presentation never waits for vertical sync, and the display's own
// rate plays no part, so animations run alike on every screen.
// Pointer: the primary button's press, drag and release only; plain motion and the other
// buttons alone are not passed on (the game reads a button-less event as a release). Keys:
// presses of the portable set. Closing the window ends the loop and platformRun returns 0.
// Without a display set-up fails and keeps a one-line reason for
// platformExplainSetUpFailure; a window that cannot be opened ends platformRun with 1.
// Runs wherever SDL's video runs; SDL_VIDEODRIVER=dummy runs it without a display. Sound
// through SDL's audio, started only where the machine may have a sound output.
// Zoom and full screen (desktop full screen) as the framework lays them out; high density
// where SDL gives the window a drawable larger than its size (SDL_WINDOW_ALLOW_HIGHDPI):
// pointer positions are scaled to drawable pixels and mapped back by the framework.
// Input storms: a pointer motion with a later one already queued is dropped; size and
// full-screen changes are made once no event waits (or half a second after the last one),
// so a pending change absorbs the requests after it and at most one is in flight. SIGTERM
// and SIGINT end the loop at its next turn, however many events wait.
// Limits: the grids are our own clocks, not the display's vertical blank.
#include "platform.h"

#include "clock.h"
#include "sdl_present.h"
#include "windowing.h"

#include <SDL.h>

#include <csignal>

#ifdef __linux__
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#if defined(__linux__) && defined(SDL_VIDEO_DRIVER_X11)
// Xlib has types of its own named Window and KeyCode, as the framework has.
#define Window XlibWindow
#define KeyCode XlibKeyCode
#include <SDL_syswm.h>
#undef Window
#undef KeyCode
#include <poll.h>
#include <time.h>
#define SWAPGRID_SDL_X11_WAIT 1
#endif

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define SWAPGRID_SDL_AVX2 1
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// How the back buffer is laid on the window: each pixel a scale x scale block, the buffer's
// top-left at (originX, originY) in window pixels, the rest of the window in the surround
// colour (0xRRGGBB). A copy of the framework's layout (Window::m_geometry), taken when
// presenting.
struct Presentation
{
    int m_scale = 1;
    int m_originX = 0;
    int m_originY = 0;
    uint32_t m_surround = 0x000000;
    // Filling a full screen: the buffer shown at m_shownWidth x m_shownHeight, at no whole
    // scale (m_scale is then not used for the pixels).
    bool m_fill = false;
    int m_shownWidth = 0;
    int m_shownHeight = 0;
};

#ifdef SWAPGRID_SDL_X11_WAIT
// The window surface described to Xlib, so that its boxes go to the server in the requests
// themselves (see putBoxesThroughSocket). Made again whenever the surface changes; m_image
// stays null where the surface cannot be described exactly.
struct SocketPut
{
    const SDL_Surface* m_surface = nullptr;
    void* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    Display* m_display = nullptr;
    XlibWindow m_window = 0;
    GC m_gc = nullptr;
    XImage* m_image = nullptr;

    SocketPut() = default;
    SocketPut(const SocketPut&) = delete;
    SocketPut& operator=(const SocketPut&) = delete;
    ~SocketPut();
};
#endif

// The SDL objects behind one Window, and its share of the event loop's state: what the
// content view is to the AppKit binding.
struct SdlView
{
    Window* m_owner = nullptr;  // back-reference for the dispatches
    SDL_Window* m_window = nullptr;
    // Only where a real GPU renders: the renderer and a texture of the buffer's size.
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    Presentation m_presentation;
    // The window surface the last present wrote to; a new one holds nothing of ours yet.
    SDL_Surface* m_surface = nullptr;
    // What awaits presenting, in back-buffer pixels, and whether the whole window must be
    // shown again (new surface, new size, exposed) whatever the buffer says.
    PixelRect m_pending;
    bool m_pendingWhole = true;
    // Rectangles that together cover m_pending, each converted and shown on its own.
    std::vector<PixelRect> m_pendingBoxes;
    // The window rectangles of the last present of boxes, kept for their storage.
    std::vector<SDL_Rect> m_shownRects;
#ifdef SWAPGRID_SDL_X11_WAIT
    SocketPut m_socketPut;
#endif
    // The display slot of the last present (-1: none yet).
    int64_t m_presentedSlot = -1;
    // The frame timer: running, and the next tick's slot on its 20 ms grid.
    bool m_timerRunning = false;
    Uint64 m_timerOrigin = 0;
    Uint64 m_nextTick = 0;
    // Set while a tick is served whose frame joins the present of the draw that follows it
    // in the same turn (see tickFrameWaitsForDraw).
    bool m_presentWithDraw = false;
    bool m_needsDisplay = false;
    // The display slot whose start delivers the requested draw (-1: none scheduled).
    int64_t m_drawSlot = -1;
    // Buttons held, in the framework's bit order, tracked from the button events.
    unsigned long m_buttons = 0;
    // A size or full-screen change asked for and not yet made, and when the last was made.
    bool m_sizeWanted = false;
    int m_wantedWidth = 0;
    int m_wantedHeight = 0;
    bool m_fullScreenWanted = false;
    bool m_wantedFullScreen = false;
    Uint64 m_lastChange = 0;
};

struct SdlPlatform
{
    std::vector<std::unique_ptr<SdlView>> m_views;
    bool m_failed = false;   // a window could not be made
    std::string m_setUpFailure;  // why set-up failed, said when the program would run
    // The display grid: its start in performance-counter ticks.
    Uint64 m_gridOrigin = 0;
    // Converted rows for pixel formats our own loops do not write.
    std::vector<uint32_t> m_rowScratch;
    SDL_AudioDeviceID m_audioDevice = 0;  // the open sound output, or 0
};

// Set by SIGTERM and SIGINT; the event loop ends at its next turn.
volatile std::sig_atomic_t s_stopRequested = 0;

void requestStop(int)
{
    s_stopRequested = 1;
}

SdlPlatform& sdlPlatform()
{
    static SdlPlatform s_platform;
    return s_platform;
}

const char* const kViewKey = "swapgrid.view";
const Uint64 kDisplayRate = c_displayDrawsPerSecond;
const Uint64 kTickRate = c_timerTicksPerSecond;

SdlView* viewOf(Window& a_window)
{
    return static_cast<SdlView*>(a_window.m_nativeView);
}

SdlView* viewOfWindowId(Uint32 a_windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(a_windowId);
    return window ? static_cast<SdlView*>(SDL_GetWindowData(window, kViewKey)) : nullptr;
}

// Slot k of a grid of a_rate slots a second starts k * frequency / a_rate ticks after
// a_origin: exact in whole ticks, so the grid never drifts.
Uint64 slotStart(Uint64 a_origin, Uint64 a_rate, Uint64 a_slot)
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    return a_origin + a_slot / a_rate * frequency + a_slot % a_rate * frequency / a_rate;
}

// The slot a_now lies in: the last one that slotStart has begun by a_now.
Uint64 slotAt(Uint64 a_origin, Uint64 a_rate, Uint64 a_now)
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 elapsed = a_now - a_origin;
    const Uint64 whole = elapsed / frequency;
    const Uint64 slot = whole * a_rate + (elapsed % frequency) * a_rate / frequency;
    // slotStart rounds its fraction down, so a slot can begin a tick before the fraction
    // here says: a wait that ends exactly at its start finds it begun.
    return slotStart(a_origin, a_rate, slot + 1) <= a_now ? slot + 1 : slot;
}

int64_t displaySlotAt(Uint64 a_now)
{
    return static_cast<int64_t>(slotAt(sdlPlatform().m_gridOrigin, kDisplayRate, a_now));
}

Uint64 displaySlotStart(int64_t a_slot)
{
    return slotStart(sdlPlatform().m_gridOrigin, kDisplayRate, static_cast<Uint64>(a_slot));
}

// SDL numbers the buttons left 1, middle 2, right 3, then X1 4 and up; the framework's
// mask has bit 0 primary, bit 1 secondary, bit 2 middle, further buttons above.
unsigned long buttonMask(Uint8 a_button)
{
    switch (a_button)
    {
    case SDL_BUTTON_LEFT:
        return 1ul;
    case SDL_BUTTON_RIGHT:
        return 2ul;
    case SDL_BUTTON_MIDDLE:
        return 4ul;
    default:
        if (a_button >= 4 && a_button <= sizeof(unsigned long) * 8)
            return 1ul << (a_button - 1);
        return 0;
    }
}

uint32_t swappedRedBlue(uint32_t a_pixel)
{
    return (a_pixel & 0xFF00FF00u) | ((a_pixel >> 16) & 0xFFu) | ((a_pixel & 0xFFu) << 16);
}

#ifdef SWAPGRID_SDL_AVX2
// Eight pixels a shuffle. A row of eight or more ends on a whole vector that overlaps the
// one before it (the same pixels written twice alike) instead of a scalar tail: the boxes
// of a frame are narrow, so their tails would cost as much as their middles.
__attribute__((target("avx2"))) void swapRedBlueAvx2(uint32_t* a_dst, const uint32_t* a_src, int a_count)
{
    if (a_count < 8)
    {
        for (int i = 0; i < a_count; ++i)
            a_dst[i] = swappedRedBlue(a_src[i]);
        return;
    }
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                           10, 9, 8, 11, 14, 13, 12, 15);
    for (int i = 0;; i = std::min(i + 8, a_count - 8))
    {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_dst + i), _mm256_shuffle_epi8(p, order));
        if (i == a_count - 8)
            return;
    }
}
#endif

// Our buffer's bytes are red, green, blue, alpha: the 32-bit words the usual 24-bit X
// visual wants hold blue in the low byte, so red and blue trade places.
void swapRedBlue(uint32_t* a_dst, const uint32_t* a_src, int a_count)
{
#ifdef SWAPGRID_SDL_AVX2
    static const bool s_avx2 = __builtin_cpu_supports("avx2");
    if (s_avx2)
    {
        swapRedBlueAvx2(a_dst, a_src, a_count);
        return;
    }
#endif
    int i = 0;
#ifdef __SSE2__
    const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
    for (; i + 4 <= a_count; i += 4)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_src + i));
        const __m128i rb = _mm_and_si128(p, redBlue);
        const __m128i swapped = _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a_dst + i), _mm_or_si128(_mm_andnot_si128(redBlue, p), swapped));
    }
#endif
    for (; i < a_count; ++i)
        a_dst[i] = swappedRedBlue(a_src[i]);
}

void copyScaled(uint32_t* a_dst, const uint32_t* a_src, int a_count, int a_scale, bool a_swap)
{
    if (a_scale == 1)
    {
        if (a_swap)
            swapRedBlue(a_dst, a_src, a_count);
        else
            std::memcpy(a_dst, a_src, size_t(a_count) * sizeof(uint32_t));
        return;
    }
    for (int i = 0; i < a_count; ++i)
    {
        const uint32_t p = a_swap ? swappedRedBlue(a_src[i]) : a_src[i];
        std::fill_n(a_dst + size_t(i) * size_t(a_scale), a_scale, p);
    }
}

// The window rectangle showing back-buffer rectangle a_rect, clipped to the window.
SDL_Rect windowRect(const Presentation& a_presentation, const PixelRect& a_rect, int a_windowWidth,
                    int a_windowHeight)
{
    const int scale = a_presentation.m_scale;
    const int x1 = std::max(0, a_presentation.m_originX + a_rect.x * scale);
    const int y1 = std::max(0, a_presentation.m_originY + a_rect.y * scale);
    const int x2 = std::min(a_windowWidth, a_presentation.m_originX + (a_rect.x + a_rect.width) * scale);
    const int y2 = std::min(a_windowHeight, a_presentation.m_originY + (a_rect.y + a_rect.height) * scale);
    return {x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)};
}

// Writes back-buffer rectangle a_rect into the surface where the presentation puts it.
void convertInto(SDL_Surface& a_surface, const Image& a_buffer, const Presentation& a_presentation,
                 const PixelRect& a_rect)
{
    const SDL_Rect target = windowRect(a_presentation, a_rect, a_surface.w, a_surface.h);
    if (target.w <= 0 || target.h <= 0)
        return;
    const int scale = a_presentation.m_scale;
    // The buffer pixels the clipped target shows, and where the first one's block starts.
    const int firstX = (target.x - a_presentation.m_originX) / scale;
    const int lastX = (target.x + target.w - 1 - a_presentation.m_originX) / scale;
    const int count = lastX - firstX + 1;
    const int skip = target.x - (a_presentation.m_originX + firstX * scale);
    const Uint32 format = a_surface.format->format;
    const bool swap = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    const bool direct = swap || format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_BGR888;
    std::vector<uint32_t>& scratch = sdlPlatform().m_rowScratch;
    scratch.resize(size_t(count) * size_t(scale));
    Uint8* const pixels = static_cast<Uint8*>(a_surface.pixels);
    const int bytesPerPixel = a_surface.format->BytesPerPixel;
    for (int y = target.y; y < target.y + target.h; ++y)
    {
        const int bufferY = (y - a_presentation.m_originY) / scale;
        const uint32_t* src = a_buffer.m_pixels.data() + size_t(bufferY) * a_buffer.m_width + size_t(firstX);
        Uint8* row = pixels + size_t(y) * size_t(a_surface.pitch) + size_t(target.x) * size_t(bytesPerPixel);
        if (direct && scale == 1)
        {
            copyScaled(reinterpret_cast<uint32_t*>(row), src, target.w, 1, swap);
            continue;
        }
        // A row that shows the same buffer row as the one above is a copy of it.
        if (y > target.y && (y - 1 - a_presentation.m_originY) / scale == bufferY)
        {
            std::memcpy(row, row - a_surface.pitch, size_t(target.w) * size_t(bytesPerPixel));
            continue;
        }
        copyScaled(scratch.data(), src, count, scale, direct && swap);
        if (direct)
            std::memcpy(row, scratch.data() + skip, size_t(target.w) * sizeof(uint32_t));
        else
            SDL_ConvertPixels(target.w, 1, SDL_PIXELFORMAT_ABGR8888, scratch.data() + skip, target.w * 4, format, row,
                              a_surface.pitch);
    }
}

// Fills the window outside the presented buffer with the surround colour.
void fillSurround(SDL_Surface& a_surface, const Presentation& a_presentation, const Image& a_buffer)
{
    const SDL_Rect shown = windowRect(a_presentation, {0, 0, int(a_buffer.m_width), int(a_buffer.m_height)},
                                      a_surface.w, a_surface.h);
    const Uint32 colour = SDL_MapRGB(a_surface.format, Uint8(a_presentation.m_surround >> 16),
                                     Uint8(a_presentation.m_surround >> 8), Uint8(a_presentation.m_surround));
    const SDL_Rect bands[4] = {
        {0, 0, a_surface.w, shown.y},
        {0, shown.y + shown.h, a_surface.w, a_surface.h - shown.y - shown.h},
        {0, shown.y, shown.x, shown.h},
        {shown.x + shown.w, shown.y, a_surface.w - shown.x - shown.w, shown.h},
    };
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0)
            SDL_FillRect(&a_surface, &band, colour);
}

bool ensureTexture(SdlView& a_view, int a_width, int a_height)
{
    if (a_view.m_textureWidth == a_width && a_view.m_textureHeight == a_height)
        return a_view.m_texture != nullptr;
    if (a_view.m_texture)
        SDL_DestroyTexture(a_view.m_texture);
    a_view.m_textureWidth = a_width;
    a_view.m_textureHeight = a_height;
    // The buffer's own byte order, which GL takes as it is.
    a_view.m_texture = SDL_CreateTexture(a_view.m_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                         a_width, a_height);
    if (!a_view.m_texture)
    {
        // Said once per size: presentation is retried on every frame.
        printf("swapgrid: cannot make a %dx%d texture: %s\n", a_width, a_height, SDL_GetError());
        return false;
    }
    // The alpha byte of the back buffer is not transparency: copy, never blend.
    SDL_SetTextureBlendMode(a_view.m_texture, SDL_BLENDMODE_NONE);
    // Each new texture must be filled whole.
    a_view.m_pendingWhole = true;
    return true;
}

// A texture upload costs about as much as copying this many pixels more, however small it
// is (a driver call and its checks; about 0.3 us on Mesa's software GL, which copies a
// pixel in 0.08 ns): the boxes go up one by one only where that pays.
const int64_t c_uploadCallPixels = 4096;

int64_t pixelCount(const PixelRect& a_rect)
{
    return int64_t(a_rect.width) * int64_t(a_rect.height);
}

void uploadToTexture(SdlView& a_view, const Image& a_buffer, const PixelRect& a_rect)
{
    if (a_rect.width <= 0 || a_rect.height <= 0)
        return;
    const SDL_Rect rect = {a_rect.x, a_rect.y, a_rect.width, a_rect.height};
    SDL_UpdateTexture(a_view.m_texture, &rect,
                      a_buffer.m_pixels.data() + size_t(a_rect.y) * a_buffer.m_width + size_t(a_rect.x),
                      int(a_buffer.m_width) * 4);
}

// The GPU path: the changed boxes (or the rectangle around them) go into the texture, and
// the texture is drawn whole, since a swapped GL back buffer keeps nothing.
void presentThroughRenderer(SdlView& a_view, const Image& a_buffer)
{
    const int width = int(a_buffer.m_width);
    const int height = int(a_buffer.m_height);
    if (!ensureTexture(a_view, width, height))
        return;
    int64_t boxesCost = 0;
    for (const PixelRect& box : a_view.m_pendingBoxes)
        boxesCost += pixelCount(box) + c_uploadCallPixels;
    if (a_view.m_pendingWhole)
        uploadToTexture(a_view, a_buffer, {0, 0, width, height});
    else if (boxesCost < pixelCount(a_view.m_pending) + c_uploadCallPixels)
        for (const PixelRect& box : a_view.m_pendingBoxes)
            uploadToTexture(a_view, a_buffer, box);
    else
        uploadToTexture(a_view, a_buffer, a_view.m_pending);
    const Presentation& presentation = a_view.m_presentation;
    SDL_Rect target = {presentation.m_originX, presentation.m_originY, width * presentation.m_scale,
                       height * presentation.m_scale};
    if (presentation.m_fill)
        target = {presentation.m_originX, presentation.m_originY, presentation.m_shownWidth,
                  presentation.m_shownHeight};
    SDL_SetTextureScaleMode(a_view.m_texture, !presentation.m_fill || target.w >= 2 * width ? SDL_ScaleModeNearest
                                                                                           : SDL_ScaleModeLinear);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(a_view.m_renderer, &outputWidth, &outputHeight);
    if (target.x > 0 || target.y > 0 || target.x + target.w < outputWidth || target.y + target.h < outputHeight)
    {
        SDL_SetRenderDrawColor(a_view.m_renderer, Uint8(presentation.m_surround >> 16),
                               Uint8(presentation.m_surround >> 8), Uint8(presentation.m_surround), 255);
        SDL_RenderClear(a_view.m_renderer);
    }
    SDL_RenderCopy(a_view.m_renderer, a_view.m_texture, nullptr, &target);
    SDL_RenderPresent(a_view.m_renderer);
}

// Filling: the whole buffer stretched onto the shown rectangle, crisp (nearest pixel) at
// twice its size or more, smooth below, through a copy in the surface's own format.
void stretchInto(SDL_Surface& a_surface, const Image& a_buffer, const Presentation& a_presentation)
{
    const int width = int(a_buffer.m_width), height = int(a_buffer.m_height);
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, a_surface.format->format);
    if (!copy)
        return;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ABGR8888, a_buffer.m_pixels.data(), width * 4,
                      a_surface.format->format, copy->pixels, copy->pitch);
    SDL_Rect target = {a_presentation.m_originX, a_presentation.m_originY, a_presentation.m_shownWidth,
                       a_presentation.m_shownHeight};
    if (a_presentation.m_shownWidth >= 2 * width || a_surface.format->BytesPerPixel != 4)
        SDL_SoftStretch(copy, nullptr, &a_surface, &target);
    else
        SDL_SoftStretchLinear(copy, nullptr, &a_surface, &target);
    SDL_FreeSurface(copy);
}

#ifdef SWAPGRID_SDL_X11_WAIT
// The X display and window SDL shows a_window with; false where it is not shown through X11.
bool x11Handles(SDL_Window* a_window, Display*& a_display, XlibWindow& a_x11Window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(a_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    a_display = info.info.x11.display;
    a_x11Window = info.info.x11.window;
    return true;
}

// Xlib's calls for putting boxes through the socket, taken at run time from the Xlib that
// SDL itself shows windows with: the program links no Xlib of its own.
struct XlibCalls
{
    decltype(&XGetWindowAttributes) m_getWindowAttributes = nullptr;
    decltype(&XCreateGC) m_createGc = nullptr;
    decltype(&XFreeGC) m_freeGc = nullptr;
    decltype(&XCreateImage) m_createImage = nullptr;
    decltype(&XPutImage) m_putImage = nullptr;
    decltype(&XFlush) m_flush = nullptr;
};

// Null where the library or one of its calls cannot be found.
const XlibCalls* xlibCalls()
{
    static XlibCalls s_calls;
    static const bool s_found = [] {
        void* library = SDL_LoadObject("libX11.so.6");
        const auto find = [library](auto& a_call, const char* a_name) {
            a_call = reinterpret_cast<std::remove_reference_t<decltype(a_call)>>(SDL_LoadFunction(library, a_name));
            return a_call != nullptr;
        };
        return library && find(s_calls.m_getWindowAttributes, "XGetWindowAttributes") &&
               find(s_calls.m_createGc, "XCreateGC") && find(s_calls.m_freeGc, "XFreeGC") &&
               find(s_calls.m_createImage, "XCreateImage") && find(s_calls.m_putImage, "XPutImage") &&
               find(s_calls.m_flush, "XFlush");
    }();
    return s_found ? &s_calls : nullptr;
}

void forgetImage(SocketPut& a_put)
{
    if (!a_put.m_image)
        return;
    // The pixels are the surface's, SDL's to free.
    a_put.m_image->data = nullptr;
    a_put.m_image->f.destroy_image(a_put.m_image);
    a_put.m_image = nullptr;
}

// The views go at the process's end, while SDL's display is still open (nothing closes it).
SocketPut::~SocketPut()
{
    forgetImage(*this);
    if (m_gc)
        xlibCalls()->m_freeGc(m_display, m_gc);
}

// Describes a_surface to Xlib as SDL's own X11 surface image is made: the window's visual
// and depth, the surface's pitch, this machine's byte order. False where the window is not
// shown through X11, or the surface is not the window's image in the visual's own format at
// 32 bits a pixel (then SDL's put shows it).
bool describeSurface(SdlView& a_view, SDL_Surface& a_surface)
{
    SocketPut& put = a_view.m_socketPut;
    if (put.m_surface == &a_surface && put.m_pixels == a_surface.pixels && put.m_width == a_surface.w &&
        put.m_height == a_surface.h && put.m_pitch == a_surface.pitch)
        return put.m_image != nullptr;
    forgetImage(put);
    put.m_surface = &a_surface;
    put.m_pixels = a_surface.pixels;
    put.m_width = a_surface.w;
    put.m_height = a_surface.h;
    put.m_pitch = a_surface.pitch;
    const XlibCalls* calls = xlibCalls();
    Display* display = nullptr;
    XlibWindow window = 0;
    // Where the player asks for a surface kept in a texture, SDL's surface is not the
    // window's image.
    if (!calls || SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_TRUE) ||
        !x11Handles(a_view.m_window, display, window))
        return false;
    XWindowAttributes attributes;
    if (!calls->m_getWindowAttributes(display, window, &attributes) || !attributes.visual)
        return false;
    const Visual& visual = *attributes.visual;
    const SDL_PixelFormat& format = *a_surface.format;
    // SDL picks a DirectColor visual where there is one, else TrueColor; either way the
    // window takes the same pixel values from our put as from SDL's.
    const bool masked = visual.c_class == TrueColor || visual.c_class == DirectColor;
    if (!masked || format.BytesPerPixel != 4 || visual.red_mask != format.Rmask || visual.green_mask != format.Gmask ||
        visual.blue_mask != format.Bmask)
        return false;
    if (put.m_gc && (put.m_display != display || put.m_window != window))
    {
        calls->m_freeGc(put.m_display, put.m_gc);
        put.m_gc = nullptr;
    }
    if (!put.m_gc)
    {
        XGCValues values{};
        values.graphics_exposures = False;
        put.m_gc = calls->m_createGc(display, window, GCGraphicsExposures, &values);
        put.m_display = display;
        put.m_window = window;
    }
    XImage* image = calls->m_createImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, 0, nullptr,
                                         unsigned(a_surface.w), unsigned(a_surface.h), 32, a_surface.pitch);
    if (!image)
        return false;
    put.m_image = image;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != a_surface.pitch)
    {
        forgetImage(put);
        return false;
    }
    image->data = static_cast<char*>(a_surface.pixels);
    image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    return true;
}

// Boxes of more pixels than this together go through SDL's shared memory: the socket's
// copies (ours into the kernel, the server's out of it) grow with the pixels, the round
// trip does not. Measured under Xvfb (bench_present's squares), this process's CPU and
// the server's together per present: 16k pixels 97 us by the socket against 108 us
// shared, 25.6k pixels 119 against 114, 65k pixels 255 against 135.
const int64_t c_socketPutPixels = 20000;

// Shows the window surface's rectangles a_rects with their pixels in the requests
// themselves (plain XPutImage, which copies them out at the call, so the surface is free
// at once), then one flush. SDL's put of its shared-memory image must wait for the server
// to take it: a round trip per present that woke both processes and cost each of them more
// than the pixels. False where the surface cannot be put so; SDL then shows the rectangles.
bool putBoxesThroughSocket(SdlView& a_view, SDL_Surface& a_surface, const std::vector<SDL_Rect>& a_rects)
{
    int64_t pixels = 0;
    for (const SDL_Rect& rect : a_rects)
        pixels += int64_t(rect.w) * int64_t(rect.h);
    if (pixels > c_socketPutPixels || !describeSurface(a_view, a_surface))
        return false;
    const XlibCalls& calls = *xlibCalls();
    const SocketPut& put = a_view.m_socketPut;
    for (const SDL_Rect& rect : a_rects)
        calls.m_putImage(put.m_display, put.m_window, put.m_gc, put.m_image, rect.x, rect.y, rect.x, rect.y,
                         unsigned(rect.w), unsigned(rect.h));
    calls.m_flush(put.m_display);
    return true;
}
#endif

void presentToSurface(SdlView& a_view, const Image& a_buffer)
{
    SDL_Surface* surface = SDL_GetWindowSurface(a_view.m_window);
    if (!surface)
    {
        printf("swapgrid: cannot reach the window's surface: %s\n", SDL_GetError());
        return;
    }
    if (surface != a_view.m_surface)
    {
        a_view.m_surface = surface;
        a_view.m_pendingWhole = true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const Presentation& presentation = a_view.m_presentation;
    const PixelRect whole = {0, 0, int(a_buffer.m_width), int(a_buffer.m_height)};
    if (presentation.m_fill)
    {
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGB(surface->format, Uint8(presentation.m_surround >> 16),
                                Uint8(presentation.m_surround >> 8), Uint8(presentation.m_surround)));
        stretchInto(*surface, a_buffer, presentation);
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(a_view.m_window);
        return;
    }
    if (a_view.m_pendingWhole)
    {
        fillSurround(*surface, presentation, a_buffer);
        convertInto(*surface, a_buffer, presentation, whole);
    }
    else
        for (const PixelRect& box : a_view.m_pendingBoxes)
            convertInto(*surface, a_buffer, presentation, box);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (a_view.m_pendingWhole)
        SDL_UpdateWindowSurface(a_view.m_window);
    else
    {
        std::vector<SDL_Rect>& rects = a_view.m_shownRects;
        rects.clear();
        for (const PixelRect& box : a_view.m_pendingBoxes)
        {
            const SDL_Rect rect = windowRect(presentation, box, surface->w, surface->h);
            if (rect.w > 0 && rect.h > 0)
                rects.push_back(rect);
        }
        if (rects.empty())
            return;
#ifdef SWAPGRID_SDL_X11_WAIT
        if (putBoxesThroughSocket(a_view, *surface, rects))
            return;
#endif
        SDL_UpdateWindowSurfaceRects(a_view.m_window, rects.data(), int(rects.size()));
    }
}

PixelRect clipRect(const PixelRect& a_rect, const PixelRect& a_bounds)
{
    const int x1 = std::max(a_rect.x, a_bounds.x);
    const int y1 = std::max(a_rect.y, a_bounds.y);
    const int x2 = std::min(a_rect.x + a_rect.width, a_bounds.x + a_bounds.width);
    const int y2 = std::min(a_rect.y + a_rect.height, a_bounds.y + a_bounds.height);
    if (x2 <= x1 || y2 <= y1)
        return PixelRect();
    return {x1, y1, x2 - x1, y2 - y1};
}

// Adds what a_window changed since its last flush to what awaits presenting: the boxes it
// marked, where they cover all it changed, or else the one rectangle around them. More
// boxes than the window keeps are shown as the rectangle around them all.
void addPending(SdlView& a_view, const Window& a_window)
{
    const PixelRect whole = {0, 0, a_window.getWidth(), a_window.getHeight()};
    const PixelRect changed = a_window.m_tracksChanges ? a_window.m_changed : whole;
    a_view.m_pending = clipRect(unionRect(a_view.m_pending, changed), whole);
    PixelRect covered;
    for (const PixelRect& box : a_window.m_changedBoxes)
        covered = unionRect(covered, box);
    const bool boxes = a_window.m_tracksChanges && !a_window.m_changedBoxesOverflow &&
                       !a_window.m_changedBoxes.empty() && covered.x == changed.x && covered.y == changed.y &&
                       covered.width == changed.width && covered.height == changed.height;
    if (boxes)
        for (const PixelRect& box : a_window.m_changedBoxes)
            a_view.m_pendingBoxes.push_back(clipRect(box, whole));
    else
        a_view.m_pendingBoxes.push_back(clipRect(changed, whole));
    if (a_view.m_pendingBoxes.size() > Window::c_changedBoxesKept)
        a_view.m_pendingBoxes.assign(1, a_view.m_pending);
}

bool presentPending(const SdlView& a_view)
{
    return a_view.m_pendingWhole || (a_view.m_pending.width > 0 && a_view.m_pending.height > 0);
}

// Shows what awaits presenting, in slot a_slot.
void presentNow(SdlView& a_view, int64_t a_slot)
{
    if (!presentPending(a_view))
        return;
    const Image& buffer = a_view.m_owner->m_backBuffer;
    // A buffer whose words do not cover its stated size is not read past its end.
    const bool whole = buffer.m_pixels.size() >= size_t(buffer.m_width) * size_t(buffer.m_height);
    a_view.m_pending = clipRect(a_view.m_pending, {0, 0, int(buffer.m_width), int(buffer.m_height)});
    if (buffer.m_width > 0 && buffer.m_height > 0 && whole)
    {
        if (a_view.m_renderer)
            presentThroughRenderer(a_view, buffer);
        else
            presentToSurface(a_view, buffer);
    }
    a_view.m_pending = PixelRect();
    a_view.m_pendingBoxes.clear();
    a_view.m_pendingWhole = false;
    a_view.m_presentedSlot = a_slot;
}

// The earlier of two moments, 0 standing for none.
Uint64 earlierOf(Uint64 a_first, Uint64 a_second)
{
    if (a_first == 0)
        return a_second;
    if (a_second == 0)
        return a_first;
    return std::min(a_first, a_second);
}

// Presents what waited for a slot of its own; returns the earliest moment a present
// still waits for, or 0.
Uint64 runPendingPresents(Uint64 a_now)
{
    SdlPlatform& platform = sdlPlatform();
    const int64_t slot = displaySlotAt(a_now);
    Uint64 earliest = 0;
    for (const std::unique_ptr<SdlView>& view : platform.m_views)
    {
        if (!presentPending(*view))
            continue;
        if (slot > view->m_presentedSlot)
            presentNow(*view, slot);
        else
            earliest = earlierOf(earliest, displaySlotStart(view->m_presentedSlot + 1));
    }
    return earliest;
}

// Whether the frame of a tick due at a_tick can show no sooner than at the start of the
// display slot after a_tick's, together with that slot's draw: a frame was shown in
// a_tick's slot already (one present a slot) and the draw of the next slot is requested.
bool tickFrameWaitsForDraw(const SdlView& a_view, Uint64 a_tick)
{
    const int64_t slot = displaySlotAt(a_tick);
    return a_view.m_presentedSlot >= slot && a_view.m_needsDisplay && a_view.m_drawSlot == slot + 1;
}

// Fires the frame ticks that are due.
void runFrameTimers(Uint64 a_now)
{
    SdlPlatform& platform = sdlPlatform();
    // By index: a tick's draw may open another window.
    for (size_t i = 0; i < platform.m_views.size(); ++i)
    {
        SdlView& view = *platform.m_views[i];
        if (!view.m_timerRunning)
            continue;
        const Uint64 tick = slotStart(view.m_timerOrigin, kTickRate, view.m_nextTick);
        if (tick > a_now)
            continue;
        view.m_presentWithDraw = displaySlotAt(tick) < displaySlotAt(a_now) && tickFrameWaitsForDraw(view, tick);
        // One tick however late the loop is: missed slots are skipped, not caught up.
        view.m_nextTick = slotAt(view.m_timerOrigin, kTickRate, a_now) + 1;
        dispatchWindowOnTimerEvent(view.m_owner);
        view.m_presentWithDraw = false;
    }
}

// The moment the loop must wake for the next tick, or 0; asked once the turn's draws and
// presents are done. A tick whose frame must wait for the next slot's draw anyway is not
// woken for: it is served at that slot's start, just before the draw, or as soon as
// anything else wakes the loop, so it still comes before every event and draw after its
// moment. Its present then joins the draw's, and the screen shows what it would have shown
// had the tick come on time. In cascades that spares most ticks a wake-up of their own.
Uint64 nextTickWakeUp()
{
    Uint64 earliest = 0;
    for (const std::unique_ptr<SdlView>& view : sdlPlatform().m_views)
    {
        if (!view->m_timerRunning)
            continue;
        const Uint64 tick = slotStart(view->m_timerOrigin, kTickRate, view->m_nextTick);
        earliest = earlierOf(earliest, tickFrameWaitsForDraw(*view, tick)
                                           ? std::max(tick, displaySlotStart(displaySlotAt(tick) + 1))
                                           : tick);
    }
    return earliest;
}

// Delivers the draws whose slot has come and schedules newly requested ones; returns the
// earliest slot start still awaited, or 0 when no draw is requested.
Uint64 runDisplayCycle(Uint64 a_now)
{
    SdlPlatform& platform = sdlPlatform();
    Uint64 earliest = 0;
    // By index: a draw may open another window.
    for (size_t i = 0; i < platform.m_views.size(); ++i)
    {
        SdlView& view = *platform.m_views[i];
        if (!view.m_needsDisplay)
            continue;
        const int64_t slot = displaySlotAt(a_now);
        if (view.m_drawSlot < 0)
            view.m_drawSlot = slot + 1;
        if (view.m_drawSlot <= slot)
        {
            view.m_needsDisplay = false;
            view.m_drawSlot = -1;
            Window& owner = *view.m_owner;
            dispatchWindowOnDraw(&owner, 0.0, 0.0, owner.getWidth(), owner.getHeight());
            // A request made while drawing waits for the following slot.
            if (view.m_needsDisplay)
                view.m_drawSlot = displaySlotAt(SDL_GetPerformanceCounter()) + 1;
        }
        if (view.m_needsDisplay)
            earliest = earlierOf(earliest, displaySlotStart(view.m_drawSlot));
    }
    return earliest;
}

void resizeWindow(SdlView& a_view, int a_width, int a_height)
{
    SdlView* view = &a_view;
    SDL_SetWindowSize(view->m_window, a_width, a_height);
    // A window grown where it stands may reach past the screen's edge: it moves back in.
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(view->m_window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(view->m_window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    int x = 0, y = 0;
    SDL_GetWindowPosition(view->m_window, &x, &y);
    const int fittedX = std::max(usable.x + left, std::min(x, usable.x + usable.w - right - a_width));
    const int fittedY = std::max(usable.y + top, std::min(y, usable.y + usable.h - bottom - a_height));
    if (fittedX != x || fittedY != y)
        SDL_SetWindowPosition(view->m_window, fittedX, fittedY);
}

// A change of the window's size or full screen blocks while the window system answers
// (up to a fifth of a second each without a window manager), so the changes asked for are
// made once no event waits, or half a second after the last one in an endless storm.
void runWindowChanges(Uint64 a_now)
{
    SdlPlatform& platform = sdlPlatform();
    const Uint64 patience = SDL_GetPerformanceFrequency() / 2;
    for (const std::unique_ptr<SdlView>& view : platform.m_views)
    {
        if (!view->m_sizeWanted && !view->m_fullScreenWanted)
            continue;
        // One event peeked, not counted: counting walks the whole queue.
        SDL_Event waiting;
        if (SDL_PeepEvents(&waiting, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 &&
            a_now - view->m_lastChange < patience)
            continue;
        if (view->m_fullScreenWanted)
        {
            view->m_fullScreenWanted = false;
            const Uint32 flags = view->m_wantedFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
            if ((SDL_GetWindowFlags(view->m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != flags &&
                SDL_SetWindowFullscreen(view->m_window, flags) != 0)
                printf("swapgrid: cannot change the full screen: %s\n", SDL_GetError());
        }
        if (view->m_sizeWanted)
        {
            view->m_sizeWanted = false;
            resizeWindow(*view, view->m_wantedWidth, view->m_wantedHeight);
        }
        view->m_lastChange = SDL_GetPerformanceCounter();
    }
}

// SDL's pointer positions are in window units; the drawable may have more pixels to the unit.
void deliverPointer(SdlView& a_view, int a_x, int a_y)
{
    Window& owner = *a_view.m_owner;
    const int density = owner.m_geometry.m_density;
    dispatchWindowOnMouseEventFromTop(&owner, double(a_x) * density, double(a_y) * density, a_view.m_buttons);
}

// Drawable pixels per window unit: more than 1 on a high-density screen where SDL gives the
// window a drawable of its own pixels.
int windowDensity(SDL_Window* a_window)
{
    int units = 0, unitsHigh = 0, pixels = 0, pixelsHigh = 0;
    SDL_GetWindowSize(a_window, &units, &unitsHigh);
    SDL_GetWindowSizeInPixels(a_window, &pixels, &pixelsHigh);
    return units > 0 && pixels > units ? std::max(1, (pixels + units / 2) / units) : 1;
}

// The portable key of an SDL key symbol, or 0 for a key outside the set.
int portableKey(SDL_Keycode a_symbol)
{
    // SDL's symbols of the letters, digits and these marks are their (lower-case) characters.
    if ((a_symbol >= SDLK_a && a_symbol <= SDLK_z) || (a_symbol >= SDLK_0 && a_symbol <= SDLK_9) ||
        a_symbol == SDLK_SPACE || a_symbol == SDLK_EQUALS || a_symbol == SDLK_MINUS || a_symbol == SDLK_PLUS)
        return static_cast<int>(a_symbol);
    switch (a_symbol)
    {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyEnter;
    case SDLK_ESCAPE:
        return KeyEscape;
    case SDLK_LEFT:
        return KeyLeft;
    case SDLK_RIGHT:
        return KeyRight;
    case SDLK_UP:
        return KeyUp;
    case SDLK_DOWN:
        return KeyDown;
    case SDLK_F11:
        return KeyF11;
    case SDLK_KP_PLUS:
        return KeyPadPlus;
    case SDLK_KP_MINUS:
        return KeyPadMinus;
    default:
        return 0;
    }
}

int portableModifiers(const SDL_KeyboardEvent& a_event)
{
    const Uint16 held = a_event.keysym.mod;
    return ((held & KMOD_SHIFT) ? KeyShift : 0) | ((held & KMOD_CTRL) ? KeyControl : 0) |
           ((held & KMOD_ALT) ? KeyAlt : 0) | ((held & KMOD_GUI) ? KeyCommand : 0) |
           (a_event.repeat ? KeyRepeat : 0);
}

void handleWindowEvent(const SDL_WindowEvent& a_event)
{
    SdlView* view = viewOfWindowId(a_event.windowID);
    if (!view)
        return;
    switch (a_event.event)
    {
    case SDL_WINDOWEVENT_EXPOSED:
        // The window system has lost what it showed: show everything again.
        view->m_pendingWhole = true;
        view->m_needsDisplay = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        // The window's size in pixels; the event's size is in window units.
        int width = 0;
        int height = 0;
        if (view->m_renderer)
            SDL_GetRendererOutputSize(view->m_renderer, &width, &height);
        else
            SDL_GetWindowSizeInPixels(view->m_window, &width, &height);
        if (width <= 0 || height <= 0)
        {
            width = a_event.data1;
            height = a_event.data2;
        }
        dispatchWindowOnDensity(view->m_owner, windowDensity(view->m_window));
        dispatchWindowOnResize(view->m_owner, width, height);
        // The resize presents nothing itself; show the new size at the next slot.
        view->m_pendingWhole = true;
        view->m_needsDisplay = true;
        break;
    }
    default:
        break;
    }
}

void handleEvent(const SDL_Event& a_event)
{
    switch (a_event.type)
    {
    case SDL_WINDOWEVENT:
        handleWindowEvent(a_event.window);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        SdlView* view = viewOfWindowId(a_event.button.windowID);
        if (!view)
            return;
        const unsigned long mask = buttonMask(a_event.button.button);
        if (a_event.type == SDL_MOUSEBUTTONDOWN)
            view->m_buttons |= mask;
        else
            view->m_buttons &= ~mask;
        if (a_event.button.button == SDL_BUTTON_LEFT)
            deliverPointer(*view, a_event.button.x, a_event.button.y);
        return;
    }
    case SDL_KEYDOWN:
    {
        SdlView* view = viewOfWindowId(a_event.key.windowID);
        const int key = portableKey(a_event.key.keysym.sym);
        if (view && key != 0)
            dispatchWindowOnKeyEvent(view->m_owner, key, portableModifiers(a_event.key));
        return;
    }
    case SDL_MOUSEMOTION:
    {
        // Only the pointer's latest place counts: a motion with another right behind it is
        // dropped, so a storm of them costs no more than the last.
        SDL_Event next;
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_MOUSEMOTION && next.motion.windowID == a_event.motion.windowID)
            return;
        SdlView* view = viewOfWindowId(a_event.motion.windowID);
        if (view && (view->m_buttons & 1ul))
            deliverPointer(*view, a_event.motion.x, a_event.motion.y);
        return;
    }
    default:
        return;
    }
}

// The X server's connection the loop sleeps on where SDL shows the window through X11
// (m_socket -1 elsewhere), and what the loop knew of it when it last pumped SDL's events.
struct X11Wait
{
    int m_socket = -1;
#ifdef SWAPGRID_SDL_X11_WAIT
    Display* m_display = nullptr;
#endif
    // Xlib's number for its next request, at the last pump.
    unsigned long m_requestAtPump = 0;
    Uint64 m_lastPump = 0;
    // The socket had something to read when the last sleep ended, and no pump came since.
    bool m_readable = true;
};

X11Wait x11Wait(SDL_Window* a_window)
{
    X11Wait wait;
#ifdef SWAPGRID_SDL_X11_WAIT
    XlibWindow window = 0;
    if (x11Handles(a_window, wait.m_display, window))
        wait.m_socket = ConnectionNumber(wait.m_display);
#endif
    (void)a_window;
    return wait;
}

// On X11 the loop sleeps on the server's socket itself, to the nanosecond, with at most one
// pump of SDL's events a turn; SDL_WaitEventTimeout pumps twice and asks the server once
// more before it sleeps, in whole milliseconds. Nothing waits unseen behind the sleep: a
// pump before it takes in all that Xlib and XCB hold and sends what they buffer (an event
// that reaches XCB during that last send waits for the next turn, at most a frame). The
// pump is left out where it could find nothing new: the last sleep ended with nothing to
// read, and Xlib holds no event and has made no request since the last pump (XCB reads
// only when it sends or is asked to, and the pump is what asks). SDL's pump also runs timed
// work of its own (keyboard focus 200 ms after the window gets it, the screen saver's
// reset), so it still comes at least every 50 ms. Returns whether a_event holds an event;
// false once the wait ends without one.
bool waitOnConnection(X11Wait& a_wait, SDL_Event& a_event, Uint64 a_due)
{
#ifdef SWAPGRID_SDL_X11_WAIT
    if (SDL_PeepEvents(&a_event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        return true;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const bool quiet = !a_wait.m_readable && QLength(a_wait.m_display) == 0 &&
                       NextRequest(a_wait.m_display) == a_wait.m_requestAtPump &&
                       SDL_GetPerformanceCounter() - a_wait.m_lastPump < frequency / 20;
    if (!quiet)
    {
        SDL_PumpEvents();
        a_wait.m_requestAtPump = NextRequest(a_wait.m_display);
        a_wait.m_lastPump = SDL_GetPerformanceCounter();
        a_wait.m_readable = false;
        if (SDL_PeepEvents(&a_event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            return true;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    // Never for ever: a stop request is seen within a tenth of a second.
    Uint64 wait = frequency / 10;
    if (a_due != 0)
        wait = std::min(wait, a_due > now ? a_due - now : 0);
    if (wait == 0)
        return false;
    // Rounded up, so the wait never ends before the moment it waits for.
    const Uint64 second = 1000000000;
    const Uint64 nanoseconds = wait / frequency * second + (wait % frequency * second + frequency - 1) / frequency;
    const timespec timeout = {time_t(nanoseconds / second), long(nanoseconds % second)};
    pollfd connection = {a_wait.m_socket, POLLIN, 0};
    // A signal ends the wait early (EINTR, -1); the loop's next turn sees a stop request.
    a_wait.m_readable = ppoll(&connection, 1, &timeout, nullptr) != 0;
#else
    (void)a_wait;
    (void)a_event;
    (void)a_due;
#endif
    return false;
}

// Runs until the quit request that closing the (last) window makes; false when waiting
// for events fails. Ticks, draws and deferred presents are due at moments of the loop's
// own grids; between them the loop sleeps on the X server's socket, or elsewhere in SDL's
// wait for events.
bool runEventLoop()
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const std::vector<std::unique_ptr<SdlView>>& views = sdlPlatform().m_views;
    X11Wait connection = views.empty() ? X11Wait() : x11Wait(views.front()->m_window);
    for (;;)
    {
        if (s_stopRequested)
            return true;
        runWindowChanges(SDL_GetPerformanceCounter());
        runFrameTimers(SDL_GetPerformanceCounter());
        Uint64 due = runDisplayCycle(SDL_GetPerformanceCounter());
        due = earlierOf(due, runPendingPresents(SDL_GetPerformanceCounter()));
        due = earlierOf(due, nextTickWakeUp());
        SDL_Event event;
        if (connection.m_socket >= 0)
        {
            if (!waitOnConnection(connection, event, due))
                continue;
        }
        else if (due == 0)
        {
            // Never for ever: a stop request is seen within a tenth of a second.
            SDL_ClearError();
            if (!SDL_WaitEventTimeout(&event, 100))
            {
                if (*SDL_GetError() == '\0')
                    continue;
                printf("swapgrid: cannot wait for events: %s\n", SDL_GetError());
                return false;
            }
        }
        else
        {
            const Uint64 current = SDL_GetPerformanceCounter();
            const Uint64 wait = due > current ? due - current : 0;
            // Rounded up, so the wait never ends just before the moment it waits for.
            const int milliseconds = static_cast<int>((wait * 1000 + frequency - 1) / frequency);
            if (milliseconds == 0 ? !SDL_PollEvent(&event) : !SDL_WaitEventTimeout(&event, milliseconds))
                continue;
        }
        if (event.type == SDL_QUIT)
            return true;
        handleEvent(event);
    }
}

SDL_Window* createWindow(int a_width, int a_height)
{
    SDL_Window* window = SDL_CreateWindow("swapgrid", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, a_width,
                                          a_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // The window's surface and texture are as large as the window: bounded like the buffer.
    if (window)
        SDL_SetWindowMaximumSize(window, c_maxBackBufferSide, c_maxBackBufferSide);
    return window;
}

// True for a GL renderer that SDL counts as accelerated but that rasterises on the CPU
// (Mesa's llvmpipe or softpipe: Xvfb, virtual machines, no GPU driver). SDL's software
// renderer writing straight into the window costs several times less CPU there.
bool rastersOnCpu(SDL_Renderer* a_renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(a_renderer, &info) != 0 || strncmp(info.name, "opengl", 6) != 0)
        return false;
    // The renderer's context is current once it has been made.
    using GetString = const unsigned char* (*)(unsigned int);
    const GetString getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int glRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
    if (!name)
        return false;
    for (const char* rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (strstr(name, rasteriser))
            return true;
    return false;
}

// Whether an accelerated renderer is worth trying. On Linux a GPU driver offers a render
// node (/dev/dri/renderD128 and up); without one SDL's GL renderer would only load a
// software rasteriser (tens of megabytes of libraries and as many milliseconds) for
// rastersOnCpu to refuse. Elsewhere SDL's own choice stands.
bool mayHaveGpu()
{
#ifdef __linux__
    DIR* nodes = opendir("/dev/dri");
    if (!nodes)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(nodes))
        if (strncmp(entry->d_name, "renderD", 7) == 0)
            found = true;
    closedir(nodes);
    return found;
#else
    return true;
#endif
}

// Whether the machine may have a sound output at all. On Linux that is an ALSA playback
// device (/dev/snd/pcmC*D*p), OSS's /dev/dsp, a sound server's socket (PulseAudio or
// PipeWire, the player's own or the system's), a server named in the environment, or an
// ALSA configuration that may route elsewhere. Without any of them every SDL driver fails
// to open, and the audio subsystem, once started, keeps ALSA's device watch waking ten
// times a second (and rereading ALSA's configuration every five) for the rest of the run.
// A driver named by SDL_AUDIODRIVER is always tried.
bool mayHaveSoundOutput()
{
#ifdef __linux__
    for (const char* variable : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
        if (const char* value = SDL_getenv(variable))
            if (*value)
                return true;
    std::vector<std::string> paths = {"/dev/dsp", "/etc/asound.conf", "/run/pulse/native", "/var/run/pulse/native"};
    if (const char* home = SDL_getenv("HOME"))
        paths.push_back(std::string(home) + "/.asoundrc");
    if (const char* runtime = SDL_getenv("XDG_RUNTIME_DIR"))
    {
        paths.push_back(std::string(runtime) + "/pulse/native");
        paths.push_back(std::string(runtime) + "/pipewire-0");
    }
    for (const std::string& path : paths)
        if (access(path.c_str(), F_OK) == 0)
            return true;
    DIR* devices = opendir("/dev/snd");
    if (!devices)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(devices))
    {
        const size_t length = strlen(entry->d_name);
        if (strncmp(entry->d_name, "pcmC", 4) == 0 && length > 4 && entry->d_name[length - 1] == 'p')
            found = true;
    }
    closedir(devices);
    return found;
#else
    return true;
#endif
}

// SDL's drivers that show windows to someone, in SDL's order of preference. Left to
// itself SDL would fall back to a headless driver when no window system answers and the
// game would run unseen; those drivers run only when SDL_VIDEODRIVER names them.
std::string windowSystemDrivers()
{
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev")
            continue;
        if (!drivers.empty())
            drivers += ",";
        drivers += name;
    }
    return drivers;
}

std::string missingDisplayCause()
{
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (x11 && *x11)
        return std::string("no window system answers at DISPLAY=") + x11;
    if (wayland && *wayland)
        return std::string("no window system answers at WAYLAND_DISPLAY=") + wayland;
    return "DISPLAY is not set";
}

}  // namespace

bool platformSetUp()
{
    // A click that activates the window is a click like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The window surface is the window system's own image (X11's shared memory), not a GL
    // texture that SDL would otherwise put behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL's own handlers queue a quit event behind every event already waiting (or lose it
    // when the queue is full): ours end the loop at its next turn.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
#ifdef __linux__
    // The input method Xlib opens for SDL would first read the locale's whole compose
    // table (thousands of lines, about 15 ms); the game reads keys, never composed text.
    // A table the player names is kept.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
#endif
    if (!SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, windowSystemDrivers().c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        sdlPlatform().m_setUpFailure =
            "swapgrid: cannot open a display: " + missingDisplayCause() + " (" + SDL_GetError() + ")";
        return false;
    }
    sdlPlatform().m_gridOrigin = SDL_GetPerformanceCounter();
    return true;
}

void platformExplainSetUpFailure()
{
    printf("%s\n", sdlPlatform().m_setUpFailure.c_str());
}

int platformRun(Application& a_app)
{
    SdlPlatform& platform = sdlPlatform();
    dispatchAppDidFinishLaunching(&a_app);
    // Without its window the program must not sit in a loop.
    if (platform.m_views.empty() && !platform.m_failed)
    {
        printf("swapgrid: no window was opened\n");
        platform.m_failed = true;
    }
    const bool ended = !platform.m_failed && runEventLoop();
    // Stops the audio thread before anything it points at can go away; the windows stay
    // until the process ends. The audio subsystem itself is left to the process's end:
    // quitting it waits for SDL's device watch (about 100 ms with ALSA).
    if (platform.m_audioDevice != 0)
        SDL_CloseAudioDevice(platform.m_audioDevice);
    return ended ? 0 : 1;
}

void platformOpenWindow(Window& a_window, int a_width, int a_height)
{
    SdlPlatform& platform = sdlPlatform();
    SDL_Window* window = createWindow(a_width, a_height);
    // No SDL_RENDERER_PRESENTVSYNC: presenting must never wait for the display.
    SDL_Renderer* renderer =
        window && mayHaveGpu() ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer && rastersOnCpu(renderer))
    {
        // A fresh window: the GL renderer has made this one a GL window.
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        renderer = nullptr;
        window = createWindow(a_width, a_height);
    }
    // Without a GPU the window's own surface; SDL's software renderer only where a driver
    // has no surface to give.
    if (window && !renderer && !SDL_GetWindowSurface(window))
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!window || (!renderer && !SDL_GetWindowSurface(window)))
    {
        printf("swapgrid: cannot open a window: %s\n", SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        platform.m_failed = true;
        return;
    }

    std::unique_ptr<SdlView> view = std::make_unique<SdlView>();
    view->m_owner = &a_window;
    view->m_window = window;
    view->m_renderer = renderer;
    SDL_SetWindowData(window, kViewKey, view.get());
    a_window.m_nativeWindow = window;
    a_window.m_nativeView = view.get();
    platform.m_views.push_back(std::move(view));
    SDL_RaiseWindow(window);
    dispatchWindowOnDensity(&a_window, windowDensity(window));
}

void platformStartFrameTimer(Window& a_window)
{
    SdlView* view = viewOf(a_window);
    if (!view)
        return;
    // The loop itself keeps the grid: no timer thread, and no event to queue. The grid
    // starts where the display cycle's does, so every fifth tick falls on a slot's start
    // and one wake-up serves both (100 a second instead of 110); the first tick comes
    // 0.02 s after the start or up to 0.02 s later.
    const Uint64 first = SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency() / kTickRate;
    view->m_timerRunning = true;
    view->m_timerOrigin = sdlPlatform().m_gridOrigin;
    view->m_nextTick = slotAt(view->m_timerOrigin, kTickRate, first);
    if (slotStart(view->m_timerOrigin, kTickRate, view->m_nextTick) < first)
        ++view->m_nextTick;
}

void platformMarkNeedsDisplay(Window& a_window)
{
    SdlView* view = viewOf(a_window);
    if (view)
        view->m_needsDisplay = true;
}

void platformPresent(Window& a_window)
{
    SdlView* view = viewOf(a_window);
    if (!view)
        return;
    // The framework lays the buffer out (zoom, density, full screen); a new layout shows whole.
    const ViewGeometry& geometry = a_window.m_geometry;
    Presentation& presentation = view->m_presentation;
    const bool fill = geometry.m_fullScreen && geometry.m_fill;
    if (presentation.m_scale != geometry.m_scale || presentation.m_originX != geometry.m_originX ||
        presentation.m_originY != geometry.m_originY || presentation.m_surround != geometry.m_surround ||
        presentation.m_fill != fill || presentation.m_shownWidth != geometry.m_shownWidth ||
        presentation.m_shownHeight != geometry.m_shownHeight)
    {
        presentation = Presentation{geometry.m_scale,    geometry.m_originX,     geometry.m_originY,
                                    geometry.m_surround, fill,                   geometry.m_shownWidth,
                                    geometry.m_shownHeight};
        view->m_pendingWhole = true;
    }
    addPending(*view, a_window);
    // At most one present per display slot: a frame drawn in a slot already presented
    // waits for the next one, and the loop presents it then. A late tick's frame waits for
    // the draw that follows it in this turn, as it would have waited on time.
    const int64_t slot = displaySlotAt(SDL_GetPerformanceCounter());
    if (slot > view->m_presentedSlot && !view->m_presentWithDraw)
        presentNow(*view, slot);
}

void platformSetWindowSize(Window& a_window, int a_width, int a_height)
{
    SdlView* view = viewOf(a_window);
    if (!view)
        return;
    view->m_sizeWanted = true;
    view->m_wantedWidth = a_width;
    view->m_wantedHeight = a_height;
}


bool platformScreenSize(Window& a_window, int& a_width, int& a_height)
{
    SdlView* view = viewOf(a_window);
    SDL_Rect usable;
    const int display = view ? SDL_GetWindowDisplayIndex(view->m_window) : -1;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return false;
    // The window's frame takes its share of the screen too.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(view->m_window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    a_width = usable.w - left - right;
    a_height = usable.h - top - bottom;
    return true;
}

bool platformSetFullScreen(Window& a_window, bool a_on)
{
    SdlView* view = viewOf(a_window);
    if (!view)
        return false;
    view->m_fullScreenWanted = true;
    view->m_wantedFullScreen = a_on;
    return true;
}

bool platformOpenAudio(int a_rate, int a_frames, AudioPull a_pull, void* a_user, const char*& a_reason)
{
    // Kept for the reason SDL gives, which a_reason points at.
    static std::string s_reason;
    if (!mayHaveSoundOutput())
    {
        a_reason = "no sound device and no sound server";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        s_reason = SDL_GetError();
        a_reason = s_reason.c_str();
        return false;
    }
    struct Pull
    {
        AudioPull m_pull;
        void* m_user;
    };
    static Pull s_pull;
    s_pull = Pull{a_pull, a_user};
    SDL_AudioSpec wanted{};
    wanted.freq = a_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = Uint16(a_frames);
    wanted.callback = [](void* a_pullData, Uint8* a_stream, int a_bytes) {
        const Pull& pull = *static_cast<Pull*>(a_pullData);
        pull.m_pull(pull.m_user, reinterpret_cast<short*>(a_stream), a_bytes / 4);
    };
    wanted.userdata = &s_pull;
    // SDL converts when the device wants another format: the mixer always sees this one.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0)
    {
        // The subsystem stays: quitting it here would hold the game up for as long as
        // SDL's device watch takes to stop (about 100 ms with ALSA).
        s_reason = SDL_GetError();
        a_reason = s_reason.c_str();
        return false;
    }
    sdlPlatform().m_audioDevice = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void platformRecordSaved()
{
    // Files written are kept: nothing to do.
}

void platformStartUpProgress(int, int)
{
    // The start-up runs before the event loop: nothing to show or to let run.
}

bool sdlPresentThroughRenderer(Window& a_window)
{
    SdlView* view = viewOf(a_window);
    if (!view)
        return false;
    if (view->m_renderer)
        return true;
    // SDL makes the window anew for the renderer: its surface is gone.
    view->m_renderer = SDL_CreateRenderer(view->m_window, -1, SDL_RENDERER_ACCELERATED);
    view->m_surface = nullptr;
    view->m_pendingWhole = true;
    return view->m_renderer != nullptr;
}

void sdlPresentImmediately(Window& a_window)
{
    SdlView* view = viewOf(a_window);
    if (!view)
        return;
    addPending(*view, a_window);
    a_window.m_changed = PixelRect();
    a_window.m_changedBoxes.clear();
    a_window.m_changedBoxesOverflow = false;
    presentNow(*view, displaySlotAt(SDL_GetPerformanceCounter()));
}

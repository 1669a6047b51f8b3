// A small program that exercises the SDL binding for run_sdl_tests.py: a 480 x 650
// CanvasWindow showing a fixed picture, which reports what the framework delivers on
// standard output, one flushed line each:
//   "renderer <name>", "display rate <hz>"    once the window is open ("renderer none"
//                                             when the window's own surface shows it)
//   "ready"                                   once a frame has been presented
//   "mouse <x> <y> <buttons>"                 every onMouseEvent
//   "key <key> <modifiers>"                   every onKeyEvent
//   "resize <width> <height>"                 every resize event
//   "dumped <width> <height>"                 when the back buffer has been written (--dump)
//   "frames timer=<n> draw=<n> display=<n> presents=<n>"
//                                             every second: onTimerEvent calls, onDraw
//                                             calls, those onDraws from draw events, and
//                                             the presents the binding made to SDL
//   "run returned <status>"                   when run() has returned (also the exit status)
// Options:
//   --dump <path>  write the back buffer's bytes to <path> after the first frame is drawn,
//                  and again after the first frame of each new size
//   --ticks <n>    ask SDL to quit after n timer ticks (for runs without a window system)
//   --no-refresh   do not ask for a redraw in every onDraw (frames then come from the timer only)
//   --display-rate <hz>  make SDL report a display of that refresh rate
//   --unchanged    report changes to the binding: the whole buffer at the first frame and
//                  after each resize, nothing at any other frame (the picture is the same)
//   --boxes        report changes to the binding as boxes: three small squares of odd sizes
//                  move over the picture for a while, each frame marking where they were
//                  and where they are, then stand still; --dump then writes the buffer once
//                  they stand still instead of after the first frame
//   --renderer     present through SDL's accelerated renderer, which the binding picks
//                  only on a real GPU ("renderer none" where none can be made)
//   --flood-and-term <n>  after n timer ticks fill SDL's event queue until it refuses more
//                  ("flooded <count>"), then send the process SIGTERM
#include "sdl_present.h"
#include "windowing.h"

#include <SDL.h>
#include <dlfcn.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Presents the binding made: the probe defines SDL's present calls itself, so that the
// binding linked into it calls these, which count and pass on to SDL's own.
namespace
{
int presentCount = 0;

template <typename Function>
Function sdlsOwn(const char* a_name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, a_name));
}
}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* a_window)
{
    static const auto s_own = sdlsOwn<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    ++presentCount;
    return s_own(a_window);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* a_window, const SDL_Rect* a_rects, int a_count)
{
    static const auto s_own = sdlsOwn<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    ++presentCount;
    return s_own(a_window, a_rects, a_count);
}

// On X11 the binding shows boxes with Xlib's calls, which it takes through SDL_LoadFunction:
// each flush of those is a present.
namespace
{
using XFlushCall = int (*)(void*);
XFlushCall xlibsFlush = nullptr;

int countedFlush(void* a_display)
{
    ++presentCount;
    return xlibsFlush(a_display);
}
}  // namespace

extern "C" void* SDL_LoadFunction(void* a_library, const char* a_name)
{
    static const auto s_own = sdlsOwn<void* (*)(void*, const char*)>("SDL_LoadFunction");
    void* function = s_own(a_library, a_name);
    if (!function || strcmp(a_name, "XFlush") != 0)
        return function;
    xlibsFlush = reinterpret_cast<XFlushCall>(function);
    return reinterpret_cast<void*>(&countedFlush);
}

// With --display-rate the display claims that refresh rate, as a 75 or 144 Hz screen would.
int claimedRate = 0;

int claimRate(int a_result, SDL_DisplayMode* a_mode)
{
    if (a_result == 0 && claimedRate > 0)
        a_mode->refresh_rate = claimedRate;
    return a_result;
}

extern "C" int SDL_GetCurrentDisplayMode(int a_display, SDL_DisplayMode* a_mode)
{
    static const auto s_own = sdlsOwn<int (*)(int, SDL_DisplayMode*)>("SDL_GetCurrentDisplayMode");
    return claimRate(s_own(a_display, a_mode), a_mode);
}

extern "C" int SDL_GetDesktopDisplayMode(int a_display, SDL_DisplayMode* a_mode)
{
    static const auto s_own = sdlsOwn<int (*)(int, SDL_DisplayMode*)>("SDL_GetDesktopDisplayMode");
    return claimRate(s_own(a_display, a_mode), a_mode);
}

extern "C" int SDL_GetWindowDisplayMode(SDL_Window* a_window, SDL_DisplayMode* a_mode)
{
    static const auto s_own = sdlsOwn<int (*)(SDL_Window*, SDL_DisplayMode*)>("SDL_GetWindowDisplayMode");
    return claimRate(s_own(a_window, a_mode), a_mode);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* a_renderer)
{
    static const auto s_own = sdlsOwn<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    ++presentCount;
    s_own(a_renderer);
}

namespace
{

struct ProbeOptions
{
    std::string m_dumpPath;
    int m_quitAfterTicks = 0;
    int m_floodAfterTicks = 0;
    bool m_refresh = true;
    bool m_reportChanges = false;
    bool m_boxes = false;
    bool m_renderer = false;
};

[[gnu::format(printf, 1, 2)]] void say(const char* a_format, ...)
{
    va_list arguments;
    va_start(arguments, a_format);
    vprintf(a_format, arguments);
    va_end(arguments);
    printf("\n");
    fflush(stdout);
}

// A backdrop of a_width x a_height with a different value in every channel of every
// pixel near the corners, so a flip, a shift or swapped channels show; the alpha byte
// varies too, and must not show.
void makeBackdrop(Image& a_image, int a_width, int a_height)
{
    a_image.m_width = static_cast<uint32_t>(a_width);
    a_image.m_height = static_cast<uint32_t>(a_height);
    a_image.m_pixels.assign(a_image.m_width * a_image.m_height, 0);
    for (uint32_t y = 0; y < a_image.m_height; ++y)
        for (uint32_t x = 0; x < a_image.m_width; ++x)
        {
            const uint32_t red = x * 255 / a_image.m_width;
            const uint32_t green = y * 255 / a_image.m_height;
            const uint32_t blue = ((x / 16 + y / 16) & 1) ? 0xc0 : (x ^ y) & 0x3f;
            const uint32_t alpha = (x * 7 + y * 13) & 0xff;
            a_image.m_pixels[y * a_image.m_width + x] = alpha << 24 | blue << 16 | green << 8 | red;
        }
}

class ProbeWindow : public CanvasWindow
{
public:
    explicit ProbeWindow(const ProbeOptions& a_options) : m_options(a_options)
    {
        m_tracksChanges = a_options.m_reportChanges || a_options.m_boxes;
        // A 40 x 30 sprite of half-transparent and opaque stripes, placed on the canvas.
        m_spriteImage.m_width = 40;
        m_spriteImage.m_height = 30;
        m_spriteImage.m_pixels.resize(40 * 30);
        for (uint32_t i = 0; i < m_spriteImage.m_pixels.size(); ++i)
            m_spriteImage.m_pixels[i] = (i / 40) % 4 < 2 ? 0xff2080f0u : 0x80f02020u;
        m_sprite.m_image = &m_spriteImage;
        m_sprite.m_width = 40;
        m_sprite.m_height = 30;
        canvasAddSprite(m_canvas, 200, 300, m_sprite);
        canvasAddSprite(m_canvas, 460, 640, m_sprite);  // clipped at the corner
    }

    void open()
    {
        makeBackdrop(m_backdrop, 480, 650);
        create(480, 650);
        if (m_options.m_renderer && !sdlPresentThroughRenderer(*this))
        {
            say("renderer none");
            return;
        }

        SDL_Renderer* renderer = SDL_GetRenderer(static_cast<SDL_Window*>(m_nativeWindow));
        SDL_RendererInfo info;
        if (renderer && SDL_GetRendererInfo(renderer, &info) == 0)
            say("renderer %s", info.name);
        else
            say("renderer none");
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(m_nativeWindow));
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0)
            say("display rate %d", mode.refresh_rate);
        m_secondStart = std::chrono::steady_clock::now();
    }

    void onDraw(int a_x1, int a_y1, int a_x2, int a_y2) override
    {
        ++m_draws;
        if (m_drawFromTimer)
            m_drawFromTimer = false;
        else
            ++m_displayDraws;
        if (m_backBuffer.m_pixels.size() == m_backdrop.m_pixels.size())
            m_backBuffer.m_pixels = m_backdrop.m_pixels;
        CanvasWindow::onDraw(0, 0, a_x2 - a_x1, a_y2 - a_y1);
        if (!m_drawn)
            markChanged({0, 0, getWidth(), getHeight()});
        m_drawn = true;
        if (m_options.m_boxes)
            drawMovers();
        const bool still = !m_options.m_boxes || m_moverFrame > c_moverFrames;
        if (!m_dumped && still && !m_options.m_dumpPath.empty())
            dump();
        if (m_options.m_refresh)
        {
            // Two requests before the next refresh must still be one draw event.
            refresh();
            refresh();
        }
    }

    void onResize(int a_width, int a_height) override
    {
        say("resize %d %d", a_width, a_height);
        Window::onResize(a_width, a_height);
        makeBackdrop(m_backdrop, getWidth(), getHeight());
        m_dumped = false;
        m_drawn = false;
    }

    void onMouseEvent(int a_x, int a_y, int a_buttons) override { say("mouse %d %d %d", a_x, a_y, a_buttons); }
    void onKeyEvent(int a_key, int a_modifiers) override { say("key %d %d", a_key, a_modifiers); }

    void onTimerEvent() override
    {
        m_drawFromTimer = true;
        ++m_ticks;
        ++m_totalTicks;
        // The previous tick's onDraw has been flushed by now.
        if (m_totalTicks == 2)
            say("ready");
        const auto now = std::chrono::steady_clock::now();
        if (now - m_secondStart >= std::chrono::seconds(1))
        {
            say("frames timer=%d draw=%d display=%d presents=%d", m_ticks, m_draws, m_displayDraws, presentCount);
            presentCount = 0;
            m_secondStart += std::chrono::seconds(1);
            m_ticks = 0;
            m_draws = 0;
            m_displayDraws = 0;
        }
        if (m_options.m_floodAfterTicks > 0 && m_totalTicks == m_options.m_floodAfterTicks)
        {
            // Events of no interest to the binding, as many as the queue takes.
            SDL_Event event;
            SDL_zero(event);
            event.type = SDL_USEREVENT;
            int count = 0;
            while (SDL_PushEvent(&event) == 1)
                ++count;
            say("flooded %d", count);
            std::raise(SIGTERM);
        }
        if (m_options.m_quitAfterTicks > 0 && m_totalTicks == m_options.m_quitAfterTicks)
        {
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }

private:
    // The squares of --boxes: where each starts, its step per frame and its size; widths
    // below and above the eight pixels a vector takes, none a multiple of it.
    struct Mover
    {
        int x, y, stepX, stepY, width, height;
    };
    static constexpr Mover c_movers[] = {
        {10, 40, 3, 2, 13, 9}, {300, 500, -2, -3, 5, 7}, {120, 90, 2, 4, 37, 11},
    };
    static constexpr int c_moverFrames = 60;

    // The squares of the current frame, drawn over the picture in colours of their own,
    // and marked where they were last frame and where they are now.
    void drawMovers()
    {
        const int frame = std::min(m_moverFrame, c_moverFrames);
        const auto place = [](const Mover& a_mover, int a_frame) {
            return PixelRect{a_mover.x + a_mover.stepX * a_frame, a_mover.y + a_mover.stepY * a_frame, a_mover.width,
                             a_mover.height};
        };
        for (size_t i = 0; i < sizeof(c_movers) / sizeof(c_movers[0]); ++i)
        {
            const PixelRect now = place(c_movers[i], frame);
            if (now.x + now.width > getWidth() || now.y + now.height > getHeight())
                continue;  // a window made smaller
            const uint32_t red = uint32_t(frame * 7 + int(i) * 80) & 0xff;
            const uint32_t colour = 0x40000000u | (255 - red) << 16 | uint32_t(frame * 3) << 8 | red;
            for (int y = now.y; y < now.y + now.height; ++y)
                std::fill_n(m_backBuffer.m_pixels.begin() + y * getWidth() + now.x, now.width, colour);
            if (m_moverFrame > 0 && m_moverFrame <= c_moverFrames)
            {
                markChanged(place(c_movers[i], frame - 1));
                markChanged(now);
            }
        }
        ++m_moverFrame;
    }

    void dump()
    {
        m_dumped = true;
        FILE* file = fopen(m_options.m_dumpPath.c_str(), "wb");
        const size_t count = m_backBuffer.m_pixels.size();
        const bool written = file && fwrite(m_backBuffer.m_pixels.data(), 4, count, file) == count;
        if (file && fclose(file) == 0 && written)
            say("dumped %d %d", getWidth(), getHeight());
        else
            say("cannot write %s", m_options.m_dumpPath.c_str());
    }

    ProbeOptions m_options;
    Image m_spriteImage;
    Sprite m_sprite;
    Image m_backdrop;
    bool m_dumped = false;
    bool m_drawn = false;
    bool m_drawFromTimer = false;
    int m_moverFrame = 0;
    int m_totalTicks = 0;
    int m_ticks = 0;
    int m_draws = 0;
    int m_displayDraws = 0;
    std::chrono::steady_clock::time_point m_secondStart;
};

class ProbeApp : public Application
{
public:
    explicit ProbeApp(const ProbeOptions& a_options) : m_window(a_options) {}
    void onStart() override { m_window.open(); }

    ProbeWindow m_window;
};

bool parseOptions(int a_argc, char** a_argv, ProbeOptions& a_options)
{
    for (int i = 1; i < a_argc; ++i)
    {
        if (strcmp(a_argv[i], "--dump") == 0 && i + 1 < a_argc)
            a_options.m_dumpPath = a_argv[++i];
        else if (strcmp(a_argv[i], "--ticks") == 0 && i + 1 < a_argc)
            a_options.m_quitAfterTicks = atoi(a_argv[++i]);
        else if (strcmp(a_argv[i], "--flood-and-term") == 0 && i + 1 < a_argc)
            a_options.m_floodAfterTicks = atoi(a_argv[++i]);
        else if (strcmp(a_argv[i], "--no-refresh") == 0)
            a_options.m_refresh = false;
        else if (strcmp(a_argv[i], "--display-rate") == 0 && i + 1 < a_argc)
            claimedRate = atoi(a_argv[++i]);
        else if (strcmp(a_argv[i], "--unchanged") == 0)
            a_options.m_reportChanges = true;
        else if (strcmp(a_argv[i], "--boxes") == 0)
            a_options.m_boxes = true;
        else if (strcmp(a_argv[i], "--renderer") == 0)
            a_options.m_renderer = true;
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int a_argc, char** a_argv)
{
    ProbeOptions options;
    if (!parseOptions(a_argc, a_argv, options))
    {
        printf("usage: sdl_window_probe [--dump <path>] [--ticks <n>] [--no-refresh] [--display-rate <hz>] [--unchanged] [--boxes] [--renderer] [--flood-and-term <n>]\n");
        return 2;
    }
    ProbeApp app(options);
    const int status = app.run();
    printf("run returned %d\n", status);
    return status;
}

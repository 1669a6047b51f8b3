// The platform operations on SDL2, the binding Linux players run. Each Window gets one
// resizable SDL window titled "swapgrid" with a renderer (accelerated when SDL has one,
// else SDL's software renderer) and a streaming RGBA32 texture that the back buffer is
// copied into and drawn from 1:1. Frames come from a 20 ms SDL timer and from a display
// cycle: draw requests wait for the next refresh of the window's display and are
// delivered as one draw event. Presentation never waits for vertical sync.
// Runs wherever SDL's video runs; SDL_VIDEODRIVER=dummy runs it without a display.
// Limits: pointer positions are SDL's window coordinates taken as back-buffer pixels (no
// high-DPI scaling); the refresh grid is our own clock at the display's nominal rate,
// not the display's actual vertical blank.
#include "platform/platform.h"
#include "windowing.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The SDL objects behind one Window, and its share of the event loop's state: what the
// content view is to the AppKit binding.
struct SdlView
{
    Window* m_owner = nullptr;  // back-reference for the dispatches
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    // The size the texture was made (or last failed to be made) for.
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    // The frame timer's grid in SDL milliseconds: its start and the slot last fired.
    // Touched only by the timer thread once the timer runs.
    Uint64 m_timerStart = 0;
    Uint64 m_timerSlot = 0;
    // True while a tick is queued: the timer thread sets it, the loop clears it on taking
    // the tick, so a stalled loop finds at most one tick waiting.
    std::atomic<bool> m_tickPending{false};
    bool m_needsDisplay = false;
    // The display cycle in performance-counter ticks: one refresh period, the start of
    // the refresh grid, and when the requested draw is due (0: none scheduled).
    Uint64 m_refreshPeriod = 0;
    Uint64 m_refreshOrigin = 0;
    Uint64 m_drawDue = 0;
    // Buttons held, in the framework's bit order, tracked from the button events.
    unsigned long m_buttons = 0;
};

struct SdlPlatform
{
    std::vector<std::unique_ptr<SdlView>> m_views;
    Uint32 m_tickEvent = 0;  // the user event type of frame ticks
    bool m_failed = false;   // a window, its renderer or its timer could not be made
    std::string m_setUpFailure;  // why set-up failed, said when the program would run
};

SdlPlatform& sdlPlatform()
{
    static SdlPlatform s_platform;
    return s_platform;
}

const char* const kViewKey = "swapgrid.view";

SdlView* viewOf(Window& a_window)
{
    return static_cast<SdlView*>(a_window.m_nativeView);
}

SdlView* viewOfWindowId(Uint32 a_windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(a_windowId);
    return window ? static_cast<SdlView*>(SDL_GetWindowData(window, kViewKey)) : nullptr;
}

void readRefreshPeriod(SdlView& a_view)
{
    int rate = 60;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(a_view.m_window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    a_view.m_refreshPeriod = SDL_GetPerformanceFrequency() / static_cast<Uint64>(rate);
}

// The first point of the view's refresh grid after a_now.
Uint64 nextRefresh(const SdlView& a_view, Uint64 a_now)
{
    const Uint64 elapsed = a_now - a_view.m_refreshOrigin;
    return a_view.m_refreshOrigin + (elapsed / a_view.m_refreshPeriod + 1) * a_view.m_refreshPeriod;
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

const Uint64 kFramePeriodMs = 20;

Uint32 onFrameTimer(Uint32, void* a_view)
{
    // Runs on SDL's timer thread: touches nothing but the flag, the queue and the grid.
    SdlView* view = static_cast<SdlView*>(a_view);
    if (!view->m_tickPending.exchange(true))
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = sdlPlatform().m_tickEvent;
        event.user.data1 = view;
        if (SDL_PushEvent(&event) != 1)
            view->m_tickPending.store(false);
    }
    // SDL counts the next interval from when this call ran, which slips a millisecond
    // now and then; aiming at a fixed grid keeps 50 ticks a second. After a stall the
    // missed slots are skipped, not caught up in a burst.
    const Uint64 now = SDL_GetTicks64();
    ++view->m_timerSlot;
    Uint64 next = view->m_timerStart + (view->m_timerSlot + 1) * kFramePeriodMs;
    if (next <= now)
    {
        view->m_timerSlot = (now - view->m_timerStart) / kFramePeriodMs;
        next = view->m_timerStart + (view->m_timerSlot + 1) * kFramePeriodMs;
    }
    return static_cast<Uint32>(next - now);
}

bool ensureTexture(SdlView& a_view, int a_width, int a_height)
{
    if (a_view.m_textureWidth == a_width && a_view.m_textureHeight == a_height)
        return a_view.m_texture != nullptr;
    if (a_view.m_texture)
        SDL_DestroyTexture(a_view.m_texture);
    a_view.m_textureWidth = a_width;
    a_view.m_textureHeight = a_height;
    a_view.m_texture = SDL_CreateTexture(a_view.m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                         a_width, a_height);
    if (!a_view.m_texture)
    {
        // Said once per size: presentation is retried on every frame.
        printf("swapgrid: cannot make a %dx%d texture: %s\n", a_width, a_height, SDL_GetError());
        return false;
    }
    // The alpha byte of the back buffer is not transparency: copy, never blend.
    SDL_SetTextureBlendMode(a_view.m_texture, SDL_BLENDMODE_NONE);
    return true;
}

// Delivers the draws whose refresh has come and schedules newly requested ones; returns
// the earliest refresh still awaited, or 0 when no draw is requested.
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
        if (view.m_drawDue == 0)
            view.m_drawDue = nextRefresh(view, a_now);
        if (view.m_drawDue <= a_now)
        {
            view.m_needsDisplay = false;
            view.m_drawDue = 0;
            Window& owner = *view.m_owner;
            dispatchWindowOnDraw(&owner, 0.0, 0.0, owner.getWidth(), owner.getHeight());
            // A request made while drawing waits for the following refresh.
            if (view.m_needsDisplay)
                view.m_drawDue = nextRefresh(view, SDL_GetPerformanceCounter());
        }
        if (view.m_needsDisplay && (earliest == 0 || view.m_drawDue < earliest))
            earliest = view.m_drawDue;
    }
    return earliest;
}

void deliverPointer(SdlView& a_view, int a_x, int a_y)
{
    // The dispatch expects a bottom-left origin and flips with the back buffer's height;
    // flipping with that same height here hands it SDL's top-left y unchanged, which is
    // where the buffer's rows are shown.
    Window& owner = *a_view.m_owner;
    dispatchWindowOnMouseEvent(&owner, a_x, owner.getHeight() - a_y, a_view.m_buttons);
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
        view->m_needsDisplay = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        // The renderer's output is in pixels; the event's size is in window units.
        int width = 0;
        int height = 0;
        if (SDL_GetRendererOutputSize(view->m_renderer, &width, &height) != 0)
        {
            width = a_event.data1;
            height = a_event.data2;
        }
        dispatchWindowOnResize(view->m_owner, width, height);
        // The resize presents nothing itself; show the new size at the next refresh.
        view->m_needsDisplay = true;
        break;
    }
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        readRefreshPeriod(*view);
        break;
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
        SdlView* view = viewOfWindowId(a_event.motion.windowID);
        if (view && (view->m_buttons & 1ul))
            deliverPointer(*view, a_event.motion.x, a_event.motion.y);
        return;
    }
    default:
        if (a_event.type == sdlPlatform().m_tickEvent)
        {
            SdlView* view = static_cast<SdlView*>(a_event.user.data1);
            view->m_tickPending.store(false);
            dispatchWindowOnTimerEvent(view->m_owner);
        }
        return;
    }
}

// Runs until the quit request that closing the (last) window makes; false when waiting
// for events fails.
bool runEventLoop()
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    for (;;)
    {
        const Uint64 now = SDL_GetPerformanceCounter();
        const Uint64 due = runDisplayCycle(now);
        SDL_Event event;
        if (due == 0)
        {
            if (!SDL_WaitEvent(&event))
            {
                printf("swapgrid: cannot wait for events: %s\n", SDL_GetError());
                return false;
            }
        }
        else
        {
            const Uint64 current = SDL_GetPerformanceCounter();
            const Uint64 wait = due > current ? due - current : 0;
            // Rounded up, so the wait never ends just before the refresh it waits for.
            const int milliseconds = static_cast<int>((wait * 1000 + frequency - 1) / frequency);
            if (!SDL_WaitEventTimeout(&event, milliseconds))
                continue;
        }
        if (event.type == SDL_QUIT)
            return true;
        handleEvent(event);
    }
}

SDL_Window* createWindow(int a_width, int a_height)
{
    return SDL_CreateWindow("swapgrid", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, a_width, a_height,
                            SDL_WINDOW_RESIZABLE);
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
    // The software renderer is used only where GL would rasterise on the CPU anyway: let
    // it write to the window directly rather than through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, windowSystemDrivers().c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
    {
        sdlPlatform().m_setUpFailure =
            "swapgrid: cannot open a display: " + missingDisplayCause() + " (" + SDL_GetError() + ")";
        return false;
    }
    const Uint32 tickEvent = SDL_RegisterEvents(1);
    if (tickEvent == static_cast<Uint32>(-1))
    {
        sdlPlatform().m_setUpFailure = std::string("swapgrid: cannot register the frame event: ") + SDL_GetError();
        return false;
    }
    sdlPlatform().m_tickEvent = tickEvent;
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
    // Without its window (or its timer) the program must not sit in a loop.
    if (platform.m_views.empty() && !platform.m_failed)
    {
        printf("swapgrid: no window was opened\n");
        platform.m_failed = true;
    }
    const bool ended = !platform.m_failed && runEventLoop();
    // Stops the timer and audio threads before anything they point at can go away; the
    // windows stay until the process ends.
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return ended ? 0 : 1;
}

void platformOpenWindow(Window& a_window, int a_width, int a_height)
{
    SdlPlatform& platform = sdlPlatform();
    SDL_Window* window = createWindow(a_width, a_height);
    // No SDL_RENDERER_PRESENTVSYNC: presenting must never wait for the display.
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer && rastersOnCpu(renderer))
    {
        // A fresh window: the GL renderer has made this one a GL window.
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        renderer = nullptr;
        window = createWindow(a_width, a_height);
    }
    if (window && !renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!window || !renderer)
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
    readRefreshPeriod(*view);
    view->m_refreshOrigin = SDL_GetPerformanceCounter();
    SDL_SetWindowData(window, kViewKey, view.get());
    a_window.m_nativeWindow = window;
    a_window.m_nativeView = view.get();
    platform.m_views.push_back(std::move(view));
    SDL_RaiseWindow(window);
}

void platformStartFrameTimer(Window& a_window)
{
    SdlView* view = viewOf(a_window);
    if (!view)
        return;
    view->m_timerStart = SDL_GetTicks64();
    view->m_timerSlot = 0;
    // The timer is never removed: it runs until the loop ends (platformRun stops SDL's
    // timer thread then).
    if (SDL_AddTimer(kFramePeriodMs, onFrameTimer, view) == 0)
    {
        printf("swapgrid: cannot start the frame timer: %s\n", SDL_GetError());
        sdlPlatform().m_failed = true;
    }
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
    const Image& buffer = a_window.m_backBuffer;
    const int width = a_window.getWidth();
    const int height = a_window.getHeight();
    SDL_SetRenderDrawColor(view->m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(view->m_renderer);
    // A buffer whose words do not cover its stated size is not read past its end.
    const bool whole = buffer.m_pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height);
    if (width > 0 && height > 0 && whole && ensureTexture(*view, width, height))
    {
        SDL_UpdateTexture(view->m_texture, nullptr, buffer.m_pixels.data(), width * 4);
        const SDL_Rect target = {0, 0, width, height};
        SDL_RenderCopy(view->m_renderer, view->m_texture, nullptr, &target);
    }
    SDL_RenderPresent(view->m_renderer);
}

bool platformOpenAudio(int a_rate, int a_frames, AudioPull a_pull, void* a_user, const char*& a_reason)
{
    // Kept for the reason SDL gives, which a_reason points at.
    static std::string s_reason;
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
        s_reason = SDL_GetError();
        a_reason = s_reason.c_str();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

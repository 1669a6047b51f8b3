// The platform operations in a browser page (emscripten). The window is the page's one
// canvas, exactly the back buffer's size and scaled by the page to fit (web.js); frames
// come from requestAnimationFrame, which the binding turns into the desktop's two clocks:
// a frame timer on a fixed 20 ms grid and draw requests delivered on a fixed 60 Hz grid of
// its own, whatever the display's rate. The player's record lives in IndexedDB: its folder
// is read before the game starts and written back after every save.
// Sound goes out through a Web Audio worklet, fed on the page's thread at the end of each
// animation frame from the game's mixer; it starts with the player's first press or key,
// as browsers allow. When the page is hidden or closed the game keeps its record as at
// the desktop's exit (web_end.cpp, called by web.js).
// The start-up's steps return to the browser between them (Asyncify), so the page stays
// responsive and its loading bar follows them.
// Limits: one window; the page cannot wait in a loop, so platformRun hands the loop to the
// browser and never returns (the program's stack stays as it is, main's objects live on);
// nothing runs while the page is hidden (the browser stops animation frames).
#include "platform.h"
#include "clock.h"
#include "windowing.h"

#include "paths.h"
#include "state.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

struct WebView
{
    Window* m_owner = nullptr;  // back-reference for the dispatches; null until opened
    // The frame timer's grid in milliseconds of emscripten_get_now: its start and the last
    // slot delivered; not running until started.
    bool m_timerRunning = false;
    double m_timerStart = 0.0;
    long long m_timerSlot = 0;
    // The display cycle: the grid's start and the last slot a draw was delivered in.
    bool m_needsDisplay = false;
    double m_displayStart = 0.0;
    long long m_displaySlot = 0;
    // Set by platformPresent, honoured once at the end of the animation frame: the page
    // shows only what a frame leaves, so two presentations in one frame cost one. The
    // part to present, gathered from the windows' changes (the whole buffer when the
    // window does not report them).
    bool m_presentPending = false;
    PixelRect m_pendingRect;
    // What the canvas shows: the back buffer with its fourth byte made opaque, and its
    // row length.
    std::vector<uint32_t> m_shown;
    int m_shownWidth = 0;
    unsigned long m_buttons = 0;  // held, in the framework's bit order (the page's own)
};

WebView& webView()
{
    static WebView s_view;
    return s_view;
}

const double kTimerPeriodMs = 1000.0 / c_timerTicksPerSecond;
const double kDisplayPeriodMs = 1000.0 / c_displayDrawsPerSecond;
// After a longer gap (a busy or hidden page) the missed ticks are dropped, not caught up.
const long long kMostTicksPerFrame = 3;
// How long the start-up holds the page at most before it lets the browser run, plus the
// step then running (the longest, the rule database's first reading, takes about 100 ms
// on a processor 4 times slower than a desktop's).
const double kStartUpSliceMs = 50.0;

EM_JS(int, webHasCanvas, (), { return Module['canvas'] ? 1 : 0; });
EM_JS(void, webOpen, (int a_width, int a_height), { swapgridPage.open(a_width, a_height); });
EM_JS(void, webKeepRecord, (), { swapgridPage.keepRecord(); });
EM_JS(void, webStartUpProgress, (int a_done, int a_count), { swapgridLoading.startUp(a_done, a_count); });
// Returns once the browser has had its turn (rendering, input): at the front of the queue
// where the browser can put it there (scheduler.yield), else after the tasks already
// waiting. An Asyncify import (web.cmake). Main goes on inside the runtime's guard for
// callbacks, which takes main's hand-over to the browser's loop (platformRun) for the
// normal end it is rather than for an error.
EM_JS(void, webYield, (), {
    Asyncify.handleSleep(function(wakeUp) {
        var resume = function() { callUserCallback(wakeUp); };
        if (typeof scheduler !== 'undefined' && scheduler.yield)
            scheduler.yield().then(resume);
        else
            setTimeout(resume, 0);
    });
});
// 0 when the sound output can run, else 1 (no Web Audio worklets).
EM_JS(int, webOpenAudio, (int a_rate, int a_frames, short* a_samples),
      { return swapgridPage.openAudio(a_rate, a_frames, a_samples); });
EM_JS(void, webPumpAudio, (), { swapgridPage.pumpAudio(); });
EM_JS(void, webShow, (const void* a_pixels, int a_width, int a_height, int a_firstRow, int a_rows),
      { swapgridPage.show(a_pixels, a_width, a_height, a_firstRow, a_rows); });

PixelRect clipToBuffer(const PixelRect& a_rect, int a_width, int a_height)
{
    const int x1 = a_rect.x < 0 ? 0 : a_rect.x;
    const int y1 = a_rect.y < 0 ? 0 : a_rect.y;
    const int x2 = a_rect.x + a_rect.width > a_width ? a_width : a_rect.x + a_rect.width;
    const int y2 = a_rect.y + a_rect.height > a_height ? a_height : a_rect.y + a_rect.height;
    if (x2 <= x1 || y2 <= y1)
        return PixelRect();
    return {x1, y1, x2 - x1, y2 - y1};
}

long long slotAt(double a_start, double a_period, double a_now)
{
    return static_cast<long long>(std::floor((a_now - a_start) / a_period));
}

// Copies the back buffer into m_shown with alpha made opaque (the canvas would show it as
// transparency) and hands the page the rows that differ from what the canvas shows. Only
// the part a_rect of the buffer is looked at, unless the canvas has yet to show any.
void show(WebView& a_view, const PixelRect& a_rect)
{
    const Window& owner = *a_view.m_owner;
    const int width = owner.getWidth();
    const int height = owner.getHeight();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A buffer whose words do not cover its stated size is not read past its end.
    if (width <= 0 || height <= 0 || owner.m_backBuffer.m_pixels.size() < count)
        return;
    int firstRow = 0;
    int lastRow = height - 1;
    if (a_view.m_shown.size() != count || a_view.m_shownWidth != width)
    {
        a_view.m_shownWidth = width;
        a_view.m_shown.assign(count, 0);
        for (size_t i = 0; i < count; ++i)
            a_view.m_shown[i] = owner.m_backBuffer.m_pixels[i] | 0xff000000u;
    }
    else
    {
        const PixelRect part = clipToBuffer(a_rect, width, height);
        firstRow = height;
        lastRow = -1;
        const size_t start = static_cast<size_t>(part.y) * static_cast<size_t>(width) + static_cast<size_t>(part.x);
        const uint32_t* source = owner.m_backBuffer.m_pixels.data() + start;
        uint32_t* target = a_view.m_shown.data() + start;
        for (int y = part.y; y < part.y + part.height; ++y, source += width, target += width)
        {
            uint32_t difference = 0;
            for (int x = 0; x < part.width; ++x)
            {
                const uint32_t pixel = source[x] | 0xff000000u;
                difference |= pixel ^ target[x];
                target[x] = pixel;
            }
            if (difference != 0)
            {
                firstRow = y < firstRow ? y : firstRow;
                lastRow = y;
            }
        }
    }
    if (firstRow <= lastRow)
        webShow(a_view.m_shown.data(), width, height, firstRow, lastRow + 1 - firstRow);
}

// One animation frame: at most a few due timer ticks, then the draw requested, if its
// slot of the display grid has come, then the one presentation, then the sound due.
void onAnimationFrame(void*)
{
    WebView& view = webView();
    if (!view.m_owner)
        return;
    const double now = emscripten_get_now();
    if (view.m_timerRunning)
    {
        const long long slot = slotAt(view.m_timerStart, kTimerPeriodMs, now);
        long long due = slot - view.m_timerSlot;
        if (due > kMostTicksPerFrame)
            due = 1;
        view.m_timerSlot = slot;
        for (long long i = 0; i < due; ++i)
        {
            dispatchWindowOnTimerEvent(view.m_owner);
        }
    }
    if (view.m_needsDisplay)
    {
        const long long slot = slotAt(view.m_displayStart, kDisplayPeriodMs, now);
        if (slot > view.m_displaySlot)
        {
            view.m_displaySlot = slot;
            view.m_needsDisplay = false;
            Window& owner = *view.m_owner;
            dispatchWindowOnDraw(&owner, 0.0, 0.0, owner.getWidth(), owner.getHeight());
        }
    }
    if (view.m_presentPending)
    {
        view.m_presentPending = false;
        const PixelRect part = view.m_pendingRect;
        view.m_pendingRect = PixelRect();
        show(view, part);
    }
    webPumpAudio();
}

}  // namespace

// Called by the page (web.js) for the canvas's pointer events, in back-buffer pixels with
// the origin at the top-left. a_moved: the pointer moved; otherwise a button went down or
// up, and a_buttons is the mask after it. Only the primary button's press and release,
// and moves while it is held, reach the game, as on the desktop.
extern "C" EMSCRIPTEN_KEEPALIVE void swapgridPointer(int a_x, int a_y, int a_buttons, int a_moved)
{
    WebView& view = webView();
    if (!view.m_owner)
        return;
    const bool wasHeld = (view.m_buttons & 1ul) != 0;
    view.m_buttons = static_cast<unsigned long>(a_buttons);
    const bool held = (view.m_buttons & 1ul) != 0;
    if (a_moved ? !held : held == wasHeld)
        return;
    // The dispatch flips y with the back buffer's height; flipping here first hands it the
    // page's top-left y unchanged.
    Window& owner = *view.m_owner;
    dispatchWindowOnMouseEvent(&owner, a_x, owner.getHeight() - a_y, view.m_buttons);
}

// Called by the page for a key going down (web.js has translated it): a_named 1 to 9 for
// Enter, Escape, Left, Right, Up, Down, F11, the keypad's plus and minus, else 0 and
// a_character the key's character of the portable set.
extern "C" EMSCRIPTEN_KEEPALIVE void swapgridKey(int a_named, int a_character, int a_shift, int a_control,
                                                 int a_alt, int a_command, int a_repeat)
{
    static const int s_named[] = {KeyEnter, KeyEscape, KeyLeft, KeyRight, KeyUp, KeyDown, KeyF11, KeyPadPlus,
                                  KeyPadMinus};
    WebView& view = webView();
    if (!view.m_owner)
        return;
    const int count = static_cast<int>(sizeof(s_named) / sizeof(s_named[0]));
    if (a_named < 0 || a_named > count)
        return;
    const int key = a_named > 0 ? s_named[a_named - 1] : a_character;
    const int modifiers = (a_shift ? KeyShift : 0) | (a_control ? KeyControl : 0) | (a_alt ? KeyAlt : 0) |
                          (a_command ? KeyCommand : 0) | (a_repeat ? KeyRepeat : 0);
    dispatchWindowOnKeyEvent(view.m_owner, key, modifiers);
}

namespace
{
struct WebAudio
{
    AudioPull m_pull = nullptr;
    void* m_user = nullptr;
    std::vector<short> m_samples;  // one pull's interleaved stereo frames, read by the page
};

WebAudio& webAudio()
{
    static WebAudio s_audio;
    return s_audio;
}
}  // namespace

// Called by the page's sound feed: fills the sample buffer it was given at opening.
extern "C" EMSCRIPTEN_KEEPALIVE void swapgridAudio(int a_frames)
{
    WebAudio& audio = webAudio();
    if (audio.m_pull && a_frames > 0 && static_cast<size_t>(a_frames) * 2 <= audio.m_samples.size())
        audio.m_pull(audio.m_user, audio.m_samples.data(), a_frames);
}

bool platformSetUp()
{
    // The page's process inherits no file mode mask, and emscripten starts with one that
    // masks every permission: files the game creates would be unreadable once reloaded.
    umask(022);
    // The page's loader mounts the IndexedDB folder (web.js); the record is kept there,
    // everything else is read where the build tree has it.
    FileLayout layout = fileLayout();
    layout.m_recordRoot = "/record/";
    setFileLayout(layout);
    placeSaveFile();
    return webHasCanvas() != 0;
}

void platformExplainSetUpFailure()
{
    printf("swapgrid: the page has no canvas to show the game in\n");
}

int platformRun(Application& a_app)
{
    dispatchAppDidFinishLaunching(&a_app);
    if (!webView().m_owner)
    {
        printf("swapgrid: no window was opened\n");
        return 1;
    }
    // Frames now come from the browser. Simulating an endless loop leaves run() and main
    // without returning, so the application and its window stay alive.
    emscripten_set_main_loop_arg(onAnimationFrame, nullptr, 0, 1);
    return 0;
}

void platformOpenWindow(Window& a_window, int a_width, int a_height)
{
    WebView& view = webView();
    if (view.m_owner)
    {
        printf("swapgrid: the page shows one window only\n");
        return;
    }
    view.m_owner = &a_window;
    // Half a period back, so that animation frames at the display's rate fall in the
    // middle of the grid's slots rather than on their edges.
    view.m_displayStart = emscripten_get_now() - kDisplayPeriodMs / 2;
    view.m_displaySlot = 0;
    a_window.m_nativeWindow = &view;
    a_window.m_nativeView = &view;
    webOpen(a_width, a_height);
}

void platformStartFrameTimer(Window& a_window)
{
    WebView& view = webView();
    if (view.m_owner != &a_window)
        return;
    view.m_timerRunning = true;
    view.m_timerStart = emscripten_get_now();
    view.m_timerSlot = 0;
}

void platformMarkNeedsDisplay(Window& a_window)
{
    WebView& view = webView();
    if (view.m_owner == &a_window)
        view.m_needsDisplay = true;
}

void platformPresent(Window& a_window)
{
    WebView& view = webView();
    if (view.m_owner != &a_window)
        return;
    view.m_presentPending = true;
    const PixelRect whole = {0, 0, a_window.getWidth(), a_window.getHeight()};
    view.m_pendingRect = unionRect(view.m_pendingRect, a_window.m_tracksChanges ? a_window.m_changed : whole);
}

bool platformOpenAudio(int a_rate, int a_frames, AudioPull a_pull, void* a_user, const char*& a_reason)
{
    WebAudio& audio = webAudio();
    if (a_frames <= 0 || audio.m_pull)
    {
        a_reason = a_frames <= 0 ? "no frames to pull" : "the sound output is open already";
        return false;
    }
    audio.m_samples.assign(static_cast<size_t>(a_frames) * 2, 0);
    const int refused = webOpenAudio(a_rate, a_frames, audio.m_samples.data());
    if (refused)
    {
        a_reason = "the browser has no Web Audio worklets";
        audio.m_samples.clear();
        return false;
    }
    // The pull runs from the page's sound feed, between the game's frames.
    audio.m_pull = a_pull;
    audio.m_user = a_user;
    return true;
}

void platformRecordSaved()
{
    webKeepRecord();
}

// The start-up runs inside main, before the browser's loop takes over. Once it has held
// the page for a slice, a step returns to the browser (the module is built with Asyncify
// for main's calls down to here) and main goes on in a later task, so that no task holds
// the page for the whole start-up and the loading bar moves. Each return costs the page a
// redraw, hence slices rather than every step.
void platformStartUpProgress(int a_done, int a_count)
{
    static double s_resumed = 0.0;
    webStartUpProgress(a_done, a_count);
    if (emscripten_get_now() - s_resumed < kStartUpSliceMs)
        return;
    webYield();
    s_resumed = emscripten_get_now();
}

// The page fits the canvas to itself, and the browser's own zoom and full screen apply to
// the whole page: the game's zoom stays at 1 (the screen holds no larger window) and it has
// no full screen of its own.
void platformSetWindowSize(Window&, int, int)
{
}

bool platformScreenSize(Window& a_window, int& a_width, int& a_height)
{
    a_width = a_window.getWidth();
    a_height = a_window.getHeight();
    return true;
}

bool platformSetFullScreen(Window&, bool)
{
    return false;
}

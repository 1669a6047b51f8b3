// The platform operations in a browser page (emscripten). The window is the page's one
// canvas, exactly the back buffer's size and scaled by the page to fit (web.js); frames
// come from requestAnimationFrame, which the binding turns into the desktop's two clocks:
// a frame timer on a fixed 20 ms grid and draw requests delivered on a fixed 60 Hz grid of
// its own, whatever the display's rate. The player's record lives in IndexedDB: its folder
// is read before the game starts and written back after every save.
// Limits: one window; the page cannot wait in a loop, so platformRun hands the loop to the
// browser and never returns (the program's stack stays as it is, main's objects live on);
// nothing runs while the page is hidden (the browser stops animation frames).
#include "platform/platform.h"
#include "platform/web_page.h"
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
    // shows only what a frame leaves, so two presentations in one frame cost one.
    bool m_presentPending = false;
    // What the canvas shows: the back buffer with its fourth byte made opaque.
    std::vector<uint32_t> m_shown;
    unsigned long m_buttons = 0;  // held, in the framework's bit order (the page's own)
};

WebView& webView()
{
    static WebView s_view;
    return s_view;
}

}  // namespace

Window* webShownWindow()
{
    return webView().m_owner;
}

namespace
{

const double kTimerPeriodMs = 20.0;
const double kDisplayPeriodMs = 1000.0 / 60.0;
// After a longer gap (a busy or hidden page) the missed ticks are dropped, not caught up.
const long long kMostTicksPerFrame = 3;

EM_JS(int, webHasCanvas, (), { return Module['canvas'] ? 1 : 0; });
EM_JS(void, webOpen, (int a_width, int a_height), { swapgridPage.open(a_width, a_height); });
EM_JS(void, webKeepRecord, (), { swapgridPage.keepRecord(); });
EM_JS(void, webShow, (const void* a_pixels, int a_width, int a_height, int a_firstRow, int a_rows),
      { swapgridPage.show(a_pixels, a_width, a_height, a_firstRow, a_rows); });

long long slotAt(double a_start, double a_period, double a_now)
{
    return static_cast<long long>(std::floor((a_now - a_start) / a_period));
}

// Copies the back buffer into m_shown with alpha made opaque (the canvas would show it as
// transparency) and hands the page the rows that differ from what the canvas shows.
void show(WebView& a_view)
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
    if (a_view.m_shown.size() != count)
    {
        a_view.m_shown.assign(count, 0);
        for (size_t i = 0; i < count; ++i)
            a_view.m_shown[i] = owner.m_backBuffer.m_pixels[i] | 0xff000000u;
    }
    else
    {
        firstRow = height;
        lastRow = -1;
        const uint32_t* source = owner.m_backBuffer.m_pixels.data();
        uint32_t* target = a_view.m_shown.data();
        for (int y = 0; y < height; ++y, source += width, target += width)
        {
            uint32_t difference = 0;
            for (int x = 0; x < width; ++x)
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
// slot of the display grid has come, then the one presentation.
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
            dispatchWindowOnTimerEvent(view.m_owner);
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
        show(view);
    }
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
    if (view.m_owner == &a_window)
        view.m_presentPending = true;
}

void platformRecordSaved()
{
    webKeepRecord();
}

// The application and window framework: one process-wide Application that runs the
// platform's event loop, and Windows drawn entirely in software into a back buffer of
// 32-bit pixels that is presented on every frame. The platform reaches a window only
// through the dispatch functions of binding/platform.h; nothing here is platform code.
// A window may say which part of the back buffer its drawing changed (m_tracksChanges,
// markChanged); flush then presents only that part, or nothing. A window that does not
// say has its whole back buffer presented on every flush.
// Limits: one thread; the platform window, view and timer are never released.
#pragma once

#include <algorithm>
#include <vector>

#include "audio_pull.h"
#include "canvas.h"
#include "game_limits.h"

// The back buffer's largest width and height. A window resized beyond it keeps a buffer of
// this size, shown in its top-left corner: far above any screen's size, far below what
// would exhaust memory (8192 x 8192 words are 256 MB).
const int c_maxBackBufferSide = 8192;

// Construct exactly one, before any window. If the platform's set-up failed, run() has the
// binding print why and returns 1 at once.
class Application
{
public:
    Application();
    int run();
    virtual void onStart() = 0;
};

// Keys a platform passes on. A printable key comes as its character: the letters as
// 'a' to 'z' whatever the shift state, the digits '0' to '9', ' ', '=', '-' and '+'; the
// others as these codes. Enter covers the keypad's Enter too.
enum KeyCode
{
    KeyEnter = 0x100,
    KeyEscape,
    KeyLeft,
    KeyRight,
    KeyUp,
    KeyDown,
    KeyF11,
    KeyPadPlus,
    KeyPadMinus,
};

// The modifier mask of a key event, and whether the press is the platform's auto-repeat
// of a key held down.
enum KeyModifier
{
    KeyShift = 1,
    KeyControl = 2,
    KeyAlt = 4,
    KeyCommand = 8,  // Command on macOS, the Super (Windows) key elsewhere
    KeyRepeat = 16,
};

// A rectangle of back-buffer pixels; empty when width or height is 0.
struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The smallest rectangle holding both; an empty one adds nothing. Inline: the frames'
// boxes are merged with it many times a frame.
inline PixelRect unionRect(const PixelRect& a_first, const PixelRect& a_second)
{
    if (a_first.width <= 0 || a_first.height <= 0)
        return a_second;
    if (a_second.width <= 0 || a_second.height <= 0)
        return a_first;
    const int x1 = std::min(a_first.x, a_second.x);
    const int y1 = std::min(a_first.y, a_second.y);
    const int x2 = std::max(a_first.x + a_first.width, a_second.x + a_second.width);
    const int y2 = std::max(a_first.y + a_first.height, a_second.y + a_second.height);
    return {x1, y1, x2 - x1, y2 - y1};
}

// Tells the platform that the player's record files have just been written, so that a
// platform keeping them elsewhere (a page's IndexedDB) keeps them now.
void recordSaved();

// The game's start-up (its pictures, sheets and rule database) has done a_done of its
// a_count steps. A platform whose thread must not be held that long (a page, which would
// freeze) shows the progress and lets the browser run between the steps; the others do
// nothing.
void startUpProgress(int a_done, int a_count);

// How a window lays its back buffer on its drawable (the window's area in the screen's own
// pixels): each buffer pixel as a m_scale x m_scale block, the buffer's top-left at
// (m_originX, m_originY), the rest in m_surround (0xRRGGBB). Windowed, the scale is the
// player's zoom times the screen's density and the buffer follows the window's size
// divided by it; in full screen the buffer keeps its windowed size, shown at the largest
// whole scale that fits, centred, or with m_fill at the largest size that fits, whatever
// the scale: m_shownWidth x m_shownHeight drawable pixels from the origin (the buffer's size
// times m_scale but when filling). With zoom 1 at density 1 and no full screen everything is
// 1:1.
struct ViewGeometry
{
    int m_zoom = 1;
    bool m_fullScreen = false;
    bool m_fill = false;
    int m_shownWidth = 0, m_shownHeight = 0;
    int m_density = 1;  // drawable pixels per window unit, as the binding reports it
    int m_scale = 1;
    int m_originX = 0, m_originY = 0;
    int m_drawableWidth = 0, m_drawableHeight = 0;
    int m_windowedWidth = 0, m_windowedHeight = 0;  // the buffer's size kept in full screen
    uint32_t m_surround = 0;
};

class Window
{
public:
    Window() = default;
    ~Window();

    // Sizes the back buffer (Window's own onResize, never an override), opens the
    // platform window and starts the 0.02 s frame timer.
    void create(int a_width, int a_height);
    // Asks for a redraw of the whole view; it arrives later as one draw event.
    void refresh();
    // Presents the back buffer 1:1: the whole of it, or, when the window tracks its
    // changes, what changed since the last flush (which it then forgets).
    void flush();
    // Adds a rectangle to what the next flush presents (only read with m_tracksChanges).
    void markChanged(const PixelRect& a_rect);
    int getWidth() const;
    int getHeight() const;

    // The largest zoom (1 to c_maxWindowZoom) at which the window, the back buffer's size
    // times the zoom, fits the screen; c_maxWindowZoom where the platform cannot say.
    int largestZoom();
    // Shows each back-buffer pixel as a_zoom x a_zoom window units, a_zoom clamped to 1 and
    // largestZoom(): the window is resized to match, the buffer keeps its size. In full
    // screen the zoom is kept for when the window returns. Returns the zoom in effect.
    int setZoom(int a_zoom);
    // Desktop full screen on or off; leaving it gives the window back the buffer's size
    // at the zoom then chosen. Nothing changes where the platform has no full screen.
    void setFullScreen(bool a_on);
    // Full screen at the largest size that fits (on) or the largest whole scale (off).
    void setFullScreenFill(bool a_on);

    // The area to draw as two corners: (x1, y1) and (x1 + width, y1 + height).
    virtual void onDraw(int a_x1, int a_y1, int a_x2, int a_y2) = 0;
    // Resizes the back buffer to width x height words (a negative size counts as 0);
    // existing words keep their linear order, new words are 0.
    virtual void onResize(int a_width, int a_height);
    // buttons: bit 0 primary, bit 1 secondary, bit n further buttons; 0 after a release.
    virtual void onMouseEvent(int a_x, int a_y, int a_buttons);
    virtual void onTimerEvent();
    // A key went down: a KeyCode or character, and the KeyModifier mask. Keys outside the
    // set above are not delivered; releases are not delivered.
    virtual void onKeyEvent(int a_key, int a_modifiers);

    void* m_nativeWindow = nullptr;
    void* m_nativeView = nullptr;
    Image m_backBuffer;
    // Set by a window that reports every change it makes to the back buffer through
    // markChanged; m_changed is what changed since the last flush, and m_changedBoxes the
    // rectangles it was marked as (none once more than c_changedBoxesKept came: then only
    // m_changed), for a platform that can present several.
    bool m_tracksChanges = false;
    PixelRect m_changed;
    static const size_t c_changedBoxesKept = 16;
    std::vector<PixelRect> m_changedBoxes;
    bool m_changedBoxesOverflow = false;
    ViewGeometry m_geometry;
};

// The window opened last (by create) while it exists, or null: the one a page shows.
Window* openedWindow();
// The frame timer ticks and the draw events the platform has delivered to windows through
// the dispatch so far: what a probe of the frames' pacing counts (the page's tests).
void deliveredFrameCounts(long long& a_ticks, long long& a_draws);

class CanvasWindow : public Window
{
public:
    // Draws m_canvas shifted by (x1, y1), over what the back buffer holds; x2, y2 unused.
    void onDraw(int a_x1, int a_y1, int a_x2, int a_y2) override;

    Canvas m_canvas;
};

// The platform's sound output, opened once: a_pull(a_user, samples, frames) fills frames
// interleaved 16-bit stereo frames at a_rate a second, on a thread of the platform's own,
// until the event loop has ended. False, with a_reason in a few words, where there is no
// sound; the program then plays silent.
bool openAudioOutput(int a_rate, int a_frames, AudioPull a_pull, void* a_user, const char*& a_reason);

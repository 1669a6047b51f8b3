// The portable half of the windowing framework: the Application and Window operations,
// and the dispatch through which every platform binding delivers its events.
#include "windowing.h"

#include "platform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

namespace
{

// Whether the platform's one-time set-up succeeded. Application has no data members, so
// the outcome of its constructor is kept here for run().
bool& platformReady()
{
    static bool s_ready = false;
    return s_ready;
}

// Truncation toward zero. Values beyond int's range (or NaN) from a platform would make
// the plain conversion undefined, so they are pinned to the nearest int instead.
int truncToInt(double a_value)
{
    if (std::isnan(a_value))
        return 0;
    if (a_value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (a_value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(a_value);
}

// Floor division, so that the surround left of or above the buffer maps to negative pixels.
// Pinned to int like truncToInt.
int floorDivide(long long a_value, int a_divisor)
{
    const long long quotient = a_value >= 0 ? a_value / a_divisor : -((-a_value + a_divisor - 1) / a_divisor);
    return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, quotient)));
}

// Whether the buffer is shown other than 1:1 at the drawable's top-left.
bool isScaled(const ViewGeometry& a_geometry)
{
    return a_geometry.m_scale != 1 || a_geometry.m_fullScreen;
}

// The windowed scale: the buffer's pixels as zoom x zoom window units, each density pixels.
int windowedScale(const ViewGeometry& a_geometry)
{
    return a_geometry.m_zoom * a_geometry.m_density;
}

// Lays the buffer of a_window on a drawable of a_width x a_height: windowed at the zoom's
// scale from the top-left, in full screen at the largest scale that fits, centred.
void layOut(Window& a_window, int a_width, int a_height)
{
    ViewGeometry& geometry = a_window.m_geometry;
    geometry.m_drawableWidth = a_width;
    geometry.m_drawableHeight = a_height;
    if (!geometry.m_fullScreen)
    {
        geometry.m_scale = windowedScale(geometry);
        geometry.m_shownWidth = a_window.getWidth() * geometry.m_scale;
        geometry.m_shownHeight = a_window.getHeight() * geometry.m_scale;
        geometry.m_originX = 0;
        geometry.m_originY = 0;
        return;
    }
    const int width = std::max(1, a_window.getWidth());
    const int height = std::max(1, a_window.getHeight());
    geometry.m_scale = std::max(1, std::min(a_width / width, a_height / height));
    geometry.m_shownWidth = width * geometry.m_scale;
    geometry.m_shownHeight = height * geometry.m_scale;
    // Filling, the buffer's shape is kept: as wide as the drawable, or as high.
    if (geometry.m_fill && a_width > 0 && a_height > 0)
    {
        if ((long long)a_width * height <= (long long)a_height * width)
        {
            geometry.m_shownWidth = a_width;
            geometry.m_shownHeight = int((long long)height * a_width / width);
        }
        else
        {
            geometry.m_shownHeight = a_height;
            geometry.m_shownWidth = int((long long)width * a_height / height);
        }
    }
    geometry.m_originX = (a_width - geometry.m_shownWidth) / 2;
    geometry.m_originY = (a_height - geometry.m_shownHeight) / 2;
}

}  // namespace

Application::Application()
{
    platformReady() = platformSetUp();
}

int Application::run()
{
    if (!platformReady())
    {
        platformExplainSetUpFailure();
        return 1;
    }
    return platformRun(*this);
}

void recordSaved()
{
    platformRecordSaved();
}

void startUpProgress(int a_done, int a_count)
{
    platformStartUpProgress(a_done, a_count);
}

namespace
{
struct Delivered
{
    Window* m_opened = nullptr;
    long long m_ticks = 0;
    long long m_draws = 0;
};

Delivered& delivered()
{
    static Delivered s_delivered;
    return s_delivered;
}
}  // namespace

Window* openedWindow()
{
    return delivered().m_opened;
}

void deliveredFrameCounts(long long& a_ticks, long long& a_draws)
{
    a_ticks = delivered().m_ticks;
    a_draws = delivered().m_draws;
}

Window::~Window()
{
    if (delivered().m_opened == this)
        delivered().m_opened = nullptr;
}

void Window::create(int a_width, int a_height)
{
    delivered().m_opened = this;
    // Window's own resize, not the virtual slot: the buffer has its size before the
    // platform delivers any event, whatever a derived window does in its override.
    Window::onResize(a_width, a_height);
    layOut(*this, a_width * m_geometry.m_scale, a_height * m_geometry.m_scale);
    platformOpenWindow(*this, a_width, a_height);
    platformStartFrameTimer(*this);
}

int Window::largestZoom()
{
    int screenWidth = 0;
    int screenHeight = 0;
    if (!platformScreenSize(*this, screenWidth, screenHeight))
        return c_maxWindowZoom;
    int zoom = 1;
    while (zoom < c_maxWindowZoom && getWidth() * (zoom + 1) <= screenWidth && getHeight() * (zoom + 1) <= screenHeight)
        ++zoom;
    return zoom;
}

int Window::setZoom(int a_zoom)
{
    const int zoom = std::max(1, std::min(a_zoom, largestZoom()));
    if (zoom == m_geometry.m_zoom)
        return zoom;
    m_geometry.m_zoom = zoom;
    if (m_geometry.m_fullScreen)
        return zoom;
    // The new layout holds at once, so pointer positions and presents agree with it before
    // the platform reports the window's new size.
    const int scale = windowedScale(m_geometry);
    layOut(*this, getWidth() * scale, getHeight() * scale);
    platformSetWindowSize(*this, getWidth() * zoom, getHeight() * zoom);
    return zoom;
}

void Window::setFullScreenFill(bool a_on)
{
    m_geometry.m_fill = a_on;
    layOut(*this, m_geometry.m_drawableWidth, m_geometry.m_drawableHeight);
}

void Window::setFullScreen(bool a_on)
{
    if (a_on == m_geometry.m_fullScreen)
        return;
    const ViewGeometry before = m_geometry;
    if (a_on)
    {
        m_geometry.m_windowedWidth = getWidth();
        m_geometry.m_windowedHeight = getHeight();
    }
    m_geometry.m_fullScreen = a_on;
    layOut(*this, m_geometry.m_drawableWidth, m_geometry.m_drawableHeight);
    if (!platformSetFullScreen(*this, a_on))
    {
        m_geometry = before;
        return;
    }
    // Back in a window: the size the buffer had, at the zoom now chosen. A platform's own
    // restore may bring back another size (or, late, report the full screen's).
    if (!a_on)
    {
        const int zoom = m_geometry.m_zoom;
        platformSetWindowSize(*this, m_geometry.m_windowedWidth * zoom, m_geometry.m_windowedHeight * zoom);
    }
}

void Window::refresh()
{
    platformMarkNeedsDisplay(*this);
}

void Window::flush()
{
    platformPresent(*this);
    m_changed = PixelRect();
    m_changedBoxes.clear();
    m_changedBoxesOverflow = false;
}

void Window::markChanged(const PixelRect& a_rect)
{
    m_changed = unionRect(m_changed, a_rect);
    if (a_rect.width <= 0 || a_rect.height <= 0 || m_changedBoxesOverflow)
        return;
    if (m_changedBoxes.size() == c_changedBoxesKept)
    {
        m_changedBoxes.clear();
        m_changedBoxesOverflow = true;
        return;
    }
    m_changedBoxes.push_back(a_rect);
}

int Window::getWidth() const
{
    return static_cast<int>(m_backBuffer.m_width);
}

int Window::getHeight() const
{
    return static_cast<int>(m_backBuffer.m_height);
}

void Window::onResize(int a_width, int a_height)
{
    // A negative size cannot describe a buffer; it is taken as 0 rather than turned into
    // a huge unsigned count, and a huge one is capped. Existing words keep their linear
    // order; new words are 0.
    const int width = std::clamp(a_width, 0, c_maxBackBufferSide);
    const int height = std::clamp(a_height, 0, c_maxBackBufferSide);
    std::vector<uint32_t>& pixels = m_backBuffer.m_pixels;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // A window made large once and then smaller gives the memory back; small changes keep it.
    if (pixels.capacity() / 2 > pixels.size())
        pixels.shrink_to_fit();
    m_backBuffer.m_width = static_cast<uint32_t>(width);
    m_backBuffer.m_height = static_cast<uint32_t>(height);
}

void Window::onMouseEvent(int, int, int)
{
}

void Window::onTimerEvent()
{
}

void Window::onKeyEvent(int, int)
{
}

void CanvasWindow::onDraw(int a_x1, int a_y1, int, int)
{
    drawCanvas(m_backBuffer, a_x1, a_y1, m_canvas);
}

int dispatchAppDidFinishLaunching(Application* a_app)
{
    if (!a_app)
        return 0;
    a_app->onStart();
    return 1;
}

void dispatchWindowOnDraw(Window* a_window, double a_x, double a_y, double a_width, double a_height)
{
    if (!a_window)
        return;
    ++delivered().m_draws;
    a_window->onDraw(truncToInt(a_x), truncToInt(a_y), truncToInt(a_x + a_width), truncToInt(a_y + a_height));
    a_window->flush();
}

void dispatchWindowOnResize(Window* a_window, double a_width, double a_height)
{
    if (!a_window)
        return;
    const int width = truncToInt(a_width);
    const int height = truncToInt(a_height);
    ViewGeometry& geometry = a_window->m_geometry;
    if (geometry.m_fullScreen)
        a_window->onResize(geometry.m_windowedWidth, geometry.m_windowedHeight);
    else
    {
        const int scale = windowedScale(geometry);
        a_window->onResize(width / scale, height / scale);
    }
    layOut(*a_window, width, height);
    a_window->onDraw(0, 0, a_window->getWidth(), a_window->getHeight());
}

void dispatchWindowOnDensity(Window* a_window, int a_density)
{
    if (!a_window || a_density < 1)
        return;
    ViewGeometry& geometry = a_window->m_geometry;
    geometry.m_density = a_density;
    if (!geometry.m_fullScreen)
    {
        const int scale = windowedScale(geometry);
        layOut(*a_window, a_window->getWidth() * scale, a_window->getHeight() * scale);
    }
}

void dispatchWindowOnMouseEvent(Window* a_window, double a_px, double a_py, unsigned long a_buttons)
{
    if (!a_window)
        return;
    const ViewGeometry& geometry = a_window->m_geometry;
    // The flip is made on the truncated value in double, so that it is pinned like the rest
    // instead of overflowing int. Shown other than 1:1, the flip is the drawable's.
    const double height = isScaled(geometry) ? geometry.m_drawableHeight : a_window->getHeight();
    const double flippedY = height - std::trunc(a_py);
    if (!isScaled(geometry))
    {
        a_window->onMouseEvent(truncToInt(a_px), truncToInt(flippedY), static_cast<int>(a_buttons));
        return;
    }
    dispatchWindowOnMouseEventFromTop(a_window, a_px, flippedY, a_buttons);
}

void dispatchWindowOnMouseEventFromTop(Window* a_window, double a_px, double a_py, unsigned long a_buttons)
{
    if (!a_window)
        return;
    const ViewGeometry& geometry = a_window->m_geometry;
    const long long px = (long long)truncToInt(a_px) - geometry.m_originX;
    const long long py = (long long)truncToInt(a_py) - geometry.m_originY;
    int x = floorDivide(px, geometry.m_scale);
    int y = floorDivide(py, geometry.m_scale);
    // Filling the screen the scale is no whole number: through the shown size instead.
    if (geometry.m_fullScreen && geometry.m_fill && geometry.m_shownWidth > 0 && geometry.m_shownHeight > 0)
    {
        x = floorDivide(px * a_window->getWidth(), geometry.m_shownWidth);
        y = floorDivide(py * a_window->getHeight(), geometry.m_shownHeight);
    }
    a_window->onMouseEvent(x, y, static_cast<int>(a_buttons));
}

void dispatchWindowOnTimerEvent(Window* a_window)
{
    if (!a_window)
        return;
    ++delivered().m_ticks;
    a_window->onTimerEvent();
    a_window->onDraw(0, 0, a_window->getWidth(), a_window->getHeight());
    a_window->flush();
}

bool openAudioOutput(int a_rate, int a_frames, AudioPull a_pull, void* a_user, const char*& a_reason)
{
    return platformOpenAudio(a_rate, a_frames, a_pull, a_user, a_reason);
}

void dispatchWindowOnKeyEvent(Window* a_window, int a_key, int a_modifiers)
{
    if (!a_window)
        return;
    a_window->onKeyEvent(a_key, a_modifiers);
}

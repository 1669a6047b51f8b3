// The portable half of the windowing framework: the Application and Window operations,
// and the dispatch through which every platform binding delivers its events.
#include "windowing.h"

#include "platform/platform.h"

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

void Window::create(int a_width, int a_height)
{
    // Window's own resize, not the virtual slot: the buffer has its size before the
    // platform delivers any event, whatever a derived window does in its override.
    Window::onResize(a_width, a_height);
    platformOpenWindow(*this, a_width, a_height);
    platformStartFrameTimer(*this);
}

void Window::refresh()
{
    platformMarkNeedsDisplay(*this);
}

PixelRect unionRect(const PixelRect& a_first, const PixelRect& a_second)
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

void Window::flush()
{
    platformPresent(*this);
    m_changed = PixelRect();
}

void Window::markChanged(const PixelRect& a_rect)
{
    m_changed = unionRect(m_changed, a_rect);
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
    a_window->onDraw(truncToInt(a_x), truncToInt(a_y), truncToInt(a_x + a_width), truncToInt(a_y + a_height));
    a_window->flush();
}

void dispatchWindowOnResize(Window* a_window, double a_width, double a_height)
{
    if (!a_window)
        return;
    a_window->onResize(truncToInt(a_width), truncToInt(a_height));
    a_window->onDraw(0, 0, a_window->getWidth(), a_window->getHeight());
}

void dispatchWindowOnMouseEvent(Window* a_window, double a_px, double a_py, unsigned long a_buttons)
{
    if (!a_window)
        return;
    // The flip is made on the truncated value in double, so that it is pinned like the rest
    // instead of overflowing int.
    const double flippedY = static_cast<double>(a_window->getHeight()) - std::trunc(a_py);
    a_window->onMouseEvent(truncToInt(a_px), truncToInt(flippedY), static_cast<int>(a_buttons));
}

void dispatchWindowOnTimerEvent(Window* a_window)
{
    if (!a_window)
        return;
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

// The logging test window and application of test_window.h.
#include "test_window.h"

#include "standin.h"

#include <string>

namespace {

// The separator stays empty until one argument has been written, so {480, 650} gives
// "onResize(480,650)" and an empty list gives "()" after the name.
std::string callText(const char* a_name, std::initializer_list<int> a_arguments)
{
    std::string text = std::string(a_name) + "(";
    const char* separator = "";
    for (int argument : a_arguments)
    {
        text += separator + std::to_string(argument);
        separator = ",";
    }
    return text + ")";
}

} // namespace

void TestWindow::onDraw(int a_x1, int a_y1, int a_x2, int a_y2)
{
    standin::note(callText("onDraw", {a_x1, a_y1, a_x2, a_y2}));
}

void TestWindow::onResize(int a_width, int a_height)
{
    standin::note(callText("onResize", {a_width, a_height}));
    // Called after the note, so whatever the base class causes to be logged follows the "onResize"
    // line.
    Window::onResize(a_width, a_height);
}

void TestWindow::onMouseEvent(int a_x, int a_y, int a_buttons)
{
    standin::note(callText("onMouseEvent", {a_x, a_y, a_buttons}));
}

void TestWindow::onTimerEvent()
{
    standin::note("onTimerEvent");
}

void TestWindow::onKeyEvent(int a_key, int a_modifiers)
{
    standin::note(callText("onKeyEvent", {a_key, a_modifiers}));
}

void TestApplication::onStart()
{
    standin::note("onStart");
    // The pointer is borrowed and null by default; without a window, a start logs just "onStart"
    // here.
    if (m_window)
        m_window->create(480, 650);
}

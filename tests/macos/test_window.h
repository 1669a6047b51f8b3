// A window and an application for the macOS binding's tests. Every virtual operation notes
// its call in the stand-in's log ("onDraw(10,20,111,71)"), so one log shows the portable
// dispatch between the binding's own messages and drawing calls.
#pragma once

#include "windowing.h"

class TestWindow final : public Window
{
public:
    void onDraw(int a_x1, int a_y1, int a_x2, int a_y2) override;
    // Notes the call, then resizes the back buffer as Window does.
    void onResize(int a_width, int a_height) override;
    void onMouseEvent(int a_x, int a_y, int a_buttons) override;
    void onTimerEvent() override;
    void onKeyEvent(int a_key, int a_modifiers) override;
};

class TestApplication final : public Application
{
public:
    // Notes the call and, when there is a window, creates it at 480 x 650 as the game does.
    void onStart() override;

    TestWindow* m_window = nullptr;
};

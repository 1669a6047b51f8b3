// The application and window framework: one process-wide Application that runs the
// platform's event loop, and Windows drawn entirely in software into a back buffer of
// 32-bit pixels that is presented on every frame. The platform reaches a window only
// through the dispatch functions of platform/platform.h; nothing here is platform code.
#pragma once

#include "canvas.h"

class Application
{
public:
    Application();
    int run();
    virtual void onStart() = 0;
};

class Window
{
public:
    Window() = default;

    void create(int a_width, int a_height);
    void refresh();
    void flush();
    int getWidth() const;
    int getHeight() const;

    virtual void onDraw(int a_x1, int a_y1, int a_x2, int a_y2) = 0;
    virtual void onResize(int a_width, int a_height);
    virtual void onMouseEvent(int a_x, int a_y, int a_buttons);
    virtual void onTimerEvent();

    void* m_nativeWindow = nullptr;
    void* m_nativeView = nullptr;
    Image m_backBuffer;
};

class CanvasWindow : public Window
{
public:
    void onDraw(int a_x1, int a_y1, int a_x2, int a_y2) override;

    Canvas m_canvas;
};

// Asks a top-level X window to close the way a window manager does when its close
// button is pressed: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Bare Xvfb
// runs no window manager, and xdotool's windowclose destroys the window instead of asking.
// Usage: x11_close_request <window id>   (uses $DISPLAY)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int a_argc, char** a_argv)
{
    if (a_argc != 2)
    {
        printf("usage: x11_close_request <window id>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        printf("x11_close_request: cannot open the display\n");
        return 1;
    }
    const ::Window window = strtoul(a_argv[1], nullptr, 0);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

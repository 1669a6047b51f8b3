// Floods a window with input as a stuck key, a script or a fuzzing tool would: synthetic
// X events sent straight to the window, at a steady rate, for a while. Kinds: keys (arrows,
// space, H), zoom (Control with = and -), f11, mouse (press, drag, release over the board),
// mixed (all of them with N and M). Prints how many it sent.
// Usage: x11_input_storm <window id> <kind> <events per second> <seconds>   (uses $DISPLAY)
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

// A key to press and its modifier mask. A nonzero state also makes the loop wrap the key in a
// Control press and release.
struct Key { KeySym sym; unsigned state; };

// Returns 2 for a wrong argument count, 1 when the display cannot be opened and 0 after a full
// run.
int main(int argc, char** argv)
{
    if (argc != 5) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    ::Window w = strtoul(argv[1], nullptr, 0);
    const char* kind = argv[2];
    double rate = atof(argv[3]);
    double seconds = atof(argv[4]);
    std::vector<Key> keys;
    bool mouse = false;
    if (!strcmp(kind, "zoom")) keys = {{XK_equal, ControlMask}, {XK_minus, ControlMask}};
    else if (!strcmp(kind, "f11")) keys = {{XK_F11, 0}};
    else if (!strcmp(kind, "keys")) keys = {{XK_Left, 0}, {XK_Right, 0}, {XK_Up, 0}, {XK_Down, 0}, {XK_space, 0}, {XK_h, 0}};
    else if (!strcmp(kind, "mouse")) mouse = true;
    else if (!strcmp(kind, "mixed")) { keys = {{XK_Left, 0}, {XK_space, 0}, {XK_n, 0}, {XK_m, 0}, {XK_h, 0}, {XK_equal, ControlMask}, {XK_minus, ControlMask}, {XK_F11, 0}}; mouse = true; }
    // The monotonic clock keeps the run's length independent of changes to the system time.
    timespec start; clock_gettime(CLOCK_MONOTONIC, &start);
    // The fixed seed makes the generator yield the same sequence of values in every run.
    long sent = 0; unsigned seed = 1;
    for (;;) {
        timespec now; clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond difference may be negative and the sum is still right: from 5.9 s to 7.1
        // s gives 2 - 0.8 = 1.2.
        double t = (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (t >= seconds) break;
        // The total due is recomputed from elapsed time, so a late wake-up is made good: at rate
        // 500 and t = 0.25, 125 are due, and if 120 were sent the loop sends 5.
        long due = long(t * rate);
        while (sent < due) {
            XEvent e; memset(&e, 0, sizeof e);
            seed = seed * 1103515245 + 12345;
            // Bits from 16 up are used because the low bits of such a generator repeat quickly.
            // With no keys the mouse is chosen outright.
            bool useMouse = mouse && (keys.empty() || (seed >> 16) % 2);
            if (useMouse) {
                // The phase follows the overall count, so in the mixed kind a key may take the
                // place of a press, move or release.
                int phase = sent % 3;
                // Motion is filled in through xbutton as well: both event structs share their
                // layout up to the state field.
                e.xbutton.type = phase == 0 ? ButtonPress : phase == 1 ? MotionNotify : ButtonRelease;
                e.xbutton.display = d; e.xbutton.window = w; e.xbutton.root = DefaultRootWindow(d);
                e.xbutton.x = 60 + (seed >> 8) % 350; e.xbutton.y = 110 + (seed >> 4) % 350;
                e.xbutton.button = Button1; e.xbutton.same_screen = True;
                // X reports the state from just before the event, so the press itself carries no
                // button mask.
                e.xbutton.state = phase == 0 ? 0 : Button1Mask;
                e.xbutton.time = CurrentTime;
                long mask = phase == 1 ? PointerMotionMask | ButtonMotionMask : phase == 0 ? ButtonPressMask : ButtonReleaseMask;
                XSendEvent(d, w, True, mask, &e);
            } else {
                const Key& k = keys[(seed >> 16) % keys.size()];
                // Builds its own event, leaving the outer one free for the main key.
                auto send = [&](KeySym sym, bool release, unsigned state) {
                    XEvent c; memset(&c, 0, sizeof c);
                    c.xkey.type = release ? KeyRelease : KeyPress;
                    c.xkey.display = d; c.xkey.window = w; c.xkey.root = DefaultRootWindow(d);
                    c.xkey.keycode = XKeysymToKeycode(d, sym); c.xkey.state = state; c.xkey.same_screen = True;
                    XSendEvent(d, w, True, release ? KeyReleaseMask : KeyPressMask, &c);
                };
                if (k.state) send(XK_Control_L, false, 0);
                for (int release = 0; release < 2; ++release) {
                    e.xkey.type = release ? KeyRelease : KeyPress;
                    e.xkey.display = d; e.xkey.window = w; e.xkey.root = DefaultRootWindow(d);
                    e.xkey.keycode = XKeysymToKeycode(d, k.sym); e.xkey.state = k.state; e.xkey.same_screen = True;
                    e.xkey.time = CurrentTime;
                    XSendEvent(d, w, True, release ? KeyReleaseMask : KeyPressMask, &e);
                }
                // The release carries ControlMask because Control was still down before it.
                if (k.state) send(XK_Control_L, true, ControlMask);
            }
            // One count covers a key's press and release, and any Control events around them.
            ++sent;
        }
        // Xlib buffers requests, so without the flush a batch could sit unsent.
        XFlush(d);
        usleep(1000);
    }
    // Waits until the server has processed everything before the connection closes.
    XSync(d, False);
    XCloseDisplay(d);
    printf("%ld\n", sent);
    return 0;
}

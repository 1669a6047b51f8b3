// The floor of the present benchmark, apart from it because Xlib's names (Window,
// KeyCode) meet the framework's: Xlib alone, no SDL.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "cascade_boxes.h"

namespace
{
// The floor for the same boxes: a shared-memory put of each of them from an image already
// in the X server's byte order, then one round trip, on a connection and window of its
// own, as SDL's X11 surface does after converting.
void BM_RawShmPutCascadeBoxes(benchmark::State& a_state)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display))
    {
        a_state.SkipWithError("no display with shared memory: run under an X server");
        return;
    }
    const int screen = DefaultScreen(display);
    const Window target = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 480, 650, 0, 0, 0);
    XMapWindow(display, target);
    XSync(display, False);
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                    ZPixmap, nullptr, &segment, 480, 650);
    segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * 650, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    for (size_t i = 0; i < size_t(image->bytes_per_line) * 650; ++i)
        image->data[i] = char(i * 131);
    const GC gc = DefaultGC(display, screen);
    for (auto _ : a_state)
    {
        for (const CascadeBox& box : c_cascadeBoxes)
            XShmPutImage(display, target, gc, image, box.x, box.y, box.x, box.y, unsigned(box.width),
                         unsigned(box.height), False);
        XSync(display, False);
    }
    XShmDetach(display, &segment);
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    XDestroyWindow(display, target);
    XCloseDisplay(display);
}
BENCHMARK(BM_RawShmPutCascadeBoxes);
}  // namespace

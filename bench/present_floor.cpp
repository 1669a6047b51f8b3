// The floors of the present benchmark, apart from it because Xlib's names (Window,
// KeyCode) meet the framework's: Xlib alone, no SDL.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "present_bench.h"

double xServerSeconds()
{
    // The peer of a connection of our own is the server's process.
    static const int s_server = [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return -1;
        ucred peer{};
        socklen_t size = sizeof(peer);
        const bool known = getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        XCloseDisplay(display);
        return known ? int(peer.pid) : -1;
    }();
    if (s_server <= 0)
        return -1;
    const std::string tasks = "/proc/" + std::to_string(s_server) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder)
        return -1;
    double milliseconds = 0;
    while (const dirent* entry = readdir(folder))
    {
        if (entry->d_name[0] == '.')
            continue;
        FILE* file = fopen((tasks + "/" + entry->d_name + "/sched").c_str(), "r");
        if (!file)
            continue;
        char line[256];
        while (fgets(line, sizeof(line), file))
        {
            double value = 0;
            if (strncmp(line, "se.sum_exec_runtime", 19) == 0 && sscanf(strchr(line, ':') + 1, "%lf", &value) == 1)
                milliseconds += value;
        }
        fclose(file);
    }
    closedir(folder);
    return milliseconds / 1000;
}

void reportServerTime(benchmark::State& a_state, double a_start)
{
    const double end = xServerSeconds();
    if (a_start >= 0 && end >= 0)
        a_state.counters["server_us"] = benchmark::Counter((end - a_start) * 1e6, benchmark::Counter::kAvgIterations);
}

namespace
{
const int c_width = 480;
const int c_height = 650;

// A connection and a mapped window of its own, and an image of the window's size already
// in the X server's byte order: in shared memory, or in this process's memory.
struct Target
{
    Display* m_display = nullptr;
    Window m_window = 0;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_segment{};
    std::vector<char> m_memory;
};

bool open(benchmark::State& a_state, Target& a_target, bool a_shared)
{
    a_target.m_display = XOpenDisplay(nullptr);
    if (!a_target.m_display || (a_shared && !XShmQueryExtension(a_target.m_display)))
    {
        a_state.SkipWithError("no display with shared memory: run under an X server");
        if (a_target.m_display)
            XCloseDisplay(a_target.m_display);
        return false;
    }
    Display* display = a_target.m_display;
    const int screen = DefaultScreen(display);
    a_target.m_window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, c_width, c_height, 0, 0, 0);
    XMapWindow(display, a_target.m_window);
    XSync(display, False);
    Visual* visual = DefaultVisual(display, screen);
    const unsigned depth = unsigned(DefaultDepth(display, screen));
    if (a_shared)
    {
        XShmSegmentInfo& segment = a_target.m_segment;
        a_target.m_image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, c_width, c_height);
        segment.shmid = shmget(IPC_PRIVATE, size_t(a_target.m_image->bytes_per_line) * c_height, IPC_CREAT | 0600);
        segment.shmaddr = a_target.m_image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(display, &segment);
        shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    else
    {
        a_target.m_image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, c_width, c_height, 32, 0);
        a_target.m_memory.resize(size_t(a_target.m_image->bytes_per_line) * c_height);
        a_target.m_image->data = a_target.m_memory.data();
    }
    for (size_t i = 0; i < size_t(a_target.m_image->bytes_per_line) * c_height; ++i)
        a_target.m_image->data[i] = char(i * 131);
    return true;
}

void close(Target& a_target, bool a_shared)
{
    Display* display = a_target.m_display;
    // Whatever is still on its way has been taken before the window goes.
    XSync(display, False);
    if (a_shared)
    {
        XShmDetach(display, &a_target.m_segment);
        XDestroyImage(a_target.m_image);
        shmdt(a_target.m_segment.shmaddr);
    }
    else
    {
        a_target.m_image->data = nullptr;
        XDestroyImage(a_target.m_image);
    }
    XDestroyWindow(display, a_target.m_window);
    XCloseDisplay(display);
}

// Shared memory: each box put, then one round trip, since the image may be written again
// only once the server has taken it (as SDL's X11 surface does after converting).
void putShared(Target& a_target, const CascadeBox* a_boxes, size_t a_count)
{
    const GC gc = DefaultGC(a_target.m_display, DefaultScreen(a_target.m_display));
    for (size_t i = 0; i < a_count; ++i)
        XShmPutImage(a_target.m_display, a_target.m_window, gc, a_target.m_image, a_boxes[i].x, a_boxes[i].y,
                     a_boxes[i].x, a_boxes[i].y, unsigned(a_boxes[i].width), unsigned(a_boxes[i].height), False);
    XSync(a_target.m_display, False);
}

// The socket: each box's pixels in its request, copied out at the call, then one flush and
// no reply awaited (a slow server holds the writes back).
void putThroughSocket(Target& a_target, const CascadeBox* a_boxes, size_t a_count)
{
    const GC gc = DefaultGC(a_target.m_display, DefaultScreen(a_target.m_display));
    for (size_t i = 0; i < a_count; ++i)
        XPutImage(a_target.m_display, a_target.m_window, gc, a_target.m_image, a_boxes[i].x, a_boxes[i].y,
                  a_boxes[i].x, a_boxes[i].y, unsigned(a_boxes[i].width), unsigned(a_boxes[i].height));
    XFlush(a_target.m_display);
}

template <bool t_shared>
void putCascadeBoxes(benchmark::State& a_state)
{
    Target target;
    if (!open(a_state, target, t_shared))
        return;
    const double start = xServerSeconds();
    for (auto _ : a_state)
    {
        pauseBetweenPresents(a_state);
        (t_shared ? putShared : putThroughSocket)(target, c_cascadeBoxes, sizeof(c_cascadeBoxes) / sizeof(c_cascadeBoxes[0]));
    }
    XSync(target.m_display, False);
    reportServerTime(a_state, start);
    close(target, t_shared);
}

// One square of the argument's side: where the socket stops paying against shared memory.
template <bool t_shared>
void putSquare(benchmark::State& a_state)
{
    Target target;
    if (!open(a_state, target, t_shared))
        return;
    const int side = int(a_state.range(0));
    const CascadeBox square = {0, 0, side, side};
    const double start = xServerSeconds();
    for (auto _ : a_state)
    {
        pauseBetweenPresents(a_state);
        (t_shared ? putShared : putThroughSocket)(target, &square, 1);
    }
    XSync(target.m_display, False);
    reportServerTime(a_state, start);
    close(target, t_shared);
}

// The floor the binding's present of a cascade frame is measured against.
void BM_RawShmPutCascadeBoxes(benchmark::State& a_state)
{
    putCascadeBoxes<true>(a_state);
}
BENCHMARK(BM_RawShmPutCascadeBoxes)->Iterations(c_presents);

// The same boxes through the socket, without a round trip.
void BM_RawSocketPutCascadeBoxes(benchmark::State& a_state)
{
    putCascadeBoxes<false>(a_state);
}
BENCHMARK(BM_RawSocketPutCascadeBoxes)->Iterations(c_presents);

void BM_RawShmPutSquare(benchmark::State& a_state)
{
    putSquare<true>(a_state);
}
BENCHMARK(BM_RawShmPutSquare)->Iterations(c_presents)->Arg(64)->Arg(128)->Arg(160)->Arg(256);

void BM_RawSocketPutSquare(benchmark::State& a_state)
{
    putSquare<false>(a_state);
}
BENCHMARK(BM_RawSocketPutSquare)->Iterations(c_presents)->Arg(64)->Arg(128)->Arg(160)->Arg(256);
}  // namespace

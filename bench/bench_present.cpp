// Cost of one present through the SDL binding under a real X server (run it with DISPLAY
// at an Xvfb: scripts/measure.sh does): the whole 480 x 650 frame, and a small rectangle
// the size the idle sparkle changes, and the boxes of a cascade frame (beside raw puts of
// the same boxes, present_floor.cpp: through shared memory with a round trip, and through
// the socket without one; and through SDL's renderer), all beside a memcpy of the back
// buffer. A present's wall time includes waiting for the server
// where it waits; the server's own CPU per present is reported as server_us.
#include <benchmark/benchmark.h>

#include "bench_baseline.h"

#include <vector>

#include "present_bench.h"
#include "sdl_present.h"
#include "windowing.h"

namespace
{

class BenchWindow : public Window
{
public:
    void onDraw(int, int, int, int) override {}
};

class BenchApp : public Application
{
public:
    void onStart() override {}
};

BenchApp& application()
{
    static BenchApp s_app;
    return s_app;
}

bool open(BenchWindow& a_window)
{
    application();
    a_window.create(480, 650);
    for (size_t i = 0; i < a_window.m_backBuffer.m_pixels.size(); ++i)
        a_window.m_backBuffer.m_pixels[i] = 0xff000000u | uint32_t(i * 2654435761u);
    return a_window.m_nativeView != nullptr;
}

// The window presenting through its surface, opened on first use; null without a display.
BenchWindow* window()
{
    static BenchWindow s_window;
    static const bool s_open = open(s_window);
    return s_open ? &s_window : nullptr;
}

// A window of its own presenting through SDL's renderer (a software GL under Xvfb); null
// where none can be made.
BenchWindow* rendererWindow()
{
    static BenchWindow s_window;
    static const bool s_open = open(s_window) && sdlPresentThroughRenderer(s_window);
    return s_open ? &s_window : nullptr;
}

// The window with its change tracking set, or null after marking the benchmark skipped.
BenchWindow* tracking(benchmark::State& a_state, BenchWindow* a_window, bool a_tracksChanges)
{
    if (!a_window)
    {
        a_state.SkipWithError("no display (or no renderer): run under an X server");
        return nullptr;
    }
    a_window->m_tracksChanges = a_tracksChanges;
    return a_window;
}

void presentCascadeBoxes(benchmark::State& a_state, BenchWindow* a_window)
{
    BenchWindow* w = tracking(a_state, a_window, true);
    if (!w)
        return;
    const double start = xServerSeconds();
    for (auto _ : a_state)
    {
        pauseBetweenPresents(a_state);
        for (const CascadeBox& box : c_cascadeBoxes)
            w->markChanged({box.x, box.y, box.width, box.height});
        sdlPresentImmediately(*w);
    }
    reportServerTime(a_state, start);
}

void BM_PresentWhole(benchmark::State& a_state)
{
    BenchWindow* w = tracking(a_state, window(), false);
    if (!w)
        return;
    for (auto _ : a_state)
        sdlPresentImmediately(*w);
}
BENCHMARK(BM_PresentWhole);

void BM_PresentSmallRect(benchmark::State& a_state)
{
    BenchWindow* w = tracking(a_state, window(), true);
    if (!w)
        return;
    for (auto _ : a_state)
    {
        w->markChanged({190, 260, 48, 48});
        sdlPresentImmediately(*w);
    }
}
BENCHMARK(BM_PresentSmallRect);

// A cascade frame's boxes presented through the binding: converted into the window's
// surface and shown, each on its own.
void BM_PresentCascadeBoxes(benchmark::State& a_state)
{
    presentCascadeBoxes(a_state, window());
}
BENCHMARK(BM_PresentCascadeBoxes)->Iterations(c_presents);

// The same boxes through the renderer: uploaded into the texture, which is drawn whole.
void BM_RendererCascadeBoxes(benchmark::State& a_state)
{
    presentCascadeBoxes(a_state, rendererWindow());
}
BENCHMARK(BM_RendererCascadeBoxes)->Iterations(c_presents);

}  // namespace

BENCHMARK_MAIN();

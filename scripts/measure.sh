#!/usr/bin/env bash
# Measures the game as players run it, each time in a private 24-bit Xvfb: CPU use of the
# game and of the X server from /proc, presents and onDraw calls per second, on the title's
# last frame, the idle board, while swaps set off cascades and on NO MORE MOVES; three runs
# of 20 s each, reported as median and spread; then all of it again pinned to two cores
# (taskset -c 0,1). Last, the presentation benchmark (one present of a whole frame and of
# a small rectangle, beside a memcpy of the back buffer) in an Xvfb of its own. Not a test:
# it prints figures.
#   scripts/measure.sh [swapgrid executable]   (default build/swapgrid; another build's
#                                               program measures that build side by side)
# MEASURE_SECONDS and MEASURE_RUNS shorten a trial run.
#
# Presents are counted without touching the game: a small library preloaded into it wraps
# SDL's present calls (the window surface's updates, or the renderer's present where a
# GPU draws) and keeps the count in a file. onDraw calls are counted by a uprobe (perf,
# as root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh test
game=${1:-build/swapgrid}

counter=build/present_counter.so
cc -shared -fPIC -O2 -o "$counter" -x c - -ldl <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* count(void)
{
    static volatile uint64_t* s_count;
    if (!s_count)
    {
        int fd = open(getenv("PRESENT_COUNT_FILE"), O_RDWR);
        s_count = mmap(NULL, sizeof *s_count, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
    }
    return s_count;
}

void SDL_RenderPresent(void* a_renderer)
{
    static void (*s_own)(void*);
    if (!s_own)
        s_own = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    s_own(a_renderer);
    ++*count();
}

int SDL_UpdateWindowSurface(void* a_window)
{
    static int (*s_own)(void*);
    if (!s_own)
        s_own = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    ++*count();
    return s_own(a_window);
}

int SDL_UpdateWindowSurfaceRects(void* a_window, const void* a_rects, int a_count)
{
    static int (*s_own)(void*, const void*, int);
    if (!s_own)
        s_own = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    ++*count();
    return s_own(a_window, a_rects, a_count);
}
C

MEASURE_LABEL="$game" python3 -B tests/e2e/measure_game.py "$game" data build/gameDB.db "$counter" build/measure-screens
MEASURE_LABEL="$game, taskset -c 0,1" taskset -c 0,1 \
  python3 -B tests/e2e/measure_game.py "$game" data build/gameDB.db "$counter" build/measure-screens

python3 -B - build/bench_present <<'PY'
import os, subprocess, sys
sys.path.insert(0, "tests/sdl")
import run_sdl_tests
xvfb, display = run_sdl_tests.start_xvfb()
try:
    subprocess.run([sys.argv[1], "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                   env=dict(os.environ, DISPLAY=display), check=True)
finally:
    xvfb.kill()
    xvfb.wait()
PY

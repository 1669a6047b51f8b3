#!/usr/bin/env bash
# Measures the game as players run it, each time in a private 24-bit Xvfb. First start-up:
# the time from starting the program to its first present, and its resident memory once
# the title has settled (five runs, median and spread). Then CPU use of the game and of
# the X server from /proc, presents and onDraw calls per second and the game's wake-ups a
# second, on the title's last frame, the idle board, while swaps set off cascades (from each
# drag to the end of its cascade, half a second at least) and on NO MORE MOVES; three runs of
# 20 s each, reported as median and spread; screenshots are taken only between the windows
# measured and the drags come through one XTest connection held for the run, so the X
# figure is the game's alone. Then all of it again pinned to two cores (taskset -c 0,1).
# Last, the presentation benchmark (one present of a whole frame, of a small rectangle and of
# a cascade frame's boxes, beside a memcpy of the back buffer and a raw shared-memory put of
# the same boxes) in an Xvfb of its own, its repetitions interleaved so that a present and
# its floor meet the same load. Not a test: it prints figures.
#   scripts/measure.sh [swapgrid executable]   (default build/swapgrid; another build's
#                                               program measures that build side by side)
# MEASURE_SECONDS and MEASURE_RUNS shorten a trial run, MEASURE_STARTUP_RUNS the start-up's.
#
# Presents are counted without touching the game: a small library preloaded into it wraps
# SDL's present calls (the window surface's updates, or the renderer's present where a
# GPU draws; on X11 the flush after the game's own put of boxes), keeps the count in a file
# and the moment of the first present beside it.
# onDraw calls are counted by a uprobe (placed by perf, as root) whose hits the kernel
# keeps, in windows apart from those of the CPU figures (each hit is a trap in the game).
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
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <time.h>

/* The file holds the number of presents so far, then the monotonic clock's reading in
   nanoseconds when the first of them had been made. */
static volatile uint64_t* counters(void)
{
    static volatile uint64_t* s_counters;
    if (!s_counters)
    {
        int fd = open(getenv("PRESENT_COUNT_FILE"), O_RDWR);
        s_counters = mmap(NULL, 2 * sizeof *s_counters, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
    }
    return s_counters;
}

static void presented(void)
{
    volatile uint64_t* c = counters();
    if (c[0]++ == 0)
    {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        c[1] = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
    }
}

void SDL_RenderPresent(void* a_renderer)
{
    static void (*s_own)(void*);
    if (!s_own)
        s_own = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    s_own(a_renderer);
    presented();
}

int SDL_UpdateWindowSurface(void* a_window)
{
    static int (*s_own)(void*);
    if (!s_own)
        s_own = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int result = s_own(a_window);
    presented();
    return result;
}

/* On X11 the game shows boxes with Xlib's calls, taken through SDL_LoadFunction: each
   flush of those is a present. */
static int (*s_xlibFlush)(void*);

static int countedFlush(void* a_display)
{
    int result = s_xlibFlush(a_display);
    presented();
    return result;
}

void* SDL_LoadFunction(void* a_library, const char* a_name)
{
    static void* (*s_own)(void*, const char*);
    if (!s_own)
        s_own = (void* (*)(void*, const char*))dlsym(RTLD_NEXT, "SDL_LoadFunction");
    void* function = s_own(a_library, a_name);
    if (!function || strcmp(a_name, "XFlush") != 0)
        return function;
    s_xlibFlush = (int (*)(void*))function;
    return (void*)countedFlush;
}

int SDL_UpdateWindowSurfaceRects(void* a_window, const void* a_rects, int a_count)
{
    static int (*s_own)(void*, const void*, int);
    if (!s_own)
        s_own = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    int result = s_own(a_window, a_rects, a_count);
    presented();
    return result;
}
C

MEASURE_LABEL="$game" python3 -B tests/e2e/measure_startup.py "$game" data build/gameDB.db "$counter"
MEASURE_LABEL="$game" python3 -B tests/e2e/measure_game.py "$game" data build/gameDB.db "$counter" build/measure-screens
MEASURE_LABEL="$game, taskset -c 0,1" taskset -c 0,1 \
  python3 -B tests/e2e/measure_game.py "$game" data build/gameDB.db "$counter" build/measure-screens

python3 -B - build/bench_present <<'PY'
import os, subprocess, sys
sys.path.insert(0, "tests/sdl")
import run_sdl_tests
xvfb, display = run_sdl_tests.start_xvfb()
try:
    subprocess.run([sys.argv[1], "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                    "--benchmark_report_aggregates_only=true"],
                   env=dict(os.environ, DISPLAY=display), check=True)
finally:
    xvfb.kill()
    xvfb.wait()
PY

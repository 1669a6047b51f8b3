#!/usr/bin/env bash
# Measures the game as players run it, in a private Xvfb: frames per second and CPU use
# of the game (and of the X server) over ten seconds on the game screen, idle and then
# while swaps keep cascades going. Not a test: it prints figures.
#
# Presents are counted without touching the game: a small library preloaded into it wraps
# SDL's present calls (the window surface's updates, or the renderer's present where a
# GPU draws) and keeps the count in a file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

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

python3 -B tests/e2e/measure_game.py build/swapgrid data build/gameDB.db "$counter" build/measure-screens

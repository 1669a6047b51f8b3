#!/usr/bin/env bash
# Measures the game as players run it, in a private Xvfb: frames per second and CPU use
# of the game (and of the X server) over ten seconds on the game screen, idle and then
# while swaps keep cascades going. Not a test: it prints figures.
#
# Frames are counted without touching the game: a small library preloaded into it wraps
# SDL_RenderPresent, which the game calls once per frame, and keeps the count in a file.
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

void SDL_RenderPresent(void* a_renderer)
{
    static void (*s_present)(void*);
    static volatile uint64_t* s_count;
    if (!s_present)
    {
        s_present = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
        int fd = open(getenv("PRESENT_COUNT_FILE"), O_RDWR);
        s_count = mmap(NULL, sizeof *s_count, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
    }
    s_present(a_renderer);
    ++*s_count;
}
C

python3 -B tests/e2e/measure_game.py build/swapgrid data build/gameDB.db "$counter" build/measure-screens

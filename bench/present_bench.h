// What the present benchmark and its floors (present_floor.cpp) share: the boxes a cascade
// frame redraws (a falling column, two removed tiles in flight, their sparkles and the score
// line), the pause between presents, and the X server's side of each present.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

struct CascadeBox
{
    int x, y, width, height;
};

const CascadeBox c_cascadeBoxes[] = {
    {186, 170, 38, 110}, {150, 98, 46, 46}, {262, 40, 46, 46}, {300, 20, 34, 34}, {40, 5, 350, 24},
};

// Presents a paused benchmark makes: a fixed count, since the pauses are not timed and a
// minimum time would wait twenty times longer than it measures.
const int c_presents = 1000;

// The game presents at most once a display slot, so the X server has taken a present's
// requests before the next: each timed present starts after an untimed pause of a
// millisecond, or puts without a round trip would queue behind one another and wait for
// the server's reads.
inline void pauseBetweenPresents(benchmark::State& a_state)
{
    a_state.PauseTiming();
    const timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
    a_state.ResumeTiming();
}

// The CPU time the X server at DISPLAY has used so far, in seconds (all its threads, from the
// kernel's count); negative where the server's process cannot be read.
double xServerSeconds();

// Reports the X server's CPU time since a_start (from xServerSeconds) per iteration, as
// "server_us": a present costs the server as much as the program that makes it.
void reportServerTime(benchmark::State& a_state, double a_start);

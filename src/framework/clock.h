// The game's one clock. Nothing is timed: a frame is one onDraw call, and frames come from
// two fixed grids the bindings keep, the frame timer (each tick draws a frame) and the
// display cycle (the frame's own redraw request is answered on its next slot). Each rate is
// named here once; the platform bindings run their grids from these rates, and the game
// writes a duration as a count of frames made from them.
// Limits: frames a second are those of a window that keeps up; the title, the slide and the
// board events are counted in frames by definition and are not durations.
#pragma once

// The repeating frame timer: every 0.02 s.
const int c_timerTicksPerSecond = 50;
// The display cycle of the bindings that keep one: draw requests delivered at most once a
// slot.
const int c_displayDrawsPerSecond = 60;
// What the game sees: a timer tick's frame plus the redraw each frame asks for.
const int c_framesPerSecond = c_timerTicksPerSecond + c_displayDrawsPerSecond;

// a_milliseconds as a count of frames, rounded down.
constexpr int framesFor(int a_milliseconds)
{
    return a_milliseconds * c_framesPerSecond / 1000;
}

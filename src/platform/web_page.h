// What code of the page's own (its test hooks) may ask the browser binding, web.cpp.
#pragma once

class Window;

// The window the page's canvas shows; null until the game has opened it.
Window* webShownWindow();
// How many frame timer ticks and draw events the binding has delivered so far.
void webFrameCounts(long long& a_ticks, long long& a_draws);

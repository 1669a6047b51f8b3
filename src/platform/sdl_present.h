// Two operations of the SDL binding beyond the platform contract, for the presentation
// benchmark and the binding's tests: a present made at once, outside the binding's
// one-per-slot spacing, and the texture path on a machine without a GPU.
#pragma once

class Window;

// Presents what a flush would (the window's changed area when it tracks its changes,
// else the whole buffer) now, and forgets the window's changes as flush does.
void sdlPresentImmediately(Window& a_window);

// Moves the window onto SDL's accelerated renderer wherever one can be made, even one that
// rasterises on the CPU (Mesa's under Xvfb), which the binding itself never picks; false
// where none can be made.
bool sdlPresentThroughRenderer(Window& a_window);

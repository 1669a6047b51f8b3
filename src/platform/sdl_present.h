// One operation of the SDL binding beyond the platform contract, for the presentation
// benchmark: a present made at once, outside the binding's one-per-slot spacing.
#pragma once

class Window;

// Presents what a flush would (the window's changed area when it tracks its changes,
// else the whole buffer) now, and forgets the window's changes as flush does.
void sdlPresentImmediately(Window& a_window);

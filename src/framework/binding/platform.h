// The contract between the portable framework (windowing.cpp) and a platform binding.
// Each binding is one source file that defines every platform* operation below; the build
// links exactly one. The binding turns its platform's events into calls of the dispatch*
// functions, which windowing.cpp defines once for every binding: they convert the
// arguments, flip the pointer's y and call the window's virtual operations in order.
// A dispatch given a null back-reference does nothing. Pointer masks carry bit 0 for the
// primary button, bit 1 the secondary, bit 2 the middle one.
//
// Bindings (the build's SWAPGRID_PLATFORM picks one; each file's opening comment lists
// what it implements and its limits):
//   sdl.cpp    SDL2, on Linux and any SDL target
//   macos.cpp  AppKit through the Objective-C runtime
//   web.cpp    a browser page (emscripten)
//   tests/     a fake that records each call and lets a test fire the dispatches
//              (tests/support/fake_platform.h)
#pragma once

#include "audio_pull.h"

class Application;
class Window;

// One-time set-up, from Application(). False when the platform cannot be used (for
// instance no display); the binding keeps the reason, and run() then calls
// platformExplainSetUpFailure and returns 1. The reason is printed that late so that it is
// the last thing the program says, after everything the game prints while it starts.
bool platformSetUp();
// Prints, in one line, why platformSetUp failed.
void platformExplainSetUpFailure();
// Runs the event loop for a_app until it ends; the binding calls
// dispatchAppDidFinishLaunching once from inside the loop. Returns the exit status.
int platformRun(Application& a_app);
// Opens the window with a content area of a_width x a_height and its content view, sets
// m_nativeWindow and m_nativeView, stores a_window as the view's back-reference, makes the
// window key and brings it to the front. a_window must not move afterwards. A binding that
// cannot open the window says why and ends platformRun with 1 rather than loop without one.
void platformOpenWindow(Window& a_window, int a_width, int a_height);
// Starts the repeating 0.02 s frame timer aimed at the window's view.
void platformStartFrameTimer(Window& a_window);
// Marks the view as needing display: one draw event follows later.
void platformMarkNeedsDisplay(Window& a_window);
// Presents the back buffer 1:1: bytes red, green, blue, ignored; row 0 on top. When the
// window tracks its changes a binding may present only a_window.m_changed (nothing when
// it is empty) and may put the present off to a later moment; otherwise the whole buffer.
void platformPresent(Window& a_window);
// The player's record files have just been written. A platform whose files persist only
// when told (the page's IndexedDB) makes them persist now; the others do nothing.
void platformRecordSaved();
// The game's start-up has done a_done of its a_count steps. A binding whose event loop
// must not be held that long (the page) shows the progress and returns only after the
// browser has had its turn; the others do nothing.
void platformStartUpProgress(int a_done, int a_count);

// Zoom and full screen. Resizes the window's content area to a_width x a_height window
// units; the resize event follows as usual.
void platformSetWindowSize(Window& a_window, int a_width, int a_height);
// The size in window units a window may take on its screen; false when unknown.
bool platformScreenSize(Window& a_window, int& a_width, int& a_height);
// Desktop full screen on or off (off restores the window's size); a resize event follows.
// False, changing nothing, where the platform has no full screen of its own to give.
bool platformSetFullScreen(Window& a_window, bool a_on);

// The sound output: the binding pulls a_frames interleaved 16-bit stereo frames at a time,
// a_rate frames a second, by calling a_pull(a_user, samples, frames) on a thread of its own
// until platformRun returns. False, with a_reason naming the cause in a few words, where
// there is no sound (no device, a driver that fails, a binding without audio).
bool platformOpenAudio(int a_rate, int a_frames, AudioPull a_pull, void* a_user, const char*& a_reason);

// Portable dispatch, called by the bindings.
int dispatchAppDidFinishLaunching(Application* a_app);
void dispatchWindowOnDraw(Window* a_window, double a_x, double a_y, double a_width, double a_height);
// The drawable's new size in its own pixels; the back buffer gets it divided by the view's
// scale, or keeps its size in full screen (m_geometry).
void dispatchWindowOnResize(Window* a_window, double a_width, double a_height);
// The screen's density: drawable pixels per window unit (1, or 2 and more on high-density
// screens where the binding can tell). The buffer keeps its size; the scale follows.
void dispatchWindowOnDensity(Window* a_window, int a_density);
// (a_px, a_py): window coordinates with the origin at the bottom-left, y upward; at a scale
// other than 1 (or in full screen) drawable pixels, mapped back to the buffer's pixels.
void dispatchWindowOnMouseEvent(Window* a_window, double a_px, double a_py, unsigned long a_buttons);
// The same for a binding whose positions count from the top-left: drawable pixels, y down.
void dispatchWindowOnMouseEventFromTop(Window* a_window, double a_px, double a_py, unsigned long a_buttons);
void dispatchWindowOnTimerEvent(Window* a_window);
// A key press (auto-repeats included, marked KeyRepeat) of the set windowing.h defines,
// translated by the binding: a_key a KeyCode or character, a_modifiers a KeyModifier mask.
void dispatchWindowOnKeyEvent(Window* a_window, int a_key, int a_modifiers);

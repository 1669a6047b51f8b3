// The game window's screens: the title sequence, the play screen and the options over
// either. Which one shows is decided in shownScreen alone, from the window's own members
// (the options while m_options.m_shown, else the title while m_introFrame >= 0, then the
// play screen for good); each screen answers a key, the pointer
// and a frame in its own way. A frame is a step, which advances the screen by one frame and
// fills the record of what it shows (swapgrid_frame.h), then, unless the record equals the
// last frame's, the drawing of that record. MyWindow's event operations pick the screen and
// pass the event on; the keys every screen shares (the view's, N, M) stay with the window.
// Limits: a screen's operations are plain functions; a screen keeps its state in the
// window's members, which the tests set directly.
#pragma once

#include "swapgrid_frame.h"

class MyWindow;

enum class Screen
{
    Title,
    Play,
    Options,
};

struct ScreenOps
{
    // A key the window did not take itself (see MyWindow::onKeyEvent).
    void (*key)(MyWindow& a_window, int a_key, int a_modifiers);
    void (*pointer)(MyWindow& a_window, int a_x, int a_y, int a_buttons);
    // One frame's advance: a_record is filled with every value the drawing reads.
    void (*step)(MyWindow& a_window, FrameRecord& a_record);
    // Draws a_record into the back buffer; (a_x1, a_y1)-(a_x2, a_y2) is the area onDraw
    // was asked for.
    void (*draw)(MyWindow& a_window, const FrameRecord& a_record, int a_x1, int a_y1, int a_x2, int a_y2);
};

Screen shownScreen(const MyWindow& a_window);
const ScreenOps& screenOps(Screen a_screen);

// The screens (swapgrid_title.cpp, swapgrid_play.cpp).
extern const ScreenOps c_titleScreen;
extern const ScreenOps c_playScreen;
extern const ScreenOps c_optionsScreen;  // swapgrid_options.cpp

// The board under every screen answers the pointer the same way: the New button, and a
// press, a drag or a release on its tiles, or a tap (swapgrid_pointer.cpp); any pointer
// event hides the keys' cursor. The title passes the pointer on to it too, so a press that
// leaves the title also starts a drag (but its tap picks nothing).
void boardPointer(MyWindow& a_window, int a_x, int a_y, int a_buttons);
// The play screen's keys: the cursor, picking up and the hint (swapgrid_keys.cpp).
void boardKey(MyWindow& a_window, int a_key, int a_modifiers);
bool isArrowKey(int a_key);

// The pictures of the window that the play screen draws with.
PlayPictures playPictures(const MyWindow& a_window);

// What every screen's record holds: the buffer, its size, and the text and button pictures.
void recordCommon(const MyWindow& a_window, FrameRecord& a_record);

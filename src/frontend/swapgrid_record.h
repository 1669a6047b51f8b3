// The game's own save step around saveState, which writes exactly what it is given: the
// record on disk is never lowered by another copy of the game, a save file the game cannot
// take as it is is kept aside before the start-up save replaces it, and the running game's
// record is kept when the program ends.
//
// Copies of the game order their saves by an advisory lock on save.txt.lock beside the save
// file; a copy that cannot take the lock within about two seconds saves all the same.
// Limits: a program that writes save.txt without the lock can still lower the record.
#pragma once

#include "state.h"

class MyWindow;

// The record rule, used at a new game, when no move is left and at exit: the record rises
// to a_score when a_score beats it. True when it rose.
bool raiseRecord(SavedState& a_state, int a_score);

// Saves a_state under the lock, after re-reading the save file: a higher record found
// there (saved by another copy of the game) is kept, with its name, in a_state and in the
// file. False when the save failed.
bool saveRecord(SavedState& a_state);

// Before the start-up save. A save file that exists, is not empty and does not hold exactly
// what saving a_state would write back (so the game did not read it as it is) is kept aside
// as save.txt.unreadable (".1", ".2", ... added when that is taken), and one line says so;
// so does one for a save file that is no regular file. False when such a file could not be
// kept aside: the start-up save must then leave it alone.
bool keepUnreadableSaveAside(const SavedState& a_state);

// The program's exit path once the event loop has ended (the window closed, SIGTERM or
// SIGINT): raises the record when the running game beats it, and then saves.
void saveRecordAtExit(MyWindow& a_window);

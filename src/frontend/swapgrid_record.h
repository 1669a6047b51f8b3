// The game's own writes of the player's files around saveState and the settings file: the
// record on disk is never lowered by another copy of the game, a file that is not the
// game's is never replaced, a save file the game cannot take as it is is kept aside before
// any save replaces it, a failed save is made again later, settings changed by two copies
// at once both survive, and the running game's record is kept when the program ends.
//
// Copies of the game order their writes by advisory locks beside the files (save.txt.lock,
// settings.txt.lock). A frame never waits for one more than a few milliseconds: a write that
// finds the lock taken waits, owed, for a later frame, and one that has found it taken for
// about two seconds (a copy stopped while it held it) is made without it.
// Limits: a program that writes save.txt without the lock can still lower the record.
#pragma once

#include <string>

#include "settings.h"
#include "state.h"

// A write of one of the player's files that may have to be made later, and what was last
// said about it (a reason is said once, until the file is written again).
struct OwedWrite
{
    bool m_owed = false;          // an earlier write failed: the next chance writes again
    bool m_waitingForLock = false;  // retried at every frame until it is made
    long long m_waitStartMs = 0;  // when it first found the lock taken
    std::string m_said;
    // Writes in quick succession (keys held or scripted) are not synced one by one; the
    // exit writes the last of them again, synced.
    long long m_lastWriteMs = 0;
    bool m_unsynced = false;
    bool m_leftoversRemoved = false;  // once a run, under the lock
};

// The window's record and settings files as its writes left them.
struct PlayerFiles
{
    OwedWrite m_record;
    OwedWrite m_settings;
    // The settings as this copy last read or wrote them: the keys whose values differ from
    // these are the ones the player changed here.
    Settings m_settingsBase;
};

// The record rule, used at a new game, when no move is left and at exit: the record rises
// to a_score when a_score beats it. True when it rose.
bool raiseRecord(SavedState& a_state, int a_score);

// Saves a_state after re-reading the save file, holding the lock when it is taken within
// a_lockWaitMs: a higher record found there (saved by another copy of the game) is kept,
// with its name, in a_state and in the file; a file that is not what the game would write
// back is kept aside first (one line names the copy), and one that is not the player's own
// file or save file (through a link) is left alone. False, with a_reason, when it is not
// saved; with a_lockBusy set when only the lock stopped it.
bool saveRecord(SavedState& a_state, int a_lockWaitMs, bool& a_lockBusy, std::string& a_reason);

// The window's save: writes the record now when it can, or owes it to a later frame when
// another copy holds the lock; a failure prints "error saving state" and, once per reason,
// a line with the reason and the path.
void keepRecord(PlayerFiles& a_files, SavedState& a_state);
// The window's settings write after the player changed a_settings: only the keys
// changed here are written over what the file holds now. False (said as for the record)
// when it failed; a write owed for the lock is not a failure.
bool keepSettings(PlayerFiles& a_files, const Settings& a_settings);
// Called once per frame: makes the writes that wait for a lock when it is free (or has been
// held too long).
void makeOwedWrites(PlayerFiles& a_files, SavedState& a_state, const Settings& a_settings);

// The exit's writes (no later frame will make them) once the running game's score has been
// raised into a_state (a_raised: it rose): the record whenever the one in memory is higher
// than the one on disk or an earlier save was not made, and the settings when owed or not
// yet synced.
void saveFilesAtExit(PlayerFiles& a_files, SavedState& a_state, const Settings& a_settings, bool a_raised);
// The exit's settings write for a record kept apart (fewer tile kinds): only an owed one.
void saveOwedSettingsAtExit(PlayerFiles& a_files, const Settings& a_settings);

// The record of games of a_kinds tile kinds other than the game's own twelve, kept in
// records.txt beside the save file (whose format stays the twelve's alone): 0 when none.
int tileKindsRecord(int a_kinds);
// Raises a_kinds' record to a_state's when that is higher; a higher one on disk is taken
// into a_state instead. False when it could not be written.
bool saveTileKindsRecord(int a_kinds, SavedState& a_state);

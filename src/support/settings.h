// The player's settings: how the window is shown (zoom, full screen), whether the game is
// muted, and other choices that outlive a run. They live in a small text file of
// "key = value" lines beside the save file, apart from it so that the save file's format
// never changes (its path: settingsPath() of paths.h). The file is written only when the
// player changes a setting, so a player who never does has none.
//
// Every value is a whole number; a flag is 0 or 1. A key is added by giving Settings a
// member and the table in settings.cpp one line; nothing else names the keys. Reading takes
// the file line by line: a line that is not "key = value", names no known key or holds a
// value out of its range is skipped, and so is the earlier line of a key set twice; the
// first few skipped lines are said with the file and line, the rest as one count, and the
// rest still loads. Only a regular file of at most c_recordFileLimit bytes (paths.h) is read.
// Writing is the front end's (swapgrid_record.h): it re-reads the file under a lock and
// writes mergedSettingsBytes over it.
// Limits: lines the reader skipped are not kept by the next write.
#pragma once

#include <string>

#include "game_limits.h"

const int c_volumeSteps = 5;
// The fewest tile types a game may be dealt: with fewer, games hardly ever run out of moves.
const int c_fewestTileKinds = 7;

// The player's options. Each one's default is the game as it has always been.
struct Settings
{
    int m_zoom = 1;  // 1 to c_maxWindowZoom: each back-buffer pixel shown as zoom x zoom
    bool m_fullScreen = false;
    bool m_mute = false;  // no sound until the player unmutes
    int m_volume = c_volumeSteps;  // 1 to c_volumeSteps: the sound's loudness, in steps
    bool m_fullScreenFill = false;  // full screen at the largest scale that fits, not whole steps only
    bool m_freshDeal = false;  // each run seeded once from the clock: its own boards
    int m_tileKinds = c_numTileTypes;  // c_fewestTileKinds to c_numTileTypes tile types dealt
    bool m_scoreFeedback = false;  // the points of each match, the cascade's steps, a final panel
    bool m_keepGame = false;  // the running game kept at exit and offered at the next start
};

// Reads the settings file into a_settings. False, with nothing changed, when there is no
// file (nothing said, as on a first run) or it cannot be read (said in one line).
bool loadSettings(Settings& a_settings, const std::string& a_path);
// Applies the lines of settings text it can use to a_settings and returns how many it
// could not; with a_name (the file's name for the messages) they are said, else not.
int readSettingsText(Settings& a_settings, const std::string& a_bytes, const char* a_name);
// The file that holds exactly a_settings, every key in the table's order.
std::string settingsBytes(const Settings& a_settings);
// The file after a write of this copy: the values a_held (the file's bytes now) gives, with
// those keys whose value in a_settings differs from a_base (as this copy last read or wrote
// them) taken from a_settings.
std::string mergedSettingsBytes(const Settings& a_settings, const Settings& a_base, const std::string& a_held);

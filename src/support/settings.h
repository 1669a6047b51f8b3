// The player's settings: how the window is shown (zoom, full screen), whether the game is
// muted, and other choices that outlive a run. They live in a small text file of
// "key = value" lines beside the save file, apart from it so that the save file's format
// never changes (its path: settingsPath() of paths.h). The file is written only when the
// player changes a setting, so a player who never does has none.
//
// Every value is a whole number; a flag is 0 or 1. A key is added by giving Settings a
// member and the table in settings.cpp one line. Reading takes the file line by line: a
// line that is not "key = value", names no known key or holds a value out of its range is
// skipped with one message naming the file and line, and the rest still loads; only a
// regular file is read. Writing replaces the file as the save file is replaced
// (platform/files.h: a unique temporary synced and renamed over the target, a link kept).
// Limits: the file is not locked; lines the reader skipped are not kept by the next save.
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


// Reads the lines it understands into a_settings; false (and nothing changed, nothing
// printed) when the file cannot be opened, as on a first run.
bool loadSettings(Settings& a_settings, const std::string& a_path);
// Writes every setting; false, with the previous file as it was, when it could not be written.
bool saveSettings(const Settings& a_settings, const std::string& a_path);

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

struct Settings
{
    int m_zoom = 1;  // 1 to c_maxWindowZoom: each back-buffer pixel shown as zoom x zoom
    bool m_fullScreen = false;
    bool m_mute = false;  // no sound until the player unmutes
};


// Reads the lines it understands into a_settings; false (and nothing changed, nothing
// printed) when the file cannot be opened, as on a first run.
bool loadSettings(Settings& a_settings, const std::string& a_path);
// Writes every setting; false, with the previous file as it was, when it could not be written.
bool saveSettings(const Settings& a_settings, const std::string& a_path);

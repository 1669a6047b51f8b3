// Where the game's files live: its pictures and sprite sheets (data/...), its rule database
// and the player's record (the save file and the settings file beside it). Every place that
// opens one of them asks here, so a new way of laying the files out changes this module only.
//
// The layout starts as the build tree's: everything relative to the working directory
// (data/..., build/gameDB.db, save.txt), which is where the game run from its repository
// root has always looked. A host that keeps the files elsewhere sets its FileLayout once at
// start-up, before any file is opened; callers ask the same functions whatever the layout.
// Standard library only.
//
// Limits: the layout is process-wide and is not to be changed while files are being opened;
// only names are resolved here, no file is opened or checked.
#pragma once

#include <string>

struct FileLayout
{
    // Prefix of the data files and the database: empty for the working directory, else a
    // folder ending in '/'.
    std::string m_dataRoot;
    // Where the rule database is, below m_dataRoot.
    std::string m_databaseName = "build/gameDB.db";
    // Prefix of the record files: empty for the working directory, else a folder ending in '/'.
    std::string m_recordRoot;
};

const FileLayout& fileLayout();
void setFileLayout(const FileLayout& a_layout);

// A data file named as the game and its sheet files name it ("data/grid.png"). An absolute
// name stays as it is.
std::string dataPath(const std::string& a_name);
std::string databasePath();
// A file of the player's record folder, e.g. recordPath("save.txt").
std::string recordPath(const std::string& a_name);
// The key = value settings file beside the save file.
std::string settingsPath();

// Where the game's files live: its pictures and sprite sheets (data/...), its rule database
// and the player's record (the save file and the settings file beside it). Every place that
// opens one of them asks here, so a new way of laying the files out changes this module only.
//
// The layout starts as the build tree's: everything relative to the working directory
// (data/..., build/gameDB.db, save.txt), which is where the game run from its repository
// root has always looked. A host that keeps the files elsewhere sets its FileLayout once at
// start-up, before any file is opened; callers ask the same functions whatever the layout.
// The installed game's layout: data and database in the data folder found from the
// executable's own folder (../share/swapgrid from bin/, so any prefix and an unpacked package
// work alike), the record in $XDG_DATA_HOME/swapgrid (by default ~/.local/share/swapgrid).
// Standard library only.
//
// Limits: the layout is process-wide and is not to be changed while files are being opened;
// only the layout finders and makeRecordFolder look at the file system. The executable's
// folder is the one the system names (files.h) where it does, else read from the program's
// first argument (along PATH for a bare name). Names are UTF-8 on every system.
#pragma once

#include <cstddef>
#include <string>

// The save and settings files hold a few short lines: one larger than this is not read.
const size_t c_recordFileLimit = 64 * 1024;

struct FileLayout
{
    // Prefix of the data files and the database: empty for the working directory, else a
    // folder ending in '/'.
    std::string m_dataRoot;
    // Where the rule database is, below m_dataRoot.
    std::string m_databaseName = "build/gameDB.db";
    // Prefix of the record files: empty for the working directory, else a folder ending in '/'.
    std::string m_recordRoot;
    // False when no folder for the record could be named: the record files then resolve
    // below /dev/null/, where nothing can be opened or made, so every save fails cleanly
    // instead of scattering files into whatever folder the game was started from.
    bool m_recordKept = true;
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

// The folder the running program's file lies in; empty when it cannot be told. a_argv0 (the
// program's first argument) is used where the system does not say: a bare name is looked
// for along PATH, as the shell found it.
std::string executableFolder(const char* a_argv0);
// The program a_name as the shell finds it along a_path (PATH's value): the first folder
// holding an executable file of that name, an empty entry meaning the working directory;
// empty when none does.
std::string programOnPath(const char* a_name, const char* a_path);

// The installed layout, when a_executableFolder has the installed data folder beside it:
// true and a_layout set; otherwise false and a_layout untouched. a_xdgDataHome and a_home are
// the environment's values (null when unset); an XDG_DATA_HOME that is empty or relative is
// ignored. With no usable home either, the record folder cannot be named (m_recordKept false).
bool installedLayout(const std::string& a_executableFolder, const char* a_xdgDataHome, const char* a_home,
                     FileLayout& a_layout);

// The installed layout on Windows, where the installer and the unpacked zip have the data
// folder and the database beside the executable: true when a_executableFolder holds data
// and gameDB.db, and a_layout set with the record in a_appData\swapgrid (%APPDATA%, not
// kept when that is empty or relative); otherwise false and a_layout untouched. On Windows
// installedLayout asks this one, with the environment's APPDATA.
bool windowsInstalledLayout(const std::string& a_executableFolder, const std::string& a_appData,
                            FileLayout& a_layout);

// Makes sure the layout's record folder exists (created with mode 0700, with any missing
// folders above it) and that files can be made in it; false with the reason in a_reason when
// not. Always true where the record lives in the working directory.
bool makeRecordFolder(const FileLayout& a_layout, std::string& a_reason);

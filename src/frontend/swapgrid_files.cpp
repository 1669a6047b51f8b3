#include "swapgrid_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gameDB.h"
#include "paths.h"
#include "state.h"

namespace
{
bool isFile(const std::string& a_path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(a_path, error);
}

// The database's asset table lists every data file the game loads.
bool installedFilesPresent()
{
    const std::string database = databasePath();
    // Opening a missing database would create an empty one, so it is looked for first.
    if (!isFile(database))
    {
        printf("swapgrid: missing rule database %s\n", database.c_str());
        return false;
    }
    GameDB gameDB;
    if (!loadGameDB(gameDB))
    {
        printf("swapgrid: cannot read the rule database %s\n", database.c_str());
        return false;
    }
    for (const Asset& asset : gameDB.m_assets)
    {
        const std::string path = dataPath(asset.m_name);
        if (!isFile(path))
        {
            printf("swapgrid: missing data file %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
}  // namespace

bool locateGameFiles(const char* a_argv0)
{
    FileLayout layout;
    if (!installedLayout(executableFolder(a_argv0), getenv("XDG_DATA_HOME"), getenv("HOME"), layout))
        return true;
    setFileLayout(layout);
    placeSaveFile();
    if (!installedFilesPresent())
        return false;
    std::string reason;
    if (!makeRecordFolder(layout, reason))
        printf("swapgrid: the record cannot be kept: %s\n", reason.c_str());
    return true;
}

#include "swapgrid_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files.h"
#include "gameDB.h"
#include "paths.h"
#include "state.h"

namespace
{
// Empty for a regular file, else what is wrong with it, judged without opening it (a FIFO
// would hold up the start for ever).
const char* fileProblem(const std::string& a_path)
{
    switch (fileKind(a_path.c_str()))
    {
    case FileKind::Regular:
        return "";
    case FileKind::Missing:
        return "missing";
    case FileKind::Other:
        break;
    }
    return "not a regular file";
}

// The database's asset table lists every data file the game loads. Installed, every one
// must be there; in the build tree a missing one is the loaders' to report, as it always
// was, and the database is judged by main.
bool gameFilesUsable(bool a_installed)
{
    const std::string database = databasePath();
    const std::string problem = fileProblem(database);
    if (!problem.empty())
    {
        if (a_installed)
            printf(problem == "missing" ? "swapgrid: missing rule database %s\n"
                                        : "swapgrid: rule database %s is not a regular file\n",
                   database.c_str());
        return !a_installed;
    }
    GameDB gameDB;
    if (!loadGameDB(gameDB))
    {
        if (a_installed)
            printf("swapgrid: cannot read the rule database %s\n", database.c_str());
        return !a_installed;
    }
    for (const Asset& asset : gameDB.m_assets)
    {
        const std::string path = dataPath(asset.m_name);
        const std::string assetProblem = fileProblem(path);
        if (assetProblem.empty() || (!a_installed && assetProblem == "missing"))
            continue;
        printf(assetProblem == "missing" ? "swapgrid: missing data file %s\n"
                                         : "swapgrid: data file %s is not a regular file\n",
               path.c_str());
        return false;
    }
    return true;
}

// The record folder's reason when XDG_DATA_HOME names something that is not a folder.
bool xdgDataHomeUsable(const char* a_xdgDataHome, std::string& a_reason)
{
    std::error_code error;
    if (!a_xdgDataHome || a_xdgDataHome[0] != '/' || !std::filesystem::exists(a_xdgDataHome, error) ||
        std::filesystem::is_directory(a_xdgDataHome, error))
        return true;
    a_reason = std::string("XDG_DATA_HOME (") + a_xdgDataHome + ") is not a folder";
    return false;
}
}  // namespace

bool locateGameFiles(const char* a_argv0)
{
    FileLayout layout;
    const char* xdgDataHome = getenv("XDG_DATA_HOME");
    // Without HOME (a service, a stripped environment) the user database still knows it.
    const char* home = getenv("HOME");
    const std::string userHome = home && home[0] ? std::string() : userHomeFolder();
    if (!userHome.empty())
        home = userHome.c_str();
    const bool installed = installedLayout(executableFolder(a_argv0), xdgDataHome, home, layout);
    if (installed)
    {
        setFileLayout(layout);
        placeSaveFile();
    }
    if (!gameFilesUsable(installed))
        return false;
    std::string reason;
    if (installed && (!xdgDataHomeUsable(xdgDataHome, reason) || !makeRecordFolder(layout, reason)))
        printf("swapgrid: the record cannot be kept: %s\n", reason.c_str());
    return true;
}

bool dealKeepingRules(Game& a_game, int a_width, int a_height, int a_numTileTypes, bool& a_said)
{
    if (!dealNewGame(a_game, a_width, a_height, a_numTileTypes))
        return false;
    // Judged read-only first: SQLite would make an empty file where the database was.
    const std::string database = databasePath();
    std::string problem;
    if (checkGameDB(database.c_str(), problem))
    {
        GameDB loaded;
        if (loadGameDB(loaded))
        {
            a_game.m_gameDB = std::move(loaded);
            a_said = false;
            return true;
        }
        problem = "its tables cannot be read";
    }
    if (!a_said)
        printf("swapgrid: rule database %s: %s: playing on with the rules read before\n", database.c_str(),
               problem.c_str());
    a_said = true;
    return !a_game.m_gameDB.m_patterns.empty();
}

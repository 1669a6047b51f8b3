// The game's entry point: refuses an unusable command line before any window exists and
// answers --help and --version; otherwise it runs the game until its event loop ends.
#include <cstdio>
#include <filesystem>
#include <string>

#include "gameDB.h"
#include "paths.h"
#include "swapgrid.h"
#include "swapgrid_files.h"
#include "swapgrid_record.h"

int main(int argc, char** argv)
{
    // Diagnostics show as they happen even when standard output is a pipe or a file, and
    // are not lost with the buffer when the process is killed.
#ifdef _WIN32
    // Windows' C library buffers a line-buffered stream fully.
    setvbuf(stdout, nullptr, _IONBF, 0);
#else
    setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
    CommandLine accepted;
    if (!checkCommandLine(argc, argv, accepted))
        return 2;
    if (accepted.m_showHelp || accepted.m_showVersion)
    {
        if (accepted.m_showHelp)
            printHelp();
        else
            printVersion();
        return 0;
    }
    MoveScript script;
    std::string reason;
    if (!accepted.m_replay.empty() && !readMoveScript(accepted.m_replay, script, reason))
    {
        printf("%s\n", reason.c_str());
        return 2;
    }
    startUpProgress(0, c_startUpSteps);
    if (!locateGameFiles(argv[0]))
        return 1;
    startUpProgress(1, c_startUpSteps);
    if (!accepted.m_db.empty())
    {
        // A designer's database, named from where the game was started.
        FileLayout layout = fileLayout();
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(accepted.m_db, error);
        layout.m_databaseName = error ? accepted.m_db : absolute.string();
        setFileLayout(layout);
    }
    // Without its patterns the game would accept every swap and never score: it stops here,
    // before any window, rather than play without rules.
    std::string problem;
    if (!checkGameDB(databasePath().c_str(), problem))
    {
        printf("rule database %s: %s\n", databasePath().c_str(), problem.c_str());
        return 1;
    }
    MyApp app(argc, argv, accepted);
    const int status = app.run();
    // Closing the window, SIGTERM and SIGINT all end the event loop: the running game's
    // score is not lost with the process.
    saveRecordAtExit(app.m_window);
    return status;
}

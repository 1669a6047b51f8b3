// The record rule between copies of the game, the start-up check of the save file, and
// the save when the program ends.
#include "swapgrid_record.h"

#include <climits>
#include <cstdio>

#include "files.h"
#include "swapgrid.h"

namespace
{
std::string lockPath()
{
    return std::string(saveFileName) + ".lock";
}
}  // namespace

bool saveRecord(SavedState& a_state)
{
    FileLock lock;
    lockFile(lock, lockPath().c_str());
    SavedState onDisk{INT_MIN, ""};
    if (loadState(onDisk) && onDisk.m_highestScore > a_state.m_highestScore)
        a_state = onDisk;
    const bool saved = saveState(a_state);
    unlockFile(lock);
    return saved;
}

bool keepUnreadableSaveAside(const SavedState& a_state)
{
    FileLock lock;
    lockFile(lock, lockPath().c_str());
    bool keep = false;
    switch (fileKind(saveFileName))
    {
    case FileKind::Missing:
        break;
    case FileKind::Other:
        printf("%s is not a regular file: the game goes on without the record\n", saveFileName);
        break;
    case FileKind::Regular:
        std::string bytes;
        keep = !readRegularFile(saveFileName, bytes) || (!bytes.empty() && bytes != savedStateBytes(a_state));
        break;
    }
    bool kept = true;
    if (keep)
    {
        std::string aside;
        kept = keepFileAside(saveFileName, ".unreadable", aside);
        if (kept)
            printf("%s could not be read as it is: kept as %s\n", saveFileName, aside.c_str());
        else
            printf("%s could not be read as it is, nor kept aside: left as it is\n", saveFileName);
    }
    unlockFile(lock);
    return kept;
}

bool raiseRecord(SavedState& a_state, int a_score)
{
    if (a_score <= a_state.m_highestScore)
        return false;
    a_state.m_highestScore = a_score;
    return true;
}

void saveRecordAtExit(MyWindow& a_window)
{
    if (raiseRecord(a_window.m_savedState, a_window.m_game.m_score))
        a_window.save();
}

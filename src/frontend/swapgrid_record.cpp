// The record rule between copies of the game, the judgement of a player's file before a
// write replaces it, writes owed to a later frame, and the save when the program ends.
#include "swapgrid_record.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include "files.h"
#include "paths.h"
#include "windowing.h"
#include "words.h"

namespace
{
// How long a frame's write waits for the lock, and how long a write keeps finding it
// taken before it is made without it.
const int c_frameLockWaitMs = 5;
const long long c_lockPatienceMs = 2000;
// At exit there is no later frame, and a signal's sender waits about a second.
const int c_exitLockWaitMs = 200;
// A settings write this soon after the last one is not synced to the disk by itself.
const long long c_syncSpacingMs = 100;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool emptyOrSaveFile(const std::string& a_bytes)
{
    return a_bytes.empty() || readsAsWritten(a_bytes);
}

bool emptyOrSettingsFile(const std::string& a_bytes)
{
    Settings settings;
    return readSettingsText(settings, a_bytes, nullptr) == 0;
}

// Judges the file at a_path before a write replaces it: true when the write may go ahead,
// with the file's bytes in a_held when it could be read. A file the game would not write
// back as it is (a_asWritten) is kept aside first, one line saying so; through a link only
// the player's own file that already is such a file (or is empty) is written.
bool mayReplace(const char* a_path, bool (*a_asWritten)(const std::string&), const char* a_what, std::string& a_held,
                std::string& a_reason)
{
    FileFacts facts;
    if (!fileFacts(a_path, facts, a_reason))
        return false;
    if (facts.m_kind == FileKind::Other)
    {
        a_reason = "not a regular file";
        return false;
    }
    if (facts.m_kind == FileKind::Missing)
    {
        if (facts.m_link)
            a_reason = "a link to a missing file";
        return !facts.m_link;
    }
    if (facts.m_link && !facts.m_ours)
    {
        a_reason = "a link to a file of another user";
        return false;
    }
    std::string why;
    const bool read = readRegularFile(a_path, c_recordFileLimit, a_held, why);
    if (read && a_asWritten(a_held))
        return true;
    if (facts.m_link)
    {
        a_reason = std::string("a link to a file that is not a ") + a_what + (read ? "" : " (" + why + ")");
        return false;
    }
    std::string aside;
    if (!keepFileAside(a_path, ".unreadable", aside))
    {
        a_reason = "it could not be read as it is, nor kept aside";
        return false;
    }
    printf("%s could not be read as it is: kept as %s\n", a_path, aside.c_str());
    return true;
}

// A write made (or given up) at last: said as the caller's kind of file says it.
void noteOutcome(OwedWrite& a_write, bool a_done, const std::string& a_reason, const char* a_failure,
                 const std::string& a_path)
{
    a_write.m_owed = !a_done;
    a_write.m_waitingForLock = false;
    if (a_done)
    {
        a_write.m_said.clear();
        recordSaved();
        return;
    }
    if (a_failure)
        printf("%s", a_failure);
    if (a_reason != a_write.m_said)
        printf("swapgrid: %s cannot be written: %s\n", a_path.c_str(), a_reason.c_str());
    a_write.m_said = a_reason;
}

// Whether a write that found the lock taken is to wait for a later frame.
bool waitForLock(OwedWrite& a_write)
{
    const long long now = nowMs();
    if (!a_write.m_waitingForLock)
    {
        a_write.m_waitingForLock = true;
        a_write.m_waitStartMs = now;
    }
    return now - a_write.m_waitStartMs < c_lockPatienceMs;
}

void saveWindowRecord(PlayerFiles& a_files, SavedState& a_state, int a_lockWaitMs, bool a_mayWait)
{
    OwedWrite& write = a_files.m_record;
    // After long enough, the lock's holder is taken for stopped: the save goes ahead.
    const bool patient = !write.m_waitingForLock || waitForLock(write);
    bool busy = false;
    std::string reason;
    bool saved = saveRecord(a_state, patient ? a_lockWaitMs : -1, busy, reason);
    if (busy)
    {
        if (a_mayWait && waitForLock(write))
            return;
        saved = saveRecord(a_state, -1, busy, reason);
    }
    noteOutcome(write, saved, reason, "error saving state\n", saveFileName);
}

bool writeWindowSettings(PlayerFiles& a_files, const Settings& a_settings, int a_lockWaitMs, bool a_mayWait)
{
    PlayerFiles& files = a_files;
    OwedWrite& write = files.m_settings;
    const std::string path = settingsPath();
    FileLock lock;
    const bool patient = !write.m_waitingForLock || waitForLock(write);
    if (!lockFile(lock, (path + ".lock").c_str(), a_lockWaitMs) && patient && a_mayWait && waitForLock(write))
        return true;
    std::string held;
    std::string reason;
    bool written = mayReplace(path.c_str(), emptyOrSettingsFile, "settings file", held, reason);
    const Settings settings = a_settings;
    const long long now = nowMs();
    const bool sync = !a_mayWait || now - write.m_lastWriteMs >= c_syncSpacingMs;
    written = written &&
              replaceFile(path.c_str(), mergedSettingsBytes(settings, files.m_settingsBase, held), reason, sync);
    if (written)
    {
        files.m_settingsBase = settings;
        write.m_lastWriteMs = now;
        write.m_unsynced = !sync;
    }
    if (lock.m_handle >= 0 && !write.m_leftoversRemoved)
    {
        removeLeftoverTemporaries(path.c_str(), c_recordFileLimit, emptyOrSettingsFile);
        write.m_leftoversRemoved = true;
    }
    unlockFile(lock);
    noteOutcome(write, written, reason, nullptr, path);
    return written;
}
}  // namespace

bool saveRecord(SavedState& a_state, int a_lockWaitMs, bool& a_lockBusy, std::string& a_reason)
{
    FileLock lock;
    const bool locked = a_lockWaitMs >= 0 && lockFile(lock, (std::string(saveFileName) + ".lock").c_str(), a_lockWaitMs);
    a_lockBusy = a_lockWaitMs >= 0 && !locked;
    if (a_lockBusy)
    {
        a_reason = "another copy of the game holds its lock";
        return false;
    }
    std::string held;
    bool saved = mayReplace(saveFileName, emptyOrSaveFile, "save file", held, a_reason);
    if (saved)
    {
        SavedState onDisk{INT_MIN, ""};
        loadStateFromMemory(onDisk, held.data(), held.size());
        if (onDisk.m_highestScore > a_state.m_highestScore)
            a_state = onDisk;
        saved = replaceFile(saveFileName, savedStateBytes(a_state), a_reason);
    }
    if (locked)
        removeLeftoverTemporaries(saveFileName, c_recordFileLimit, emptyOrSaveFile);
    unlockFile(lock);
    return saved;
}

void keepRecord(PlayerFiles& a_files, SavedState& a_state)
{
    saveWindowRecord(a_files, a_state, c_frameLockWaitMs, true);
}

bool keepSettings(PlayerFiles& a_files, const Settings& a_settings)
{
    return writeWindowSettings(a_files, a_settings, c_frameLockWaitMs, true);
}

void makeOwedWrites(PlayerFiles& a_files, SavedState& a_state, const Settings& a_settings)
{
    if (a_files.m_record.m_waitingForLock)
        saveWindowRecord(a_files, a_state, 0, true);
    if (a_files.m_settings.m_waitingForLock)
        writeWindowSettings(a_files, a_settings, 0, true);
}

bool raiseRecord(SavedState& a_state, int a_score)
{
    if (a_score <= a_state.m_highestScore)
        return false;
    a_state.m_highestScore = a_score;
    return true;
}

void saveOwedSettingsAtExit(PlayerFiles& a_files, const Settings& a_settings)
{
    if (a_files.m_settings.m_owed || a_files.m_settings.m_waitingForLock)
        writeWindowSettings(a_files, a_settings, c_exitLockWaitMs, false);
}

void saveFilesAtExit(PlayerFiles& a_files, SavedState& a_state, const Settings& a_settings, bool a_raised)
{
    SavedState onDisk{INT_MIN, ""};
    std::string held;
    std::string reason;
    if (readRegularFile(saveFileName, c_recordFileLimit, held, reason))
        loadStateFromMemory(onDisk, held.data(), held.size());
    if (a_raised || a_files.m_record.m_owed || a_files.m_record.m_waitingForLock ||
        a_state.m_highestScore > onDisk.m_highestScore)
        saveWindowRecord(a_files, a_state, c_exitLockWaitMs, false);
    if (a_files.m_settings.m_owed || a_files.m_settings.m_waitingForLock || a_files.m_settings.m_unsynced)
        writeWindowSettings(a_files, a_settings, c_exitLockWaitMs, false);
}

namespace
{
const char c_recordsFile[] = "records.txt";
const size_t c_recordsFileLimit = 4096;  // a dozen short lines: anything larger is not ours

// records.txt: "kinds = record" lines, the kinds in increasing order.
bool readTileKindsRecords(int a_records[c_numTileTypes + 1])
{
    for (int k = 0; k <= c_numTileTypes; ++k)
        a_records[k] = 0;
    std::string bytes, reason;
    if (!readRegularFile(recordPath(c_recordsFile).c_str(), c_recordsFileLimit, bytes, reason))
        return false;
    size_t at = 0;
    while (at < bytes.size())
    {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        int kinds = 0, record = 0;
        const std::string line = bytes.substr(at, end - at);
        // "KINDS = RECORD" and nothing after it but white space, as sscanf's "%d = %d %c" finds two.
        const char* read = line.c_str();
        if (scanInt(read, kinds) && scanLiteral(read, '=') && scanInt(read, record) &&
            scanEnd(read) && kinds >= 1 && kinds < c_numTileTypes && record > 0)
            a_records[kinds] = record;
        at = end + 1;
    }
    return true;
}
}  // namespace

int tileKindsRecord(int a_kinds)
{
    int records[c_numTileTypes + 1];
    readTileKindsRecords(records);
    return a_kinds >= 0 && a_kinds <= c_numTileTypes ? records[a_kinds] : 0;
}

bool saveTileKindsRecord(int a_kinds, SavedState& a_state)
{
    int records[c_numTileTypes + 1];
    readTileKindsRecords(records);
    if (a_kinds < 1 || a_kinds >= c_numTileTypes)
        return false;
    if (records[a_kinds] >= a_state.m_highestScore)
    {
        a_state.m_highestScore = records[a_kinds];
        return true;
    }
    records[a_kinds] = a_state.m_highestScore;
    std::string bytes;
    for (int k = 1; k < c_numTileTypes; ++k)
        if (records[k] > 0)
            bytes += std::to_string(k) + " = " + std::to_string(records[k]) + "\n";
    return replaceFile(recordPath(c_recordsFile).c_str(), bytes);
}

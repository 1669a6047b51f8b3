/*
 * Turns the saved state into text and back, and holds the path that text lives at. loadState and
 * saveState both go through the global saveFileName, so placeSaveFile has to run before them for
 * the record folder to be used. Loading takes the whole file as bytes and parses them in memory,
 * the same parse readsAsWritten relies on.
 */
#include "state.h"

#include "files.h"
#include "paths.h"
#include "words.h"

namespace
{
const char* const c_saveName = "save.txt";
}  // namespace

const char* saveFileName = c_saveName;

void placeSaveFile()
{
    // Static, because saveFileName goes on pointing into this string after the return.
    static std::string s_path;
    s_path = recordPath(c_saveName);
    saveFileName = s_path.c_str();
}

SaveFile::SaveFile(unsigned int a_mode, const char* a_path) : m_buffer(), m_stream(&m_buffer)
{
    m_buffer.open(a_path, std::ios_base::openmode(a_mode));
}

SaveFile::~SaveFile()
{
    m_buffer.close();
}

std::string savedStateBytes(const SavedState& a_state)
{
    return "highestScore = " + std::to_string(a_state.m_highestScore) + "\nplayerName = " + a_state.m_playerName +
           "\n";
}

bool saveState(const SavedState& a_state)
{
    return replaceFile(saveFileName, savedStateBytes(a_state));
}

void loadStateFromMemory(SavedState& a_state, const char* a_data, size_t a_size)
{
    Words words = wordsOf(a_data, a_size);
    while (wordsGood(words))
    {
        std::string key;
        std::string separator;
        readWord(words, key);
        readWord(words, separator);
        if (key == "highestScore")
            readInt(words, a_state.m_highestScore);
        else if (key == "playerName")
            readWord(words, a_state.m_playerName);
    }
}

bool loadState(SavedState& a_state)
{
    // Only a regular file: opening a FIFO or a device to read would wait, possibly for ever,
    // before any window.
    std::string bytes, reason;
    if (!readRegularFile(saveFileName, c_recordFileLimit, bytes, reason))
        return false;
    loadStateFromMemory(a_state, bytes.data(), bytes.size());
    return true;
}

bool readsAsWritten(const std::string& a_bytes)
{
    // Starts from 0 and an empty name, so a missing key shows up as a difference: empty bytes
    // would be written back as two lines.
    SavedState state{0, std::string()};
    loadStateFromMemory(state, a_bytes.data(), a_bytes.size());
    return a_bytes == savedStateBytes(state);
}

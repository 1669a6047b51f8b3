/*
 * Turns a SavedState into key-value text and back, one save file at a time. saveState builds all
 * the bytes in memory before handing them to replaceFile, while loadState parses words through a
 * SaveFile. Both follow saveFileName, so placeSaveFile has to run before them.
 */
#include "state.h"

#include <sstream>

#include "paths.h"
#include "platform/files.h"

namespace
{
const char* const c_saveName = "save.txt";
}  // namespace

const char* saveFileName = c_saveName;

void placeSaveFile()
{
    // Static because saveFileName keeps pointing into this string after the function returns.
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
    std::ostringstream bytes;
    bytes << "highestScore = " << a_state.m_highestScore << '\n';
    bytes << "playerName = " << a_state.m_playerName << '\n';
    return bytes.str();
}

bool saveState(const SavedState& a_state)
{
    return replaceFile(saveFileName, savedStateBytes(a_state));
}

bool loadState(SavedState& a_state)
{
    // Opening a FIFO or a device to read would wait, possibly for ever, before any window.
    if (fileKind(saveFileName) == FileKind::Other)
        return false;
    SaveFile file(std::ios::in);
    // After the last line one more pass finds no word: key stays empty, matches neither name, and
    // the failed stream ends the loop.
    while (file.m_stream.good())
    {
        std::string key;
        std::string separator;
        file.m_stream >> key >> separator;
        if (key == "highestScore")
            file.m_stream >> a_state.m_highestScore;
        else if (key == "playerName")
            file.m_stream >> a_state.m_playerName;
    }
    return file.m_buffer.is_open();
}

#include "state.h"

#include <cstdio>
#include <filesystem>

#include "paths.h"

namespace
{
const char* const c_saveName = "save.txt";
}  // namespace

const char* saveFileName = c_saveName;

void placeSaveFile()
{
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

namespace
{
// Writes the two lines into an open file; false if a write, the flush or the close failed.
bool writeStateLines(SaveFile& a_file, const SavedState& a_state)
{
    a_file.m_stream << "highestScore = " << a_state.m_highestScore << '\n';
    a_file.m_stream << "playerName = " << a_state.m_playerName << '\n';
    a_file.m_stream.flush();
    bool written = a_file.m_stream.good();
    // Closing writes out whatever is still buffered and can fail on its own.
    return a_file.m_buffer.close() != nullptr && written;
}
}  // namespace

bool saveState(const SavedState& a_state)
{
    // The rename below would replace even a save.txt that may not be written, so that case
    // is refused first, as an open for writing would refuse it. Opening it to append
    // changes nothing in it.
    std::error_code ignored;
    if (std::filesystem::exists(saveFileName, ignored))
    {
        std::filebuf probe;
        if (!probe.open(saveFileName, std::ios::out | std::ios::app))
            return false;
    }
    // Truncating save.txt in place would lose the record whenever a write fails or the
    // process dies part-way, so the new file is completed beside it and then renamed over
    // it, which replaces it in one step.
    std::string temporary = std::string(saveFileName) + ".tmp";
    {
        SaveFile file(std::ios::out, temporary.c_str());
        // Whatever stops the open (a directory of that name, say) is left alone.
        if (!file.m_buffer.is_open())
            return false;
        if (!writeStateLines(file, a_state))
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), saveFileName) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool loadState(SavedState& a_state)
{
    SaveFile file(std::ios::in);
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

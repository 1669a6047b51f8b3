#include "state.h"

#include <sstream>

#include "paths.h"
#include "files.h"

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

namespace
{
// Reads bytes in place, without copying them into a stream of their own.
class MemoryBuffer : public std::streambuf
{
public:
    MemoryBuffer(const char* a_data, size_t a_size)
    {
        char* begin = const_cast<char*>(a_data);
        setg(begin, begin, begin + a_size);
    }
};
}  // namespace

void loadStateFromMemory(SavedState& a_state, const char* a_data, size_t a_size)
{
    MemoryBuffer buffer(a_data, a_size);
    std::istream stream(&buffer);
    while (stream.good())
    {
        std::string key;
        std::string separator;
        stream >> key >> separator;
        if (key == "highestScore")
            stream >> a_state.m_highestScore;
        else if (key == "playerName")
            stream >> a_state.m_playerName;
    }
}

bool loadState(SavedState& a_state)
{
    // Opening a FIFO or a device to read would wait, possibly for ever, before any window.
    if (fileKind(saveFileName) == FileKind::Other)
        return false;
    SaveFile file(std::ios::in);
    if (!file.m_buffer.is_open())
        return false;
    // One byte past the limit tells a file that is too large without reading it all.
    std::string bytes(c_recordFileLimit + 1, '\0');
    bytes.resize(size_t(file.m_buffer.sgetn(&bytes[0], std::streamsize(bytes.size()))));
    if (bytes.size() > c_recordFileLimit)
        return false;
    loadStateFromMemory(a_state, bytes.data(), bytes.size());
    return true;
}

bool readsAsWritten(const std::string& a_bytes)
{
    SavedState state{0, std::string()};
    loadStateFromMemory(state, a_bytes.data(), a_bytes.size());
    return a_bytes == savedStateBytes(state);
}

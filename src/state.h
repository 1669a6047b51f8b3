// The saved state: the highest score and the player's name, kept between runs in the
// key-value text file save.txt of the working directory.
#pragma once

#include <fstream>
#include <iostream>
#include <string>

struct SavedState
{
    int m_highestScore;
    std::string m_playerName;
};

extern const char* saveFileName;

// A text stream over the save file, opened with the given std::ios open mode.
class SaveFile
{
public:
    explicit SaveFile(unsigned int a_mode);
    ~SaveFile();

    std::filebuf m_buffer;
    std::iostream m_stream;
};

bool saveState(const SavedState& a_state);
bool loadState(SavedState& a_state);

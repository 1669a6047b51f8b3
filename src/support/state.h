// The saved state: the highest score and the player's name, kept between runs in the
// key-value text file save.txt, in the working directory unless the file layout (paths.h)
// keeps the player's record elsewhere.
//
// The file holds "highestScore = <n>" and "playerName = <name>" lines. Reading goes by
// whitespace-separated words (key, any separator word, value), so a name survives a save
// and load only when it is one word. A save is written to a new file of a unique name
// beside save.txt (beside its target when save.txt is a symbolic link, which stays one),
// synced to the disk and renamed over it only once complete, so a failed or interrupted save
// leaves the previous file whole, and two processes saving at once never mix their files.
// Only a regular file is read or replaced: a FIFO or device of that name is never opened,
// and a file larger than c_recordFileLimit (paths.h) is not read.
// Limits: saving writes exactly the state it is given; keeping the higher record of two
// processes, and judging a file before it is replaced, is the caller's (it holds the lock).
// A process killed mid-save leaves its temporary file (save.txt.partial-XXXXXX) behind.
#pragma once

#include <fstream>
#include <iostream>
#include <string>

struct SavedState
{
    int m_highestScore;
    std::string m_playerName;
};

// The save file's path: "save.txt" until placeSaveFile points it elsewhere.
extern const char* saveFileName;
// Points saveFileName at save.txt of the current file layout's record folder; a host calls
// it once after setting the layout.
void placeSaveFile();

// A text stream over the save file (or over a_path), opened with the given std::ios open
// mode. A failed open leaves m_buffer closed; the destructor closes it.
class SaveFile
{
public:
    explicit SaveFile(unsigned int a_mode, const char* a_path = saveFileName);
    ~SaveFile();

    std::filebuf m_buffer;
    std::iostream m_stream;
};

// The file's bytes for a_state, exactly as saveState writes them.
std::string savedStateBytes(const SavedState& a_state);
// Writes the whole file; false, with save.txt as it was, when it could not be written.
bool saveState(const SavedState& a_state);
// Reads the fields the file holds into a_state; true whenever the file could be opened,
// whatever it contains; false, with nothing read, for a save file that is no regular file
// or is larger than c_recordFileLimit. A field whose key is missing keeps its value.
bool loadState(SavedState& a_state);
// Whether a_bytes are exactly what saving the state read from them writes back: a save
// file the game takes as it is, so replacing it loses nothing.
bool readsAsWritten(const std::string& a_bytes);
// Reads the fields that a_size bytes of save file text hold into a_state, as loadState does.
void loadStateFromMemory(SavedState& a_state, const char* a_data, size_t a_size);

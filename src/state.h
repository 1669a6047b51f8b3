// The saved state: the highest score and the player's name, kept between runs in the
// key-value text file save.txt, in the working directory unless the file layout (paths.h)
// keeps the player's record elsewhere.
//
// The file holds "highestScore = <n>" and "playerName = <name>" lines. Reading goes by
// whitespace-separated words (key, any separator word, value), so a name survives a save
// and load only when it is one word. A save is written to save.txt.tmp beside it and
// renamed over save.txt only once complete, so a failed or interrupted save leaves the
// previous file whole; this relies on rename replacing its target, as POSIX systems do.
// Limits: the file is not locked, so two processes saving at once share the temporary file;
// nothing is synced to the disk, so a power cut right after a save may lose it on file
// systems that do not order the rename after the data.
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

// Writes the whole file; false, with save.txt as it was, when it could not be written.
bool saveState(const SavedState& a_state);
// Reads the fields the file holds into a_state; true whenever the file could be opened,
// whatever it contains. A field whose key is missing keeps its value.
bool loadState(SavedState& a_state);

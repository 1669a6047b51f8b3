// Shared plumbing of the fuzz targets: every target runs in a private temporary working
// directory and hands its input to the real loader as a file, as the game would read it.
#pragma once

#include <cstddef>
#include <cstdint>

// Creates the temporary directory and makes it the working directory (once per process);
// the directory is removed again when the process exits normally.
void enterFuzzWorkDir();
// Writes the input to a_path (relative to the working directory); false if it cannot.
bool writeFuzzInput(const char* a_path, const uint8_t* a_data, size_t a_size);

// Shared plumbing of the fuzz targets. Loaders that read memory are fed the input directly;
// the few inputs that must be files (a database, the picture a sheet names) are written to a
// private scratch folder. The working directory is never changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// a_name inside the scratch folder, which is created once per process and removed again
// when the process exits normally.
std::string fuzzScratchPath(const char* a_name);
// Writes the input to a_path; false if it cannot.
bool writeFuzzInput(const std::string& a_path, const uint8_t* a_data, size_t a_size);

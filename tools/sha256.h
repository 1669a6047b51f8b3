// SHA-256 of a file, so that a run's results name the exact rule database they were
// played on. Standard library only; reads the whole file through a small buffer.
#pragma once

#include <string>

// The lower-case hexadecimal digest of the file's bytes; false when it cannot be read.
bool sha256File(const std::string& a_path, std::string& a_digest);
// The digest of bytes held in memory.
std::string sha256Hex(const std::string& a_bytes);

// Test helpers for code that reads or writes files relative to the working directory:
// a scoped temporary working directory, optionally stocked with the game's data files.
#pragma once

#include <string>

// Creates a fresh directory under the system's temporary directory and makes it the
// working directory; the destructor restores the previous one and removes the directory.
class TempWorkDir
{
public:
    enum Contents
    {
        Empty,
        WithGameFiles,  // data/ of the repository and build/gameDB.db of this build
    };

    explicit TempWorkDir(Contents a_contents = Empty);
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    const std::string& path() const { return m_path; }

    std::string m_path;
    std::string m_previous;
};

// Whole-file helpers for fixtures.
std::string readFile(const std::string& a_path);
bool writeFile(const std::string& a_path, const std::string& a_bytes);

// Runs a_command through the shell: its exit status, or -1 when it did not exit normally.
int commandStatus(const std::string& a_command);

// Paths of this checkout and of this build tree (absolute).
std::string sourcePath(const std::string& a_relative);
std::string binaryPath(const std::string& a_relative);

// Runs a_function with standard output redirected and returns what it printed.
template <typename F>
std::string captureStdout(F a_function);

#include "testdir_impl.h"

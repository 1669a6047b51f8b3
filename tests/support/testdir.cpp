/*
 * Gives tests a scratch working directory, whole-file access, absolute paths into the source and
 * build trees, and capture of standard output. The capture works on the file descriptor, not the
 * stdio stream, so it also catches output of child processes. Both the working directory and
 * descriptor 1 belong to the whole process, so nested uses must be undone in reverse order.
 */
#include "testdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir(Contents a_contents)
{
    m_previous = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "swapgrid-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string. On failure m_path stays empty,
    // which tells the destructor to remove nothing.
    if (!mkdtemp(pattern.data()))
    {
        ADD_FAILURE() << "cannot create a temporary directory";
        return;
    }
    m_path = pattern;
    if (a_contents == WithGameFiles)
    {
        fs::copy(sourcePath("data"), fs::path(m_path) / "data", fs::copy_options::recursive);
        fs::create_directory(fs::path(m_path) / "build");
        fs::copy_file(binaryPath("gameDB.db"), fs::path(m_path) / "build" / "gameDB.db");
    }
    fs::current_path(m_path);
}

TempWorkDir::~TempWorkDir()
{
    std::error_code ignored;
    // Leaves the directory before deleting it; the error_code overloads report failures without
    // throwing from a destructor.
    fs::current_path(m_previous, ignored);
    if (!m_path.empty())
        fs::remove_all(m_path, ignored);
}

std::string readFile(const std::string& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool writeFile(const std::string& a_path, const std::string& a_bytes)
{
    std::ofstream out(a_path, std::ios::binary | std::ios::trunc);
    out << a_bytes;
    return bool(out);
}

std::string sourcePath(const std::string& a_relative)
{
    return std::string(SWAPGRID_SOURCE_DIR) + "/" + a_relative;
}

std::string binaryPath(const std::string& a_relative)
{
    return std::string(SWAPGRID_BINARY_DIR) + "/" + a_relative;
}

int beginStdoutCapture()
{
    // Text still buffered belongs to the old output and must go there before the switch.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    FILE* sink = tmpfile();
    dup2(fileno(sink), STDOUT_FILENO);
    // Descriptor 1 still refers to the temporary file, so it lives on until endStdoutCapture
    // replaces it.
    fclose(sink);
    return saved;
}

std::string endStdoutCapture(int a_saved)
{
    fflush(stdout);
    off_t size = lseek(STDOUT_FILENO, 0, SEEK_END);
    std::string text(size > 0 ? size_t(size) : 0, '\0');
    // Reads from offset 0 regardless of the file position, which the seek left at the end.
    ssize_t got = text.empty() ? 0 : pread(STDOUT_FILENO, text.data(), text.size(), 0);
    text.resize(got > 0 ? size_t(got) : 0);
    dup2(a_saved, STDOUT_FILENO);
    close(a_saved);
    return text;
}

int commandStatus(const std::string& a_command)
{
    int status = std::system(a_command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

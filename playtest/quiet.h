// Running rules code without its diagnostics: the rules and the database loader print to
// standard output and standard error, which are not playtest's own output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "workers.h"

// Runs a_call with file descriptor a_fd (standard output or error) sent to the null device, and
// returns what it returns.
template <typename F>
auto silenced(int a_fd, F a_call)
{
    FILE* stream = a_fd == STDOUT_FILENO ? stdout : stderr;
    fflush(stream);
    int saved = dup(a_fd);
    int null = open(c_nullDevice, O_WRONLY);
    if (null >= 0)
    {
        dup2(null, a_fd);
        close(null);
    }
    auto result = a_call();
    fflush(stream);
    if (saved >= 0)
    {
        dup2(saved, a_fd);
        close(saved);
    }
    return result;
}

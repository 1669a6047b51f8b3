// Implementation of captureStdout: standard output goes to a temporary file for the call.
#pragma once

#include <cstdio>
#include <unistd.h>

int beginStdoutCapture();
std::string endStdoutCapture(int a_saved);

template <typename F>
std::string captureStdout(F a_function)
{
    int saved = beginStdoutCapture();
    a_function();
    return endStdoutCapture(saved);
}

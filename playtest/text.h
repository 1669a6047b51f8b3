// The text playtest's forms are made of: printf into a string, and numbers with fixed
// decimals, which read the same on every machine and after a merge.
#pragma once

#include <string>

std::string format(const char* a_format, ...) __attribute__((format(printf, 1, 2)));
// "null" for a value that is not finite; never "-0.0".
std::string number(double a_value, int a_decimals = 3);

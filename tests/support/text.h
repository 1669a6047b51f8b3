// Text helpers shared by the tests: building expected output and counting what was printed.
#pragma once

#include <string>

// a_text a_times over.
inline std::string repeat(const std::string& a_text, int a_times)
{
    std::string all;
    for (int i = 0; i < a_times; ++i)
        all += a_text;
    return all;
}

// How often a_part occurs in a_text, overlapping occurrences included.
inline size_t countOf(const std::string& a_text, const std::string& a_part)
{
    size_t count = 0;
    for (size_t at = a_text.find(a_part); at != std::string::npos; at = a_text.find(a_part, at + 1))
        ++count;
    return count;
}

// patterntool's reading of pattern drawings, on arbitrary text, read through a stream
// over the input as patterntool reads tools/patterns.txt, and the build's sheet check on
// the same text; the listing and the check's messages are discarded.
#include <cstdio>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "patternsheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 64 * 1024)
        return -1;
    static FILE* s_sink = fopen("/dev/null", "w");
    // A stream over no bytes at all cannot be opened; the empty file stands in.
    FILE* input = a_size > 0 ? fmemopen(const_cast<uint8_t*>(a_data), a_size, "r") : fopen("/dev/null", "r");
    if (!input)
        return 0;
    compilePatterns(input, s_sink);
    fclose(input);
    std::istringstream sheet(std::string(reinterpret_cast<const char*>(a_data), a_size));
    checkPatternSheet(sheet, "patterns.txt", s_sink, false);
    return 0;
}

// patterntool's reading of pattern drawings, on arbitrary text, read through a stream
// over the input as patterntool reads tools/patterns.txt; the listing is discarded.
#include <cstdio>

#include "fuzz_support.h"

int compilePatterns(FILE* a_input, FILE* a_output);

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
    return 0;
}

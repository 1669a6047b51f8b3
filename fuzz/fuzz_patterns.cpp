// patterntool's reading of pattern drawings, on arbitrary text. The input goes through a
// file as patterntool would read tools/patterns.txt; the listing is discarded.
#include <cstdio>

#include "fuzz_support.h"

int compilePatterns(FILE* a_input, FILE* a_output);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 64 * 1024)
        return -1;
    enterFuzzWorkDir();
    if (!writeFuzzInput("patterns.txt", a_data, a_size))
        return 0;
    static FILE* s_sink = fopen("/dev/null", "w");
    FILE* input = fopen("patterns.txt", "r");
    if (!input)
        return 0;
    compilePatterns(input, s_sink);
    fclose(input);
    return 0;
}

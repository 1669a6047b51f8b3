// loadState on an arbitrary save.txt.
#include "fuzz_support.h"
#include "state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 64 * 1024)
        return -1;
    enterFuzzWorkDir();
    if (!writeFuzzInput(saveFileName, a_data, a_size))
        return 0;
    SavedState state{0, std::string()};
    loadState(state);
    return 0;
}

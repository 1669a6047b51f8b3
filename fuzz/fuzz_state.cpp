// The saved state's reading on arbitrary save file text.
#include "fuzz_support.h"
#include "state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 64 * 1024)
        return -1;
    SavedState state{0, std::string()};
    loadStateFromMemory(state, reinterpret_cast<const char*>(a_data), a_size);
    return 0;
}

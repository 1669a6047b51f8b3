#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
char s_scratch[] = "/tmp/swapgrid-fuzz-XXXXXX";

int removeEntry(const char* a_path, const struct stat*, int, struct FTW*)
{
    return remove(a_path);
}

// Long runs start many processes (one per job and per reproduction); without this every
// one of them would leave its folder behind.
void removeScratch()
{
    nftw(s_scratch, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
}  // namespace

std::string fuzzScratchPath(const char* a_name)
{
    static bool s_made = false;
    if (!s_made)
    {
        if (!mkdtemp(s_scratch))
        {
            perror("cannot make a scratch folder");
            abort();
        }
        atexit(removeScratch);
        s_made = true;
    }
    return std::string(s_scratch) + "/" + a_name;
}

bool writeFuzzInput(const std::string& a_path, const uint8_t* a_data, size_t a_size)
{
    FILE* file = fopen(a_path.c_str(), "wb");
    if (!file)
        return false;
    bool written = fwrite(a_data, 1, a_size, file) == a_size;
    return fclose(file) == 0 && written;
}

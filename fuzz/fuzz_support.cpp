#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
char s_workDir[] = "/tmp/swapgrid-fuzz-XXXXXX";

int removeEntry(const char* a_path, const struct stat*, int, struct FTW*)
{
    return remove(a_path);
}

// Long runs start many processes (one per job and per reproduction); without this every
// one of them would leave its directory behind.
void removeWorkDir()
{
    nftw(s_workDir, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
}  // namespace

void enterFuzzWorkDir()
{
    static bool s_entered = false;
    if (s_entered)
        return;
    if (!mkdtemp(s_workDir) || chdir(s_workDir) != 0)
    {
        perror("cannot enter a temporary directory");
        abort();
    }
    atexit(removeWorkDir);
    mkdir("build", 0700);
    mkdir("data", 0700);
    s_entered = true;
}

bool writeFuzzInput(const char* a_path, const uint8_t* a_data, size_t a_size)
{
    FILE* file = fopen(a_path, "wb");
    if (!file)
        return false;
    bool written = fwrite(a_data, 1, a_size, file) == a_size;
    return fclose(file) == 0 && written;
}

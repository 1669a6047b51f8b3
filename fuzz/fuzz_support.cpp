#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

void enterFuzzWorkDir()
{
    static bool s_entered = false;
    if (s_entered)
        return;
    char pattern[] = "/tmp/swapgrid-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0)
    {
        perror("cannot enter a temporary directory");
        abort();
    }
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

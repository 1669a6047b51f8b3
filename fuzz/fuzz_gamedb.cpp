// loadGameDB and the start-up check of the database on arbitrary bytes written as a
// database file.
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "gameDB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 256 * 1024)
        return -1;
    static const std::string s_path = fuzzScratchPath("gameDB.db");
    // A database file that declares write-ahead logging makes SQLite create files beside it;
    // left over, they would be read with the next input, and no finding would reproduce.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        remove((s_path + suffix).c_str());
    if (!writeFuzzInput(s_path, a_data, a_size))
        return 0;
    std::string problem;
    checkGameDB(s_path.c_str(), problem);
    GameDB db;
    loadGameDB(db, s_path.c_str());
    return 0;
}

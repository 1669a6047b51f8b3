// loadGameDB on arbitrary bytes written as build/gameDB.db.
#include <cstdio>

#include "fuzz_support.h"
#include "gameDB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 256 * 1024)
        return -1;
    enterFuzzWorkDir();
    // A database file that declares write-ahead logging makes SQLite create files beside it;
    // left over, they would be read with the next input, and no finding would reproduce.
    remove("build/gameDB.db-wal");
    remove("build/gameDB.db-shm");
    remove("build/gameDB.db-journal");
    if (!writeFuzzInput("build/gameDB.db", a_data, a_size))
        return 0;
    GameDB db;
    loadGameDB(db);
    return 0;
}

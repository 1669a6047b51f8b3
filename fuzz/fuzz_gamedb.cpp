// loadGameDB on arbitrary bytes written as build/gameDB.db.
#include "fuzz_support.h"
#include "gameDB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 256 * 1024)
        return -1;
    enterFuzzWorkDir();
    if (!writeFuzzInput("build/gameDB.db", a_data, a_size))
        return 0;
    GameDB db;
    loadGameDB(db);
    return 0;
}

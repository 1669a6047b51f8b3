// playtest --sheet on arbitrary sheet text: the sheet check (control bytes, NUL, lines of
// any length), patterntool's compiler, the listing's reading and the database written in
// memory and loaded by the game's own loader, as one path. The check's lines are discarded.
#include <unistd.h>

#include <string>

#include "databases.h"
#include "fuzz_support.h"
#include "quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 64 * 1024)
        return -1;
    static const std::string s_path = fuzzScratchPath("patterns.txt");
    if (!writeFuzzInput(s_path, a_data, a_size))
        return 0;
    RuleSet ruleSet;
    std::string error;
    silenced(STDERR_FILENO, [&] { return buildRuleSetFromSheet(s_path, ruleSet, error); });
    return 0;
}

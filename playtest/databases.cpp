/*
 * Fills a RuleSet from a database file or a pattern sheet and decides which source a run plays. A
 * file is checked, hashed, loaded and only then asked for its pattern names. A sheet is read once
 * into text, then checked, compiled to a listing and written to a shared in-memory database, which
 * the same loader opens by name. A given sheet wins over a given database, and only the default
 * database is compared with its sheet. Failures return false with the reason in a_error, and the
 * RuleSet may be partly filled by then.
 */
#include "databases.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "paths.h"
#include "quiet.h"
#include "ruledb.h"
#include "sha256.h"
#include "workers.h"

namespace
{

const char* const c_defaultSheet = "tools/patterns.txt";

// Leaves m_names either empty or with one entry per pattern in m_patterns order, so one index
// serves both lists. A pattern without a look gets an empty string to keep them in step.
void nameThePatterns(const SheetLooks& a_looks, RuleSet& a_ruleSet)
{
    a_ruleSet.m_names.clear();
    if (a_looks.m_looks.empty())
        return;
    for (const Pattern& pattern : a_ruleSet.m_gameDB.m_patterns)
    {
        const PatternLook* look = findLook(a_looks, pattern.m_id);
        a_ruleSet.m_names.push_back(look ? look->m_name : std::string());
    }
}

// Blank lines are kept, but a final newline adds no extra line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& a_text)
{
    std::vector<std::string> lines;
    std::istringstream in(a_text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

time_t modified(const std::string& a_path, bool& a_exists)
{
    struct stat info;
    a_exists = stat(a_path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return a_exists ? info.st_mtime : 0;
}

// False with the line to say when the default database is older than its sheet.
bool currentWithItsSheet(const std::string& a_database, std::string& a_error)
{
    SheetLooks looks;
    std::string problem;
    if (!readPatternLooks(a_database.c_str(), looks, problem))
        return true;  // the load itself has judged the database; nothing to compare with
    const std::string sheet = dataPath(looks.m_sheet.empty() ? c_defaultSheet : looks.m_sheet);
    bool sheetExists = false;
    bool databaseExists = false;
    const time_t sheetTime = modified(sheet, sheetExists);
    const time_t databaseTime = modified(a_database, databaseExists);
    if (!sheetExists)
        return true;
    bool stale = false;
    // With a recorded hash the contents decide, so merely touching the sheet does not make the
    // database stale. Without one only the times are left, and equal times count as current.
    if (looks.m_sha256.empty())
        stale = databaseTime < sheetTime;
    else
    {
        std::string text;
        stale = readSheetFile(sheet, text, problem) && sha256Hex(text) != looks.m_sha256;
    }
    if (stale)
        a_error = a_database + " is older than " + sheet +
                  ": rebuild it (cmake --build build), play the sheet with --sheet " + sheet +
                  ", or give --allow-stale to play the old one";
    return !stale;
}

}  // namespace

bool loadRuleSet(const std::string& a_path, RuleSet& a_ruleSet, std::string& a_error)
{
    a_ruleSet.m_path = a_path;
    // Judged before anything opens it: a missing file would be created empty by the load,
    // and the read of a FIFO would wait for ever.
    std::string problem;
    if (!checkGameDB(a_path.c_str(), problem))
    {
        a_error = "rule database " + a_path + ": " + problem;
        return false;
    }
    if (!sha256File(a_path, a_ruleSet.m_sha256))
    {
        a_error = "cannot read the rule database " + a_path;
        return false;
    }
    bool loaded = silenced(STDERR_FILENO, [&] { return loadGameDB(a_ruleSet.m_gameDB, a_path.c_str()); });
    if (!loaded)
    {
        a_error = a_path + " is not a rule database";
        return false;
    }
    SheetLooks looks;
    if (!readPatternLooks(a_path.c_str(), looks, problem))
    {
        a_error = "rule database " + a_path + ": " + problem;
        return false;
    }
    nameThePatterns(looks, a_ruleSet);
    return true;
}

bool buildRuleSetFromSheet(const std::string& a_sheet, RuleSet& a_ruleSet, std::string& a_error)
{
    // Every later stage works from this one copy, so an edit to the sheet meanwhile cannot make
    // the rules and the recorded hash disagree.
    std::string text;
    if (!readSheetFile(a_sheet, text, a_error))
        return false;
    int status = 0;
    const std::string messages = printedText(
        [&](FILE* a_stream) {
            std::istringstream in(text);
            return checkPatternSheet(in, a_sheet.c_str(), a_stream, false);
        },
        status);
    // Printed whatever the status is, so warnings show even for a sheet that passes.
    fputs(messages.c_str(), stderr);
    if (status != 0)
    {
        a_error = a_sheet + " holds the mistakes above; nothing is played";
        return false;
    }
    const std::string listingText = printedText(
        [&](FILE* a_stream) {
            FILE* input = readingStream(text);
            if (!input)
                return -1;
            int compiled = compilePatterns(input, a_stream);
            fclose(input);
            return compiled;
        },
        status);
    Listing listing;
    // The status is tested first, so the output of a refused compile is never parsed. When the
    // parsing fails instead, its own reason stays in a_error.
    if (status != 0 || !parseListing(splitLines(listingText), a_sheet.c_str(), listing, a_error))
    {
        if (status != 0)
            a_error = "patterntool's compiler refused " + a_sheet;
        return false;
    }
    SheetLooks looks;
    looks.m_sheet = a_sheet;
    looks.m_sha256 = sha256Hex(text);
    readSheetLooks(text, looks.m_looks);

    // A database of this process's own in memory, kept while this connection is open, and
    // loaded through the game's own loader by its name.
    sqlite3_config(SQLITE_CONFIG_URI, 1);
    // The shared cache lets the loader's separate connection see these tables; without it that
    // connection would open an empty database of its own.
    const std::string name = "file:playtest-sheet-" + std::to_string(getpid()) + "?mode=memory&cache=shared";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                              nullptr) == SQLITE_OK;
    if (!ok)
        a_error = std::string("cannot make a database in memory: ") + sqlite3_errmsg(db);
    ok = ok && writeRuleTables(db, listing, &looks, a_error);
    ok = ok && silenced(STDERR_FILENO, [&] { return loadGameDB(a_ruleSet.m_gameDB, name.c_str()); });
    if (ok)
    {
        // The set is identified by the sheet and the hash of its text, as the database in memory
        // has no file to name.
        a_ruleSet.m_path = a_sheet;
        a_ruleSet.m_sha256 = looks.m_sha256;
        nameThePatterns(looks, a_ruleSet);
    }
    else if (a_error.empty())
        a_error = "the database built from " + a_sheet + " cannot be loaded";
    // Reached on failure too, since SQLite can hand back a handle that needs closing even when the
    // open fails.
    sqlite3_close(db);
    return ok;
}

// Must choose in the same order as loadPlayedRuleSet, or the file checks made before a run would
// guard the wrong file.
std::string playedDatabaseFile(const Options& a_options)
{
    if (!a_options.m_sheet.empty())
        return a_options.m_sheet;
    return a_options.m_db.empty() ? databasePath() : a_options.m_db;
}

bool loadPlayedRuleSet(const Options& a_options, RuleSet& a_ruleSet, std::string& a_error)
{
    if (!a_options.m_sheet.empty())
        return buildRuleSetFromSheet(a_options.m_sheet, a_ruleSet, a_error);
    if (!a_options.m_db.empty())
        return loadRuleSet(a_options.m_db, a_ruleSet, a_error);
    const std::string path = databasePath();
    if (!loadRuleSet(path, a_ruleSet, a_error))
    {
        // Recognises a missing file by the wording checkGameDB gave, so changing that text would
        // silently drop this hint.
        if (fileLayout().m_dataRoot.empty() && a_error.find(": missing") != std::string::npos)
            a_error += " (the default is looked for in the working folder: run from the repository root, or give "
                       "--db or --sheet)";
        return false;
    }
    return a_options.m_allowStale || currentWithItsSheet(path, a_error);
}

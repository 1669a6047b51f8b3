#include "gameDB.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sqlite3.h>

#include "paths.h"

namespace
{

// Column text to a number the way atoi reads it (leading blanks, a sign, decimal digits,
// anything else ends the number), but defined for every input: NULL and text that is not
// a number read as 0, and a value beyond the range saturates instead of overflowing.
long long textToInt64(const char* a_text)
{
    if (!a_text)
        return 0;
    return strtoll(a_text, nullptr, 10);
}

int textToInt(const char* a_text)
{
    long long value = textToInt64(a_text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

uint64_t textToUint64(const char* a_text)
{
    if (!a_text)
        return 0;
    return strtoull(a_text, nullptr, 10);
}

bool firstColumnIsId(int a_columns, char** a_names)
{
    return a_columns > 0 && a_names && a_names[0] && strcmp(a_names[0], "id") == 0;
}

}  // namespace

SqlDB::SqlDB(const char* a_path)
{
    m_isOpen = sqlite3_open(a_path, &m_db) == SQLITE_OK;
    if (!m_isOpen)
        fprintf(stderr, "Can't open database: %s\n", sqlite3_errmsg(m_db));
}

SqlDB::~SqlDB()
{
    sqlite3_close(m_db);
}

bool SqlDB::execute(const char* a_sql, int (*a_callback)(void*, int, char**, char**), void* a_data)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, a_sql, a_callback, a_data, &message) == SQLITE_OK)
        return true;
    fprintf(stderr, "SQL error: %s\n", message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return false;
}

// Row handlers of the two queries: columns by position, 0 to go on, -1 to stop the query.
static int patternsCallback(void* a_data, int a_columns, char** a_values, char** a_names)
{
    if (a_columns != 5 || !firstColumnIsId(a_columns, a_names))
        return -1;
    Pattern pattern;
    pattern.m_id = textToInt(a_values[0]);
    pattern.m_tiles = uint8_t(textToInt(a_values[1]) & 0xff);
    pattern.m_score = uint32_t(textToInt(a_values[2]));
    pattern.m_offsets = textToUint64(a_values[3]);
    pattern.m_lengths = textToUint64(a_values[4]);
    static_cast<GameDB*>(a_data)->m_patterns.push_back(pattern);
    return 0;
}

static int assetCallback(void* a_data, int a_columns, char** a_values, char** a_names)
{
    if (a_columns != 2 || !firstColumnIsId(a_columns, a_names))
        return -1;
    Asset asset;
    asset.m_id = textToInt(a_values[0]);
    asset.m_name = a_values[1] ? a_values[1] : "";
    static_cast<GameDB*>(a_data)->m_assets.push_back(asset);
    return 0;
}

bool loadGameDB(GameDB& a_gameDB)
{
    return loadGameDB(a_gameDB, databasePath().c_str());
}

bool loadGameDB(GameDB& a_gameDB, const char* a_path)
{
    a_gameDB.m_patterns.clear();
    a_gameDB.m_assets.clear();
    SqlDB db(a_path);
    if (!db)
        return false;
    if (!db.execute("select * from patterns", patternsCallback, &a_gameDB))
        return false;
    return db.execute("select * from assets", assetCallback, &a_gameDB);
}

namespace
{
const char* const c_patternColumns = "id, tiles, score, position, length";

// Steps through every row of "select * from patterns"; a_problem is set when that fails.
bool checkPatternsTable(sqlite3* a_db, std::string& a_problem)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(a_db, "select * from patterns", -1, &statement, nullptr) != SQLITE_OK)
    {
        const char* message = sqlite3_errmsg(a_db);
        a_problem = strncmp(message, "no such table", 13) == 0 ? "no table \"patterns\"" : message;
        return false;
    }
    const int columns = sqlite3_column_count(statement);
    const char* first = columns > 0 ? sqlite3_column_name(statement, 0) : nullptr;
    if (columns != 5 || !first || strcmp(first, "id") != 0)
    {
        a_problem = "table \"patterns\" has the columns ";
        for (int i = 0; i < columns; ++i)
            a_problem += std::string(i > 0 ? ", " : "") + sqlite3_column_name(statement, i);
        a_problem += std::string("; expected ") + c_patternColumns;
        sqlite3_finalize(statement);
        return false;
    }
    // Every cell an integer: the load reads text or NULL as 0, which would play on quietly
    // with patterns that never score or never fit.
    int rows = 0;
    int step;
    while (a_problem.empty() && (step = sqlite3_step(statement)) == SQLITE_ROW)
    {
        ++rows;
        if (rows > c_maxPatterns)
            a_problem = "table \"patterns\" holds more than " + std::to_string(c_maxPatterns) + " patterns";
        for (int i = 0; i < columns && a_problem.empty(); ++i)
        {
            const int type = sqlite3_column_type(statement, i);
            if (type != SQLITE_INTEGER)
                a_problem = "table \"patterns\" row " + std::to_string(rows) + ": " + sqlite3_column_name(statement, i) +
                            " is " + (type == SQLITE_NULL   ? "NULL"
                                : type == SQLITE_TEXT ? "text"
                                : type == SQLITE_FLOAT ? "a real number"
                                                       : "a blob") +
                            ", not an integer";
        }
    }
    if (a_problem.empty() && step != SQLITE_DONE)
        a_problem = sqlite3_errmsg(a_db);
    else if (a_problem.empty() && rows == 0)
        a_problem = "table \"patterns\" holds no pattern";
    sqlite3_finalize(statement);
    return a_problem.empty();
}
}  // namespace

bool checkGameDB(const char* a_path, std::string& a_problem)
{
    // Judged before SQLite opens it: a FIFO would block the read of its header.
    std::error_code error;
    // Names are UTF-8, as SQLite takes them on every system.
    const std::filesystem::path path = std::filesystem::u8path(a_path);
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
    {
        a_problem = "missing";
        return false;
    }
    if (!std::filesystem::is_regular_file(status))
    {
        a_problem = "not a regular file";
        return false;
    }
    if (std::filesystem::file_size(path, error) == 0)
    {
        a_problem = "empty";
        return false;
    }
    sqlite3* db = nullptr;
    bool usable = false;
    if (sqlite3_open_v2(a_path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        a_problem = sqlite3_errmsg(db);
    else
        usable = checkPatternsTable(db, a_problem);
    sqlite3_close(db);
    return usable;
}

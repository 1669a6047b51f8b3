// The rule data: match patterns with their scores and the list of named assets, read from
// the SQLite file that paths.h names (build/gameDB.db of the working directory by default).
// A pattern's columns are packed one byte per box column, the leftmost column in bits 32-39
// of m_offsets (start rows) and m_lengths (tile counts).
//
// Columns are read by position; a NULL cell or text that is not a number reads as 0 (an
// empty name for an asset). The id, tile count and score are read as ints, which saturate
// beyond the int range, the packed columns as unsigned 64-bit numbers. No table fills
// m_tileTypes. Opening a missing file creates an empty one, so the pattern query then fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

typedef int PatternID;
typedef int AssetID;
typedef int TileTypeID;

// The most patterns a rule database may hold: the search tries every pattern at every cell
// after every step, so far more would make one move take seconds. The sheet check, the
// build and checkGameDB refuse more; the load itself reads whatever the table holds.
const int c_maxPatterns = 1000;

struct Pattern
{
    PatternID m_id;
    uint8_t m_tiles;
    uint32_t m_score;
    uint64_t m_offsets;
    uint64_t m_lengths;
};

struct Asset
{
    AssetID m_id;
    std::string m_name;
};

struct TileType
{
    TileTypeID m_id;
    bool m_moveable;
    AssetID m_assetId;
};

struct GameDB
{
    std::vector<Pattern> m_patterns;
    std::vector<Asset> m_assets;
    std::vector<TileType> m_tileTypes;
};

// One open SQLite connection for the duration of a load. Errors go to standard error.
class SqlDB
{
public:
    explicit SqlDB(const char* a_path);
    ~SqlDB();
    SqlDB(const SqlDB&) = delete;
    SqlDB& operator=(const SqlDB&) = delete;

    operator bool() const { return m_isOpen; }
    bool execute(const char* a_sql, int (*a_callback)(void*, int, char**, char**), void* a_data);

    sqlite3* m_db = nullptr;
    bool m_isOpen = false;
};

bool loadGameDB(GameDB& a_gameDB);
// The same load from the database file at a_path (the rule designer's simulator plays others).
bool loadGameDB(GameDB& a_gameDB, const char* a_path);

// Whether the database file at a_path can give the game its patterns: a regular, non-empty
// SQLite file whose table "patterns" has the five columns the load reads, the first named
// "id", and at least one row, all readable. It is opened read-only, so a missing file is
// never created. False with a_problem saying in a few words what is wrong.
bool checkGameDB(const char* a_path, std::string& a_problem);

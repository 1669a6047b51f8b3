// The rule database as the build writes it, and what the build carries beside the game's
// tables: patterntool's listing read and checked, the tables "patterns" and "assets" the
// game loads, and two tables of the designer's own that the game never reads, each
// pattern's name and drawing from the sheet ("pattern_looks") and the sheet it came from
// with its SHA-256 ("sheet"). Both the build (gamedbbuild) and playtest's --sheet write
// through here, and playtest reads the looks back through readPatternLooks.
//
// Limits: a listing's column definitions hold only words, commas and blanks (no SQL gets
// in through them); every row is one integer per column; a "score" column holds 0 to
// 1000000; at most c_maxPatterns rows. A database built before the looks were kept has
// neither extra table: it reads as no looks and no sheet, which is not an error.
#pragma once

#include <string>
#include <vector>

#include "gameDB.h"
#include "patternsheet.h"

struct sqlite3;

struct Listing
{
    std::string m_columns;  // the column definitions of "patterns", as patterntool printed them
    int m_columnCount = 0;
    std::vector<std::vector<long long>> m_rows;
};

// One pattern as the sheet shows it: its name (the text after "---", trimmed) and its
// drawing, five lines of five characters, "X" for a tile and "." for none, joined by '\n'.
struct PatternLook
{
    PatternID m_id = 0;
    std::string m_name;
    std::string m_drawing;
};

struct SheetLooks
{
    std::string m_sheet;   // the sheet's file name as the build was given it
    std::string m_sha256;  // lower-case hexadecimal digest of its bytes
    std::vector<PatternLook> m_looks;  // in sheet order, ids counted from 0 as patterntool does
};

// Reads the whole sheet at a_path: a regular file (judged without blocking, so a FIFO never
// holds the reader up) of at most c_maxSheetBytes; false with "<path>: <reason>" in a_error.
bool readSheetFile(const std::string& a_path, std::string& a_text, std::string& a_error);

// Reads patterntool's listing (its lines without their newlines) named a_name in the
// messages; false with "<name>:<line>: <what is wrong>" in a_error.
bool parseListing(const std::vector<std::string>& a_lines, const char* a_name, Listing& a_listing,
                  std::string& a_error);

// The names and drawings of a sheet's patterns, read as patterntool reads the drawings (only
// the first five characters of a drawing line count). Meant for a sheet the check passed.
void readSheetLooks(const std::string& a_text, std::vector<PatternLook>& a_looks);

// Fills an open, empty database with every table in one transaction. a_looks may be null
// (no sheet given: neither extra table is made); otherwise it must hold one look per row.
bool writeRuleTables(sqlite3* a_db, const Listing& a_listing, const SheetLooks* a_looks, std::string& a_error);

// Writes the whole database to a unique temporary beside a_path and renames it over a_path
// once complete, so a failed build leaves nothing and concurrent builds each finish whole.
bool writeRuleDatabase(const std::string& a_path, const Listing& a_listing, const SheetLooks* a_looks,
                       std::string& a_error);

// The looks and the sheet record of the database at a_path (a file name or an SQLite URI),
// opened read-only. True with empty a_looks for a database built without them; false with
// a reason when the file cannot be read or its extra tables are damaged.
bool readPatternLooks(const char* a_path, SheetLooks& a_looks, std::string& a_error);

// The look of the pattern with that id, or null.
const PatternLook* findLook(const SheetLooks& a_looks, PatternID a_id);

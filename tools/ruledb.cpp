/*
 * Builds the rule database from a patterntool listing and reads the pattern looks back out of it.
 * The listing goes through parseListing first, because writeRuleTables puts the column definitions
 * straight into its SQL and sizes its insert by their count; readSheetLooks supplies the optional
 * names and drawings, matched to the rows by position. writeRuleDatabase wraps the table writing
 * in a temporary file and a rename. readPatternLooks goes the other way and checks each stored
 * look before keeping it. Failures travel as false plus a message in a_error.
 */
#include "ruledb.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files.h"
#include "patternsheet.h"

namespace
{

// A name's index is its id in the table "assets", so inserting one in the middle renumbers those
// after it.
const char* const c_assets[] = {
    "data/grid.png",          "data/background.png", "data/title.png",      "data/splash.png",
    "data/sprites-32x32.txt", "data/button.txt",     "data/dialog.txt",     "data/sprites-32x32.png",
    "data/button.png",        "data/dialog.png",
};

const long long c_maxScore = 1000000;
// A name longer than this is cut when read back: a report has no room for more.
const size_t c_longestName = 200;

// A carriage return is not a blank here, so a listing line that still ends in '\r' is refused by
// countColumnDefinitions and parseRow alike.
bool isBlank(char a_c)
{
    return a_c == ' ' || a_c == '\t';
}

// Counts the column definitions, or returns 0 when the text is not a plain list of
// definitions made of words (letters, digits, underscores, not starting with a digit).
int countColumnDefinitions(const std::string& a_text)
{
    int columns = 1;
    bool wordInColumn = false;
    size_t i = 0;
    while (i < a_text.size())
    {
        char c = a_text[i];
        if (isBlank(c))
        {
            ++i;
        }
        else if (c == ',')
        {
            if (!wordInColumn)
                return 0;
            ++columns;
            wordInColumn = false;
            ++i;
        }
        else if (isalpha((unsigned char)c) || c == '_')
        {
            while (i < a_text.size() && (isalnum((unsigned char)a_text[i]) || a_text[i] == '_'))
                ++i;
            wordInColumn = true;
        }
        else
        {
            // Quotes, brackets and semicolons end up here, which keeps the text from closing the
            // "create table" statement that writeRuleTables builds around it.
            return 0;
        }
    }
    // wordInColumn is still false after a trailing comma or for blank text, so both give 0.
    return wordInColumn ? columns : 0;
}

// The position of the column whose definition starts with the word a_name, or -1.
int columnNamed(const std::string& a_definitions, const std::string& a_name)
{
    int column = 0;
    size_t start = 0;
    for (;;)
    {
        size_t end = a_definitions.find(',', start);
        std::string definition = a_definitions.substr(start, end == std::string::npos ? end : end - start);
        size_t first = definition.find_first_not_of(" \t");
        // The name has to end at a blank or at the definition's end, so "score" does not match
        // "scores int". The comparison is case-sensitive, and the first match wins.
        if (first != std::string::npos && definition.compare(first, a_name.size(), a_name) == 0 &&
            (first + a_name.size() == definition.size() || isBlank(definition[first + a_name.size()])))
            return column;
        if (end == std::string::npos)
            return -1;
        start = end + 1;
        ++column;
    }
}

// Parses "int, int, ..." with exactly a_columns decimal integers that fit 64 bits.
bool parseRow(const std::string& a_text, int a_columns, std::vector<long long>& a_values)
{
    a_values.clear();
    const char* p = a_text.c_str();
    for (int column = 0; column < a_columns; ++column)
    {
        while (isBlank(*p))
            ++p;
        if (column > 0)
        {
            if (*p != ',')
                return false;
            ++p;
            while (isBlank(*p))
                ++p;
        }
        // strtoll skips white space and returns 0 for text without digits, so the start of the
        // number is checked here: "1, , 3" fails at the second comma.
        if (!isdigit((unsigned char)*p) && !((*p == '-' || *p == '+') && isdigit((unsigned char)p[1])))
            return false;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // spoil a good value.
        errno = 0;
        char* end = nullptr;
        long long value = strtoll(p, &end, 10);
        if (errno == ERANGE)
            return false;
        a_values.push_back(value);
        p = end;
    }
    while (isBlank(*p))
        ++p;
    // A NUL inside the line would end the parse early and hide the rest.
    return *p == '\0' && size_t(p - a_text.c_str()) == a_text.size();
}

bool execute(sqlite3* a_db, const std::string& a_sql, std::string& a_error)
{
    char* message = nullptr;
    if (sqlite3_exec(a_db, a_sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    a_error = std::string(message ? message : sqlite3_errmsg(a_db)) + "\n  in: " + a_sql;
    sqlite3_free(message);
    return false;
}

// One prepared statement run once per row that a_bind fills.
template <typename Bind>
bool insertEach(sqlite3* a_db, const std::string& a_sql, size_t a_rows, const char* a_table, Bind a_bind,
                std::string& a_error)
{
    // a_bind gets the statement and a row index counted from 0, and has to set each parameter:
    // bindings outlive sqlite3_reset, so one it skipped would keep the previous row's value.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(a_db, a_sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    {
        a_error = std::string(sqlite3_errmsg(a_db)) + "\n  in: " + a_sql;
        return false;
    }
    bool ok = true;
    for (size_t row = 0; ok && row < a_rows; ++row)
    {
        a_bind(statement, row);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        if (!ok)
            a_error = "row " + std::to_string(row + 1) + " of " + a_table + ": " + sqlite3_errmsg(a_db);
        // A stepped statement takes no new bindings until it is reset.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return ok;
}

// Accepts the form readSheetLooks produces: 5 * 6 - 1 = 29 bytes, with newlines at 5, 11, 17 and
// 23 and none after the last row. The null test comes first because an SQL NULL arrives as a null
// pointer.
bool isDrawing(const unsigned char* a_text, int a_bytes)
{
    if (!a_text || a_bytes != c_boxSize * (c_boxSize + 1) - 1)
        return false;
    for (int i = 0; i < a_bytes; ++i)
    {
        const bool lineEnd = i % (c_boxSize + 1) == c_boxSize;
        if (lineEnd ? a_text[i] != '\n' : (a_text[i] != 'X' && a_text[i] != '.'))
            return false;
    }
    return true;
}

}  // namespace

bool readSheetFile(const std::string& a_path, std::string& a_text, std::string& a_error)
{
    a_text.clear();
    std::string reason;
    if (readRegularFile(a_path.c_str(), c_maxSheetBytes, a_text, reason))
        return true;
    // Rewords the size limit in megabytes: 4 << 20 bytes reads as "larger than 4 MB". This leans
    // on the wording of readRegularFile's reason; one that starts otherwise passes through
    // unchanged.
    if (reason.compare(0, strlen("larger than "), "larger than ") == 0)
        reason = "larger than " + std::to_string(c_maxSheetBytes >> 20) + " MB, too large for a sheet";
    a_error = a_path + ": " + reason;
    return false;
}

bool parseListing(const std::vector<std::string>& a_lines, const char* a_name, Listing& a_listing,
                  std::string& a_error)
{
    const std::string at = std::string(a_name) + ":";
    if (a_lines.empty())
    {
        a_error = at + "1: is empty, expected the column definitions";
        return false;
    }
    a_listing = Listing();
    a_listing.m_columns = a_lines[0];
    a_listing.m_columnCount = countColumnDefinitions(a_lines[0]);
    if (a_listing.m_columnCount == 0)
    {
        a_error = at + "1: column definitions may hold only words, commas and blanks: " + a_lines[0];
        return false;
    }
    // This is -1 when the listing has no such column, and the range check below is then skipped.
    const int scoreColumn = columnNamed(a_lines[0], "score");
    std::vector<long long> values;
    for (size_t i = 1; i < a_lines.size(); ++i)
    {
        const std::string line = at + std::to_string(i + 1) + ": ";
        if (!parseRow(a_lines[i], a_listing.m_columnCount, values))
        {
            a_error = line + "malformed row, expected " + std::to_string(a_listing.m_columnCount) +
                      " integers separated by commas: " + a_lines[i].c_str();
            return false;
        }
        if (scoreColumn >= 0 && (values[size_t(scoreColumn)] < 0 || values[size_t(scoreColumn)] > c_maxScore))
        {
            // The score is known to be out of range, so its sign tells which end it missed:
            // 1000001 is "above 1000000", -1 is "below 0".
            const bool above = values[size_t(scoreColumn)] > 0;
            a_error = line + "score " + std::to_string(values[size_t(scoreColumn)]) + " is " +
                      (above ? "above " : "below ") + std::to_string(above ? c_maxScore : 0LL);
            return false;
        }
        // Tested before the row is added, so exactly c_maxPatterns rows still pass.
        if (a_listing.m_rows.size() == size_t(c_maxPatterns))
        {
            a_error = line + "more than " + std::to_string(c_maxPatterns) + " patterns";
            return false;
        }
        a_listing.m_rows.push_back(values);
    }
    return true;
}

// Collects drawing rows until a "---" line closes the pattern, then turns them into one look. Rows
// after the last such line produce no look, just as compilePatterns prints nothing for them.
void readSheetLooks(const std::string& a_text, std::vector<PatternLook>& a_looks)
{
    a_looks.clear();
    const std::string empty = std::string(c_boxSize, '.');
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < a_text.size())
    {
        size_t end = a_text.find('\n', start);
        if (end == std::string::npos)
            end = a_text.size();
        const std::string line = a_text.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, 3, "---") == 0)
        {
            PatternLook look;
            look.m_id = PatternID(a_looks.size());
            // Takes what follows the dashes: "--- Big T " gives "Big T". For "---\r" the first
            // search stops at the '\r' and the second at the dash before it, so the last >= first
            // test leaves the name empty.
            size_t first = line.find_first_not_of("- \t", 3);
            size_t last = line.find_last_not_of(" \t\r");
            if (first != std::string::npos && last != std::string::npos && last >= first)
                look.m_name = line.substr(first, last - first + 1);
            // A drawing may have fewer than five lines; the missing ones are empty rows at the
            // bottom, as clearGrid leaves them in patterntool.
            rows.resize(size_t(c_boxSize), empty);
            for (size_t r = 0; r < rows.size(); ++r)
                look.m_drawing += (r ? "\n" : "") + rows[r];
            a_looks.push_back(look);
            rows.clear();
            continue;
        }
        // Starts from five dots, so a short line such as "XX" becomes "XX...". A character other
        // than 'X' turns into '.', a '\r' included.
        std::string row = empty;
        for (size_t c = 0; c < size_t(c_boxSize) && c < line.size() && line[c] != '\0'; ++c)
            row[c] = line[c] == 'X' ? 'X' : '.';
        if (rows.size() < size_t(c_boxSize))
            rows.push_back(row);
    }
}

bool writeRuleTables(sqlite3* a_db, const Listing& a_listing, const SheetLooks* a_looks, std::string& a_error)
{
    // bindLook pairs looks and rows by index, so the counts have to agree before anything is
    // written.
    if (a_looks && a_looks->m_looks.size() != a_listing.m_rows.size())
    {
        a_error = "the sheet shows " + std::to_string(a_looks->m_looks.size()) + " patterns, the listing holds " +
                  std::to_string(a_listing.m_rows.size());
        return false;
    }
    std::string insert = "insert into patterns values (?";
    for (int i = 1; i < a_listing.m_columnCount; ++i)
        insert += ", ?";
    insert += ")";
    const auto bindPattern = [&](sqlite3_stmt* a_statement, size_t a_row) {
        for (size_t i = 0; i < a_listing.m_rows[a_row].size(); ++i)
            sqlite3_bind_int64(a_statement, int(i + 1), a_listing.m_rows[a_row][i]);
    };
    // SQLITE_STATIC makes no copy, which suits c_assets because its strings last as long as the
    // program.
    const auto bindAsset = [](sqlite3_stmt* a_statement, size_t a_row) {
        sqlite3_bind_int(a_statement, 1, int(a_row));
        sqlite3_bind_text(a_statement, 2, c_assets[a_row], -1, SQLITE_STATIC);
    };
    // Each step runs only after the one before it succeeded, so a_error keeps the first failure.
    // The column text is joined into the statement as it stands, so a_listing has to come from
    // parseListing.
    bool ok = execute(a_db, "begin", a_error) &&
              execute(a_db, "create table patterns (" + a_listing.m_columns + ")", a_error) &&
              insertEach(a_db, insert, a_listing.m_rows.size(), "patterns", bindPattern, a_error) &&
              execute(a_db, "create table assets (id int primary key, name text)", a_error) &&
              insertEach(a_db, "insert into assets values (?, ?)", sizeof c_assets / sizeof c_assets[0], "assets",
                         bindAsset, a_error);
    if (ok && a_looks)
    {
        const auto bindLook = [&](sqlite3_stmt* a_statement, size_t a_row) {
            const PatternLook& look = a_looks->m_looks[a_row];
            // The id the listing gave the row, so a look names the row it was drawn for.
            sqlite3_bind_int64(a_statement, 1, a_listing.m_rows[a_row][0]);
            sqlite3_bind_text(a_statement, 2, look.m_name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(a_statement, 3, look.m_drawing.c_str(), -1, SQLITE_TRANSIENT);
        };
        const auto bindSheet = [&](sqlite3_stmt* a_statement, size_t) {
            sqlite3_bind_text(a_statement, 1, a_looks->m_sheet.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(a_statement, 2, a_looks->m_sha256.c_str(), -1, SQLITE_TRANSIENT);
        };
        ok = execute(a_db, "create table pattern_looks (id int primary key, name text, drawing text)", a_error) &&
             insertEach(a_db, "insert into pattern_looks values (?, ?, ?)", a_looks->m_looks.size(), "pattern_looks",
                        bindLook, a_error) &&
             execute(a_db, "create table sheet (name text, sha256 text)", a_error) &&
             insertEach(a_db, "insert into sheet values (?, ?)", 1, "sheet", bindSheet, a_error);
    }
    // Without this commit the tables are not kept: after a failure the transaction stays open, and
    // closing the connection rolls it back.
    return ok && execute(a_db, "commit", a_error);
}

bool writeRuleDatabase(const std::string& a_path, const Listing& a_listing, const SheetLooks* a_looks,
                       std::string& a_error)
{
    // The temporary lies beside the target, so the rename below stays within one file system and
    // replaces the old file in one step. mkstemp writes the unique name over the six X's in place.
    std::string temporary = a_path + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
    {
        a_error = "cannot create a file beside " + a_path + ": " + strerror(errno);
        return false;
    }
    close(fd);
    // mkstemp makes the file private; the database is read by whoever plays. SQLite opens
    // it by its name below anyway.
    const mode_t mask = umask(0);
    // The mask can be read just by setting it, so the old value is put back at once. A mask of 022
    // gives the file 0666 & ~022 = 0644.
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the file has to exist; the empty one from mkstemp counts as an
    // empty database.
    bool ok = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (!ok)
        a_error = "cannot open " + temporary + ": " + sqlite3_errmsg(db);
    ok = ok && writeRuleTables(db, a_listing, a_looks, a_error);
    if (sqlite3_close(db) != SQLITE_OK && ok)
    {
        a_error = "cannot close " + temporary;
        ok = false;
    }
    // Renamed after the close, so a_path does not show a database still being written.
    if (ok && rename(temporary.c_str(), a_path.c_str()) != 0)
    {
        a_error = "cannot move " + temporary + " to " + a_path + ": " + strerror(errno);
        ok = false;
    }
    // After a successful rename the temporary name is gone; on a failure it is removed here and
    // a_path keeps its old content.
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

// a_error has to be empty on entry, because the row loop takes any text in it as a fault in the
// row.
bool readPatternLooks(const char* a_path, SheetLooks& a_looks, std::string& a_error)
{
    a_looks = SheetLooks();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(a_path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        a_error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "select count(*) from sqlite_master where type = 'table' and "
                                 "name in ('pattern_looks', 'sheet')",
                                 -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_ROW;
    // This is 2 when the build kept the looks. With 0 both blocks below are skipped, and the
    // result is true with empty looks.
    const int tables = ok ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    if (!ok)
        a_error = sqlite3_errmsg(db);
    if (ok && tables == 2)
    {
        // Taking every column and then counting them catches a table of another shape. The tests
        // run left to right, so the column types are read after a row has arrived.
        const char* sql = "select * from sheet";
        ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
             sqlite3_column_count(statement) == 2 && sqlite3_step(statement) == SQLITE_ROW &&
             sqlite3_column_type(statement, 0) == SQLITE_TEXT && sqlite3_column_type(statement, 1) == SQLITE_TEXT;
        if (ok)
        {
            // The text pointers die with sqlite3_finalize, so both are copied into strings first.
            a_looks.m_sheet = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            a_looks.m_sha256 = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        }
        else
            a_error = "table \"sheet\" row 1: not a sheet's name and SHA-256";
        sqlite3_finalize(statement);
    }
    if (ok && tables == 2)
    {
        ok = sqlite3_prepare_v2(db, "select * from pattern_looks", -1, &statement, nullptr) == SQLITE_OK &&
             sqlite3_column_count(statement) == 3;
        if (!ok)
            a_error = "table \"pattern_looks\" is not the build's";
        int step = SQLITE_DONE;
        while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW)
        {
            const std::string row = "table \"pattern_looks\" row " + std::to_string(a_looks.m_looks.size() + 1) + ": ";
            const unsigned char* name = sqlite3_column_text(statement, 1);
            const unsigned char* drawing = sqlite3_column_text(statement, 2);
            if (a_looks.m_looks.size() == size_t(c_maxPatterns))
                a_error = row + "more than " + std::to_string(c_maxPatterns) + " patterns";
            else if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER)
                a_error = row + "the id is not an integer";
            else if (sqlite3_column_type(statement, 1) != SQLITE_TEXT)
                a_error = row + "the name is not text";
            else if (!isDrawing(drawing, sqlite3_column_bytes(statement, 2)))
                a_error = row + "the drawing is not five lines of five \"X\" or \".\"";
            if (!a_error.empty())
            {
                ok = false;
                break;
            }
            PatternLook look;
            look.m_id = PatternID(sqlite3_column_int(statement, 0));
            look.m_name = std::string(reinterpret_cast<const char*>(name)).substr(0, c_longestName);
            look.m_drawing = reinterpret_cast<const char*>(drawing);
            a_looks.m_looks.push_back(look);
        }
        // The loop also ends on a step that is neither a row nor the end, such as a read error in
        // a damaged file.
        if (ok && step != SQLITE_DONE)
        {
            a_error = sqlite3_errmsg(db);
            ok = false;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    // Looks read before a fault are thrown away, so a caller gets all of them or none.
    if (!ok)
        a_looks = SheetLooks();
    return ok;
}

const PatternLook* findLook(const SheetLooks& a_looks, PatternID a_id)
{
    // The returned pointer leads into a_looks and holds as long as its vector is not changed. With
    // a repeated id the first look wins.
    for (const PatternLook& look : a_looks.m_looks)
        if (look.m_id == a_id)
            return &look;
    return nullptr;
}

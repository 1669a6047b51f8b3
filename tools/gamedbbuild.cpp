// gamedbbuild: writes the rule database from patterntool's listing.
//   gamedbbuild <listing> <out.db>
// The listing's first line holds the column definitions of the table "patterns"; every
// further line is one row of comma-separated integers. The table "assets" lists the files
// the game loads. The database is written to "<out.db>.partial" and renamed over <out.db>
// only once complete, so a failed build never leaves a half-written database behind.
//
// Limits: the column definitions may hold only identifiers, type words, commas and blanks
// (so the listing cannot smuggle in SQL); every row must have one integer per column; a
// column named "score" holds 0 to 1000000, far above any pattern's worth and far below
// what a game's running total could not hold.
#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

const char* const c_assets[] = {
    "data/grid.png",          "data/background.png", "data/title.png",      "data/splash.png",
    "data/sprites-32x32.txt", "data/button.txt",     "data/dialog.txt",     "data/sprites-32x32.png",
    "data/button.png",        "data/dialog.png",
};

const long long c_maxScore = 1000000;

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
            return 0;
        }
    }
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
        if (!isdigit((unsigned char)*p) && !((*p == '-' || *p == '+') && isdigit((unsigned char)p[1])))
            return false;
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
    return *p == '\0';
}

bool execute(sqlite3* a_db, const std::string& a_sql)
{
    char* message = nullptr;
    if (sqlite3_exec(a_db, a_sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    fprintf(stderr, "gamedbbuild: %s\n  in: %s\n", message ? message : sqlite3_errmsg(a_db), a_sql.c_str());
    sqlite3_free(message);
    return false;
}

bool readLines(const char* a_path, std::vector<std::string>& a_lines)
{
    std::ifstream in(a_path);
    if (!in)
    {
        fprintf(stderr, "gamedbbuild: cannot open listing %s\n", a_path);
        return false;
    }
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        a_lines.push_back(line);
    }
    if (in.bad())
    {
        fprintf(stderr, "gamedbbuild: error reading listing %s\n", a_path);
        return false;
    }
    return true;
}

// Runs one prepared insert per row; a_rows holds the values already checked.
bool insertRows(sqlite3* a_db, const std::string& a_sql, const std::vector<std::vector<long long>>& a_rows)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(a_db, a_sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    {
        fprintf(stderr, "gamedbbuild: %s\n  in: %s\n", sqlite3_errmsg(a_db), a_sql.c_str());
        return false;
    }
    bool ok = true;
    for (size_t row = 0; ok && row < a_rows.size(); ++row)
    {
        for (size_t i = 0; i < a_rows[row].size(); ++i)
            sqlite3_bind_int64(statement, int(i + 1), a_rows[row][i]);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        if (!ok)
            fprintf(stderr, "gamedbbuild: row %zu of patterns: %s\n", row + 1, sqlite3_errmsg(a_db));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return ok;
}

bool insertAssets(sqlite3* a_db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(a_db, "insert into assets values (?, ?)", -1, &statement, nullptr) != SQLITE_OK)
    {
        fprintf(stderr, "gamedbbuild: %s\n", sqlite3_errmsg(a_db));
        return false;
    }
    bool ok = true;
    int id = 0;
    for (const char* name : c_assets)
    {
        sqlite3_bind_int(statement, 1, id++);
        sqlite3_bind_text(statement, 2, name, -1, SQLITE_STATIC);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        if (!ok)
        {
            fprintf(stderr, "gamedbbuild: asset %s: %s\n", name, sqlite3_errmsg(a_db));
            break;
        }
    }
    sqlite3_finalize(statement);
    return ok;
}

bool writeDatabase(const char* a_path, const std::string& a_columns, int a_columnCount,
                   const std::vector<std::vector<long long>>& a_rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(a_path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        fprintf(stderr, "gamedbbuild: cannot create %s: %s\n", a_path, sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    std::string insert = "insert into patterns values (?";
    for (int i = 1; i < a_columnCount; ++i)
        insert += ", ?";
    insert += ")";
    bool ok = execute(db, "begin") && execute(db, "create table patterns (" + a_columns + ")") &&
              insertRows(db, insert, a_rows) && execute(db, "create table assets (id int primary key, name text)") &&
              insertAssets(db) && execute(db, "commit");
    if (sqlite3_close(db) != SQLITE_OK)
    {
        fprintf(stderr, "gamedbbuild: cannot close %s\n", a_path);
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int a_argc, char** a_argv)
{
    if (a_argc != 3)
    {
        fprintf(stderr, "usage: gamedbbuild <listing> <out.db>\n");
        return 2;
    }
    const char* listingPath = a_argv[1];
    std::vector<std::string> lines;
    if (!readLines(listingPath, lines))
        return 1;
    if (lines.empty())
    {
        fprintf(stderr, "gamedbbuild: %s is empty, expected the column definitions on line 1\n", listingPath);
        return 1;
    }
    int columnCount = countColumnDefinitions(lines[0]);
    if (columnCount == 0)
    {
        fprintf(stderr,
                "gamedbbuild: %s:1: column definitions may hold only words, commas and blanks: %s\n",
                listingPath, lines[0].c_str());
        return 1;
    }
    const int scoreColumn = columnNamed(lines[0], "score");
    std::vector<std::vector<long long>> rows;
    std::vector<long long> values;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        if (!parseRow(lines[i], columnCount, values))
        {
            fprintf(stderr, "gamedbbuild: %s:%zu: malformed row, expected %i integers separated by commas: %s\n",
                    listingPath, i + 1, columnCount, lines[i].c_str());
            return 1;
        }
        if (scoreColumn >= 0 && (values[scoreColumn] < 0 || values[scoreColumn] > c_maxScore))
        {
            const bool above = values[scoreColumn] > 0;
            fprintf(stderr, "gamedbbuild: %s:%zu: score %lli is %s %lli\n", listingPath, i + 1, values[scoreColumn],
                    above ? "above" : "below", above ? c_maxScore : 0LL);
            return 1;
        }
        rows.push_back(values);
    }

    std::string output = a_argv[2];
    std::string partial = output + ".partial";
    std::remove(partial.c_str());
    if (!writeDatabase(partial.c_str(), lines[0], columnCount, rows))
    {
        std::remove(partial.c_str());
        return 1;
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0)
    {
        fprintf(stderr, "gamedbbuild: cannot move %s to %s\n", partial.c_str(), output.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}

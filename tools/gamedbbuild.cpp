// gamedbbuild: writes the rule database from patterntool's listing.
//   gamedbbuild <listing> <out.db> [<sheet>]
// The listing's first line holds the column definitions of the table "patterns"; every
// further line is one row of comma-separated integers. The table "assets" lists the files
// the game loads. Given the sheet the listing was compiled from, the database also keeps
// each pattern's name and drawing and the sheet's SHA-256 (ruledb.h). The database is
// written to a unique temporary beside <out.db> and renamed over it only once complete, so
// a failed build never leaves a half-written database behind and builds running at once
// each leave a whole one.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ruledb.h"
#include "sha256.h"

namespace
{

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

}  // namespace

int main(int a_argc, char** a_argv)
{
    if (a_argc != 3 && a_argc != 4)
    {
        fprintf(stderr, "usage: gamedbbuild <listing> <out.db> [<sheet>]\n");
        return 2;
    }
    std::vector<std::string> lines;
    if (!readLines(a_argv[1], lines))
        return 1;
    Listing listing;
    std::string error;
    if (!parseListing(lines, a_argv[1], listing, error))
    {
        fprintf(stderr, "gamedbbuild: %s\n", error.c_str());
        return 1;
    }
    SheetLooks looks;
    if (a_argc == 4)
    {
        std::string text;
        if (!readSheetFile(a_argv[3], text, error))
        {
            fprintf(stderr, "gamedbbuild: %s\n", error.c_str());
            return 1;
        }
        looks.m_sheet = a_argv[3];
        looks.m_sha256 = sha256Hex(text);
        readSheetLooks(text, looks.m_looks);
    }
    if (!writeRuleDatabase(a_argv[2], listing, a_argc == 4 ? &looks : nullptr, error))
    {
        fprintf(stderr, "gamedbbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

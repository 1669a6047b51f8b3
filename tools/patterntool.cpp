// patterntool: compiles the match patterns drawn in tools/patterns.txt into the rows of the
// rule database's table "patterns". Each pattern is drawn on up to five lines of a 5 x 5
// box ("X" marks a tile, only the first five characters of a line count) and closed by a
// line starting with "---". The listing goes to standard output: the table's column
// definitions, then "id, tiles, score, position, length" per pattern, where position and
// length pack each box column's first marked row and mark count into one byte, the
// leftmost column most significant. --version and --help answer with one line each.
// Other arguments are ignored, which it says on standard error. Standard library only;
// errors end with status -1.
//
// Limits: lines are read in pieces of at most 254 characters (the rest of a longer line is
// a further line); a column's marks are counted wherever they are, although the game reads
// every column as one unbroken run from its first mark; patterns of eight or more tiles
// have no score and are refused.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "patternsheet.h"
#include "version.h"

namespace
{

const int c_scores[c_maxTiles + 1] = {0, 0, 10, 25, 50, 100, 200, 500};

struct PatternGrid
{
    bool m_marks[c_boxSize][c_boxSize];
    int m_lines;
};

void clearGrid(PatternGrid& a_grid)
{
    memset(a_grid.m_marks, 0, sizeof(a_grid.m_marks));
    a_grid.m_lines = 0;
}

void markRow(PatternGrid& a_grid, const char* a_line)
{
    bool* row = a_grid.m_marks[a_grid.m_lines];
    for (int col = 0; col < c_boxSize && a_line[col] != '\0' && a_line[col] != '\n'; ++col)
        row[col] = a_line[col] == 'X';
    ++a_grid.m_lines;
}

// Prints the pattern's listing line; false when it has more tiles than the score table.
bool printPattern(const PatternGrid& a_grid, int a_number, FILE* a_output)
{
    int tiles = 0;
    uint64_t position = 0;
    uint64_t length = 0;
    for (int col = 0; col < c_boxSize; ++col)
    {
        int offset = 0;
        int count = 0;
        for (int row = 0; row < c_boxSize; ++row)
        {
            if (!a_grid.m_marks[row][col])
                continue;
            if (count == 0)
                offset = row;
            ++count;
        }
        tiles += count;
        position = (position << 8) | uint64_t(offset);
        length = (length << 8) | uint64_t(count);
    }
    if (tiles > c_maxTiles)
    {
        fprintf(a_output, "too many tiles in pattern %i\n", a_number);
        return false;
    }
    fprintf(a_output, "%i, %i, %i, %lli, %lli\n", a_number, tiles, c_scores[tiles], (long long)position,
            (long long)length);
    return true;
}

}  // namespace

int compilePatterns(FILE* a_input, FILE* a_output)
{
    PatternGrid grid;
    clearGrid(grid);
    int number = 0;
    fprintf(a_output, "id int primary key, tiles int, score int, position int, length int\n");

    char line[c_linePiece];
    while (fgets(line, sizeof(line), a_input))
    {
        if (strncmp(line, "---", 3) == 0)
        {
            if (!printPattern(grid, number, a_output))
                return -1;
            ++number;
            clearGrid(grid);
            continue;
        }
        if (grid.m_lines == c_boxSize)
        {
            fprintf(a_output, "expecting a deliminator in input\n");
            return -1;
        }
        markRow(grid, line);
    }
    // A read error must not pass for the end of the drawings.
    if (ferror(a_input))
    {
        fprintf(a_output, "error reading input\n");
        return -1;
    }
    return 0;
}

#ifndef PATTERNTOOL_NO_MAIN
int main(int argc, char** argv)
{
    // Any other argument is ignored, as it always was.
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--help") == 0)
        {
            printf("usage: patterntool [--version] [--help]  (reads tools/patterns.txt, prints the pattern rows)\n");
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0)
        {
            printf("patterntool %s\n", SWAPGRID_VERSION);
            return 0;
        }
    }
    const char* path = "tools/patterns.txt";
    // Said on standard error, so the listing and the status stay as they always were.
    if (argc > 1)
    {
        std::string given;
        for (int i = 1; i < argc; ++i)
            given += std::string(i > 1 ? " " : "") + argv[i];
        fprintf(stderr, "patterntool: ignoring %s: patterntool takes no arguments and always reads %s\n",
                given.c_str(), path);
    }
    FILE* input = fopen(path, "r");
    if (!input)
    {
        printf("error opening file: %s\n", path);
        return -1;
    }
    int status = compilePatterns(input, stdout);
    fclose(input);
    return status;
}
#endif

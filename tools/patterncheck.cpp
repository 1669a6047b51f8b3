// patterncheck: the rule database build runs it on the pattern sheet before patterntool, so
// that a drawing patterntool would read otherwise than it looks stops the build instead of
// changing the game.
//   patterncheck [sheet]     (default tools/patterns.txt)
// Prints "<sheet>:<line>: <what is wrong>" on standard error for every such drawing and
// exits with 1; prints nothing and exits with 0 for a sound sheet. It flags lines long
// enough for patterntool to split, indented "---" lines, lower-case "x", marks beyond the
// fifth column, blank lines above a drawing, a column with a gap, more than five drawing
// lines, patterns of fewer than three or more than seven tiles, and a last drawing without
// its "---" line. Standard library only.
#include <cstdio>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "patternsheet.h"

namespace
{

const int c_minTiles = 3;
// The longest line patterntool reads in one piece: the piece holds its newline and the
// terminating zero as well.
const size_t c_longestWholeLine = c_linePiece - 2;

struct DrawingLine
{
    int m_number;
    std::string m_text;
};

struct Checker
{
    const char* m_sheet;
    FILE* m_output;
    int m_problems = 0;

    void report(int a_line, const std::string& a_what)
    {
        fprintf(m_output, "%s:%i: %s\n", m_sheet, a_line, a_what.c_str());
        ++m_problems;
    }
};

bool isBlank(const std::string& a_text)
{
    return a_text.find_first_not_of(" \t\r") == std::string::npos;
}

bool startsDelimiter(const std::string& a_text)
{
    return a_text.compare(0, 3, "---") == 0;
}

// The checks of one drawing, closed by a "---" line.
void checkDrawing(Checker& a_checker, const std::vector<DrawingLine>& a_lines, int a_delimiter)
{
    size_t lastMarked = 0;
    bool anyMarked = false;
    for (size_t i = 0; i < a_lines.size(); ++i)
        if (!isBlank(a_lines[i].m_text))
        {
            lastMarked = i;
            anyMarked = true;
        }
    bool marks[c_boxSize][c_boxSize] = {};
    for (size_t i = 0; i < a_lines.size(); ++i)
    {
        const DrawingLine& line = a_lines[i];
        if (i == size_t(c_boxSize))
        {
            a_checker.report(line.m_number, "more than five drawing lines before the \"---\" line");
            return;
        }
        if (anyMarked && i < lastMarked && isBlank(line.m_text))
            a_checker.report(line.m_number, "blank line in a drawing: it is read as a row without tiles");
        for (size_t col = 0; col < line.m_text.size(); ++col)
        {
            const char c = line.m_text[col];
            if (col >= size_t(c_boxSize) && (c == 'X' || c == 'x'))
            {
                a_checker.report(line.m_number, "mark beyond the fifth column: a drawing is at most five wide");
                break;
            }
            if (c == 'x')
                a_checker.report(line.m_number, "lower-case \"x\" in column " + std::to_string(col + 1) +
                                                    " marks no tile: a tile is \"X\"");
            if (c == 'X')
                marks[i][col] = true;
        }
    }
    int tiles = 0;
    for (int col = 0; col < c_boxSize; ++col)
    {
        int first = -1;
        int last = -1;
        int count = 0;
        for (int row = 0; row < c_boxSize; ++row)
            if (marks[row][col])
            {
                first = first < 0 ? row : first;
                last = row;
                ++count;
            }
        tiles += count;
        if (count > 0 && last - first + 1 != count)
            a_checker.report(a_lines[size_t(first)].m_number,
                             "column " + std::to_string(col + 1) +
                                 " has a gap: the game reads it as an unbroken run from its first mark");
    }
    const int at = a_lines.empty() ? a_delimiter : a_lines[0].m_number;
    if (tiles < c_minTiles)
        a_checker.report(at, "pattern of " + std::to_string(tiles) + " tiles: a match takes at least three");
    else if (tiles > c_maxTiles)
        a_checker.report(at, "pattern of " + std::to_string(tiles) + " tiles: only up to seven have a score");
}

}  // namespace

// The whole check of the sheet read from a_input, named a_sheet in the messages, which go
// to a_output; returns the exit status (0 for a sound sheet, 1 otherwise).
int checkPatternSheet(std::istream& a_input, const char* a_sheet, FILE* a_output)
{
    Checker checker{a_sheet, a_output};
    std::vector<DrawingLine> drawing;
    std::string text;
    int number = 0;
    while (std::getline(a_input, text))
    {
        ++number;
        if (text.size() > c_longestWholeLine)
        {
            checker.report(number, "line of " + std::to_string(text.size()) + " characters: patterntool reads only " +
                                       std::to_string(c_longestWholeLine) + " as one line");
        }
        const size_t indent = text.find_first_not_of(" \t");
        if (startsDelimiter(text) || (indent != std::string::npos && indent > 0 && startsDelimiter(text.substr(indent))))
        {
            if (!startsDelimiter(text))
                checker.report(number, "indented \"---\": patterntool reads it as a drawing line");
            checkDrawing(checker, drawing, number);
            drawing.clear();
            continue;
        }
        drawing.push_back({number, text});
    }
    if (a_input.bad())
    {
        fprintf(a_output, "%s: cannot be read\n", a_sheet);
        return 1;
    }
    for (const DrawingLine& line : drawing)
        if (!isBlank(line.m_text))
        {
            checker.report(line.m_number, "drawing not closed by a \"---\" line: patterntool drops it");
            break;
        }
    return checker.m_problems == 0 ? 0 : 1;
}

#ifndef PATTERNCHECK_NO_MAIN
int main(int a_argc, char** a_argv)
{
    const char* sheet = a_argc > 1 ? a_argv[1] : "tools/patterns.txt";
    std::ifstream input(sheet, std::ios::binary);
    if (!input)
    {
        fprintf(stderr, "%s: cannot be read\n", sheet);
        return 1;
    }
    return checkPatternSheet(input, sheet, stderr);
}
#endif

// patterncheck: the rule database build runs it on the pattern sheet before patterntool, so
// that a drawing patterntool would read otherwise than it looks stops the build instead of
// changing the game.
//   patterncheck [--strict] [sheet]     (default tools/patterns.txt)
// Prints "<sheet>:<line>: <what is wrong>" on standard error for every such drawing and
// exits with 1; prints nothing and exits with 0 for a sound sheet. It flags control bytes,
// lines long enough for patterntool to split, lines of dashes that are not "---", indented
// "---" lines, any mark but "X" (naming it), marks beyond the fifth column, blank lines above
// a drawing, a column with a gap, more than five drawing lines, patterns of fewer than three
// or more than seven tiles, a last drawing without its "---" line, a sheet without any
// pattern and one of more than c_maxPatterns.
// Patterns the game can never (or only by chance) fire are warned about as
// "<sheet>:<line>: warning: ..." without changing the status unless --strict is given: a
// drawing whose first row or column is empty, one that is the same as an earlier pattern,
// and one that always holds an earlier pattern, which the game tries first. Standard
// library only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "gameDB.h"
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
    bool m_dashes;  // already reported as a line of dashes that is not "---"
};

// A drawing that passed every check, as a 5 x 5 bit mask (bit row * 5 + col), for the
// comparisons with the drawings after it.
struct SoundDrawing
{
    int m_pattern;
    int m_line;
    std::string m_name;
    uint32_t m_box;    // the marks where they are drawn
    uint32_t m_shape;  // the marks moved to the box's top-left corner
    int m_width;
    int m_height;
    bool m_anchored;  // first row and first column marked: it matches wherever its shape lies
};

struct Checker
{
    const char* m_sheet;
    FILE* m_output;
    int m_problems = 0;
    int m_warnings = 0;
    std::vector<SoundDrawing> m_sound;

    void report(int a_line, const std::string& a_what)
    {
        fprintf(m_output, "%s:%i: %s\n", m_sheet, a_line, a_what.c_str());
        ++m_problems;
    }

    void warn(int a_line, const std::string& a_what)
    {
        fprintf(m_output, "%s:%i: warning: %s\n", m_sheet, a_line, a_what.c_str());
        ++m_warnings;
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

std::string quoted(char a_c)
{
    return std::string("\"") + a_c + "\"";
}

// The first byte that is not text (a control byte other than a tab, or a carriage return
// before the line's end), or -1.
int firstControlByte(const std::string& a_text)
{
    for (size_t i = 0; i < a_text.size(); ++i)
    {
        const unsigned char c = (unsigned char)a_text[i];
        if ((c < 0x20 && c != '\t' && !(c == '\r' && i + 1 == a_text.size())) || c == 0x7f)
            return int(i);
    }
    return -1;
}

int bit(int a_row, int a_col)
{
    return a_row * c_boxSize + a_col;
}

// Whether a_small, moved anywhere within the box, lies inside a_large.
bool fitsInside(const SoundDrawing& a_small, const SoundDrawing& a_large)
{
    for (int dy = 0; dy + a_small.m_height <= a_large.m_height; ++dy)
        for (int dx = 0; dx + a_small.m_width <= a_large.m_width; ++dx)
        {
            const uint32_t moved = a_small.m_shape << bit(dy, dx);
            if ((moved & ~a_large.m_shape) == 0)
                return true;
        }
    return false;
}

std::string describe(const SoundDrawing& a_drawing)
{
    return "pattern " + std::to_string(a_drawing.m_pattern) +
           (a_drawing.m_name.empty() ? "" : " \"" + a_drawing.m_name + "\"") + " (line " +
           std::to_string(a_drawing.m_line) + ")";
}

// The warnings about a sound drawing the game can never fire, or only by chance.
void warnUnfireable(Checker& a_checker, SoundDrawing a_drawing, const bool a_marks[c_boxSize][c_boxSize])
{
    int top = c_boxSize, left = c_boxSize, bottom = 0, right = 0;
    for (int row = 0; row < c_boxSize; ++row)
        for (int col = 0; col < c_boxSize; ++col)
            if (a_marks[row][col])
            {
                a_drawing.m_box |= 1u << bit(row, col);
                top = std::min(top, row);
                left = std::min(left, col);
                bottom = std::max(bottom, row);
                right = std::max(right, col);
            }
    a_drawing.m_shape = a_drawing.m_box >> bit(top, left);
    a_drawing.m_width = right - left + 1;
    a_drawing.m_height = bottom - top + 1;
    a_drawing.m_anchored = top == 0 && left == 0;
    const int line = a_drawing.m_line;
    if (left > 0)
        a_checker.warn(line, "empty first column: the game also asks the box's top-left cell, which is no tile of "
                             "the pattern, to match, so it fires only by chance; move the drawing left");
    else if (top > 0)
        a_checker.warn(line, "empty first row: the pattern never matches tiles in the board's top row; move the "
                             "drawing up");
    for (const SoundDrawing& earlier : a_checker.m_sound)
    {
        if (earlier.m_box == a_drawing.m_box)
        {
            a_checker.warn(line, "duplicate of " + describe(earlier) + ", which the game tries first: this one "
                                 "never fires");
            break;
        }
        if (earlier.m_anchored && fitsInside(earlier, a_drawing))
        {
            a_checker.warn(line, (earlier.m_shape == a_drawing.m_shape ? "the same shape as "
                                                                        : "shadowed by ") +
                                     describe(earlier) +
                                     ": wherever this one lies that one does, and the game tries it first; "
                                     "this one never fires");
            break;
        }
    }
    a_checker.m_sound.push_back(a_drawing);
}

// The checks of one drawing, closed by the "---" line a_delimiter of pattern a_pattern.
// a_problemsBefore is the count of problems before the drawing's first line: a drawing with
// any is not judged for whether it can fire.
void checkDrawing(Checker& a_checker, const std::vector<DrawingLine>& a_lines, int a_delimiter, int a_pattern,
                  const std::string& a_name, int a_problemsBefore)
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
        for (size_t col = 0; col < line.m_text.size() && !line.m_dashes; ++col)
        {
            const char c = line.m_text[col];
            if (col >= size_t(c_boxSize))
            {
                if (c == 'X' || c == 'x')
                {
                    a_checker.report(line.m_number, quoted(c) + " in column " + std::to_string(col + 1) +
                                                        ": a drawing is at most five wide");
                    break;
                }
                continue;
            }
            if (c == 'x')
                a_checker.report(line.m_number, "lower-case \"x\" in column " + std::to_string(col + 1) +
                                                    " marks no tile: a tile is \"X\"");
            else if (c != 'X' && c != '.' && c != ' ' && c != '\t' && c != '\r' && (unsigned char)c >= 0x20)
                a_checker.report(line.m_number, quoted(c) + " in column " + std::to_string(col + 1) +
                                                    " marks no tile: a tile is \"X\", no tile \".\"");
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
    if (a_checker.m_problems == a_problemsBefore)
        warnUnfireable(a_checker, SoundDrawing{a_pattern, at, a_name, 0, 0, 0, 0, false}, marks);
}

// The name a "---" line gives its pattern: the text after the dashes, trimmed.
std::string patternName(const std::string& a_line)
{
    const size_t first = a_line.find_first_not_of("- \t", 3);
    const size_t last = a_line.find_last_not_of(" \t\r");
    return first == std::string::npos || last < first ? std::string() : a_line.substr(first, last - first + 1);
}

}  // namespace

int checkPatternSheet(std::istream& a_input, const char* a_sheet, FILE* a_output, bool a_strict)
{
    Checker checker{a_sheet, a_output, 0, 0, {}};
    std::vector<DrawingLine> drawing;
    std::string text;
    int number = 0;
    int patterns = 0;
    int problemsBefore = 0;
    while (std::getline(a_input, text))
    {
        ++number;
        if (drawing.empty())
            problemsBefore = checker.m_problems;
        if (text.size() > c_longestWholeLine)
        {
            checker.report(number, "line of " + std::to_string(text.size()) + " characters: patterntool reads only " +
                                       std::to_string(c_longestWholeLine) + " as one line");
        }
        const int control = firstControlByte(text);
        if (control >= 0)
        {
            char code[8];
            snprintf(code, sizeof code, "0x%02x", (unsigned char)text[size_t(control)]);
            checker.report(number, std::string("control byte ") + code + " in column " + std::to_string(control + 1) +
                                       ": a sheet is plain text");
        }
        const size_t indent = text.find_first_not_of(" \t");
        const std::string rest = indent == std::string::npos ? std::string() : text.substr(indent);
        if (startsDelimiter(text) || startsDelimiter(rest))
        {
            if (!startsDelimiter(text))
                checker.report(number, "indented \"---\": patterntool reads it as a drawing line");
            if (patterns == c_maxPatterns)
                checker.report(number, "pattern " + std::to_string(patterns + 1) + ": a sheet holds at most " +
                                           std::to_string(c_maxPatterns) + " patterns");
            checkDrawing(checker, drawing, number, patterns, patternName(text), problemsBefore);
            ++patterns;
            drawing.clear();
            continue;
        }
        const bool dashes = !rest.empty() && rest[0] == '-';
        if (dashes)
            checker.report(number, "\"" + rest.substr(0, rest.find_first_not_of('-')) +
                                       "\" is not \"---\": patterntool reads the line as a drawing line");
        drawing.push_back({number, text, dashes});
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
    if (patterns == 0)
        checker.report(1, "no pattern: a sheet holds drawings each closed by a \"---\" line");
    return checker.m_problems == 0 && (!a_strict || checker.m_warnings == 0) ? 0 : 1;
}

#ifndef PATTERNCHECK_NO_MAIN
int main(int a_argc, char** a_argv)
{
    bool strict = false;
    const char* sheet = "tools/patterns.txt";
    int given = 0;
    for (int i = 1; i < a_argc; ++i)
    {
        if (strcmp(a_argv[i], "--strict") == 0)
            strict = true;
        else if (a_argv[i][0] == '-' || given++ > 0)
        {
            fprintf(stderr, "usage: patterncheck [--strict] [sheet]\n");
            return 2;
        }
        else
            sheet = a_argv[i];
    }
    // Judged before it is opened: a FIFO would hold the build up.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(sheet, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    {
        fprintf(stderr, "%s: not a regular file\n", sheet);
        return 1;
    }
    if (std::filesystem::exists(status) && std::filesystem::file_size(sheet, error) > c_maxSheetBytes)
    {
        fprintf(stderr, "%s: larger than %zu MB, too large for a sheet\n", sheet, c_maxSheetBytes >> 20);
        return 1;
    }
    std::ifstream input(sheet, std::ios::binary);
    if (!input)
    {
        fprintf(stderr, "%s: cannot be read\n", sheet);
        return 1;
    }
    return checkPatternSheet(input, sheet, stderr, strict);
}
#endif

/*
 * Reads a pattern's packed columns cell by cell and draws them as text or as SVG. Both drawings
 * ask the same cell test, so they agree on the shape, and the SVG carries the text form as its
 * title.
 */
#include "shapes.h"

#include <cstdio>

namespace
{

const int c_box = 5;

bool filled(uint64_t a_offsets, uint64_t a_lengths, int a_column, int a_row)
{
    // Column 0 is the highest of the five bytes (shift 32) and column 4 the lowest (shift 0). A
    // length byte of 0 leaves the column empty.
    int shift = 8 * (c_box - 1 - a_column);
    int top = int((a_offsets >> shift) & 0xff);
    int length = int((a_lengths >> shift) & 0xff);
    return a_row >= top && a_row < top + length;
}

}  // namespace

std::string shapeCode(uint64_t a_offsets, uint64_t a_lengths)
{
    int right = -1, bottom = -1;
    for (int y = 0; y < c_box; ++y)
        for (int x = 0; x < c_box; ++x)
            if (filled(a_offsets, a_lengths, x, y))
            {
                right = x > right ? x : right;
                // Rows come in rising order, so the last marked one is the bottom; columns restart
                // on each row and need the comparison.
                bottom = y;
            }
    std::string code;
    for (int y = 0; y <= bottom; ++y)
    {
        if (y)
            code += '/';
        for (int x = 0; x <= right; ++x)
            code += filled(a_offsets, a_lengths, x, y) ? 'X' : '.';
    }
    return code.empty() ? "empty" : code;
}

std::string shapeSvg(uint64_t a_offsets, uint64_t a_lengths, int a_cell)
{
    int side = c_box * a_cell;
    char buffer[200];
    snprintf(buffer, sizeof buffer,
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%i\" height=\"%i\" role=\"img\">"
             "<rect width=\"%i\" height=\"%i\" fill=\"#f4f4f4\" stroke=\"#bbb\"/>",
             side + 1, side + 1, side, side);
    std::string out = buffer;
    out += "<title>" + shapeCode(a_offsets, a_lengths) + "</title>";
    for (int y = 0; y < c_box; ++y)
        for (int x = 0; x < c_box; ++x)
            if (filled(a_offsets, a_lengths, x, y))
            {
                // One pixel stays free between squares: with a_cell 10, column 2 covers x 21 to
                // 29.
                snprintf(buffer, sizeof buffer, "<rect x=\"%i\" y=\"%i\" width=\"%i\" height=\"%i\" fill=\"#2f5f9e\"/>",
                         x * a_cell + 1, y * a_cell + 1, a_cell - 1, a_cell - 1);
                out += buffer;
            }
    return out + "</svg>";
}

std::string patternLabel(const std::string& a_name, PatternID a_id)
{
    std::string id = "#" + std::to_string(a_id);
    return a_name.empty() ? id : a_name + " " + id;
}

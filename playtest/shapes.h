// A pattern as a designer knows it: its shape drawn as text (the CSV's column keys, the same
// shape in any database) and as a small SVG picture of its 5 x 5 box, and its label (the
// sheet's name with the database's id). The shape comes from the packed columns alone.
#pragma once

#include <cstdint>
#include <string>

#include "gameDB.h"

// The drawing's rows from its top row to its last mark, 'X' a tile and '.' none, each cut
// after its box's last marked column, joined by '/': "XXX" a row of three, "X/X/X" a column.
std::string shapeCode(uint64_t a_offsets, uint64_t a_lengths);
// The 5 x 5 box as an inline SVG of a_cell pixels a square.
std::string shapeSvg(uint64_t a_offsets, uint64_t a_lengths, int a_cell);
// "NAME #ID", or "#ID" for a pattern without a name.
std::string patternLabel(const std::string& a_name, PatternID a_id);

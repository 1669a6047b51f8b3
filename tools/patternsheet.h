// How patterntool reads the pattern sheet, for the tools that must read it alike (patterntool
// itself, the sheet check and the database build): each drawing is a box of c_boxSize x
// c_boxSize cells, a pattern holds at most c_maxTiles marks, lines are read in pieces of
// c_linePiece bytes, the terminating zero included, and a sheet holds at most
// c_maxSheetBytes. The sheet check and the compiler, for the programs that run them on a
// sheet of their own (playtest --sheet). Standard library only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>

const int c_boxSize = 5;
const int c_maxTiles = 7;
const int c_linePiece = 255;
// c_maxPatterns (gameDB.h) drawings of five full lines each and their "---" lines fit well
// within it.
const size_t c_maxSheetBytes = 4 << 20;

// The whole check of the sheet read from a_input, named a_sheet in the messages, which go
// to a_output; returns the exit status (0 for a sound sheet, 1 otherwise; with a_strict,
// 1 for a sheet with warnings too).
int checkPatternSheet(std::istream& a_input, const char* a_sheet, FILE* a_output, bool a_strict);

// patterntool's whole run on an open input: the listing and any error go to a_output;
// returns the exit status (0, or -1 on an error).
int compilePatterns(FILE* a_input, FILE* a_output);

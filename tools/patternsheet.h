// How patterntool reads the pattern sheet, for the tools that must read it alike (patterntool
// itself and the sheet check): each drawing is a box of c_boxSize x c_boxSize cells, a pattern
// holds at most c_maxTiles marks, and lines are read in pieces of c_linePiece bytes, the
// terminating zero included. Standard library free.
#pragma once

const int c_boxSize = 5;
const int c_maxTiles = 7;
const int c_linePiece = 255;

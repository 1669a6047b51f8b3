// The game's small drawing operations on any image: bitmap text in the main sheet's glyphs,
// nine-slice frames, labelled buttons and sparkles. The game window's own widget functions
// and the asset generator's previews both draw through these, so a preview shows exactly
// what the player sees. Depends on the raster (canvas) and the screen layout only.
// A sprite index outside the given sheet is skipped, never read.
#pragma once

#include "canvas.h"

// Bounds-checked lookup: null for an index outside the sheet.
const Sprite* sheetSprite(const SpriteSheet& a_sheet, int a_index);
// The sprite of a character of the bitmap font; 0 (a tile) for characters it lacks.
int letterIndex(char ch);
// Text with its first glyph's top-left corner at (a_x, a_y); white space draws nothing but
// advances the pen like any character.
void drawText(Image& a_dst, const SpriteSheet& a_font, int a_x, int a_y, const char* a_text);
// The part of that text inside the rectangle (a_clipX, a_clipY, a_clipW, a_clipH): there the
// same pixels as drawText gives, nothing outside.
void drawTextClipped(Image& a_dst, const SpriteSheet& a_font, int a_x, int a_y, const char* a_text, int a_clipX,
                     int a_clipY, int a_clipW, int a_clipH);
// A nine-slice frame filling the rectangle: corners through the mask, edges and centre
// stretched. A sheet of other than nine pieces, or a rectangle smaller than the pieces,
// draws nothing and says so.
void drawNineSlice(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const SpriteSheet& a_sheet);
// Where a button's label starts: centred across, c_labelRise above the middle.
void buttonLabelPosition(int a_x, int a_y, int a_w, int a_h, const char* a_label, int& a_labelX, int& a_labelY);
// A nine-slice frame with its label centred; the label is drawn even if the frame is refused.
void drawButton(Image& a_dst, const SpriteSheet& a_frame, const SpriteSheet& a_font, int a_x, int a_y, int a_w,
                int a_h, const char* a_label);
// The board's frame picture a_frame, made for a board of 10 x 10 cells of a_cellSize with
// a_margin all round, laid out for a_columns x a_rows cells into a_out: the margins and
// corners as they are, each cell's square from the picture's cells of the same
// checkerboard parity (the third and fourth column and row, clear of the edges). False,
// with a_out untouched, when the picture is not of that size.
bool fitBoardFrame(const Image& a_frame, int a_columns, int a_rows, int a_cellSize, int a_margin, Image& a_out);
// a_count sparkles on a small circle around (a_x + 5, a_y - 8), for animation frame a_frame.
void drawSparkles(Image& a_dst, const SpriteSheet& a_sheet, int a_x, int a_y, int a_count, int a_frame,
                  float a_radius);

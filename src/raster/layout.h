// Where things sit on the game's screen and which sprite of the main sheet is which: the
// board's origin and cell size, the buttons, the dialog and the texts, the title
// sequence's frames, the sheet's indices and its glyph order. The game, the asset
// generator's previews and the tests read these facts here and nowhere else.
// Positions are back-buffer pixels, origin top left, y down. The buttons and the dialog
// follow the window's size, so they are functions of its width and height; everything
// else is fixed. Standard library free, so any tool can include it.
#pragma once

#include "game_limits.h"

// A rectangle: left, top, width, height.
struct Rect
{
    int x, y, w, h;
};

// True strictly inside: a point on an edge is outside.
inline bool contains(const Rect& a_rect, int a_x, int a_y)
{
    return a_rect.x < a_x && a_x < a_rect.x + a_rect.w && a_rect.y < a_y && a_y < a_rect.y + a_rect.h;
}

// The window as it opens.
const int c_windowWidth = 480;
const int c_windowHeight = 650;

// The board: the tile of cell (column, row) has its top-left corner at
// (c_boardX + c_cellSize * column, c_boardY + c_cellSize * row). The board's frame picture
// is drawn c_gridFrameMargin pixels up and left of the board's origin, and is as large as a
// 10 x 10 board with that margin all round.
const int c_boardX = 57;
const int c_boardY = 105;
const int c_cellSize = 35;
const int c_gridFrameMargin = 5;

// Texts: the score line, the end-of-game notice, and the point removed tiles fly to (the
// score's digits).
const int c_scoreLineX = 40, c_scoreLineY = 5;
const int c_noMoreMovesX = 140, c_noMoreMovesY = 160;
const int c_scoreTargetX = 335, c_scoreTargetY = -3;

// Buttons and the dialog around New. The New button answers a release only in a band of its
// face (its full width, from 15 pixels below its top to 3 above its bottom), where players
// have always pressed it: the pressable rectangle is a fact of its own, named apart from the
// drawn one so that restyling the button never moves it.
const int c_buttonWidth = 128, c_buttonHeight = 50;
const int c_dialogWidth = 200, c_dialogHeight = 110;
inline Rect playButtonRect(int a_width, int a_height)
{
    return {(a_width - c_buttonWidth) / 2, a_height / 2 - 80, c_buttonWidth, c_buttonHeight};
}
// Under Play, when a kept game is offered.
inline Rect continueButtonRect(int a_width, int a_height)
{
    const Rect play = playButtonRect(a_width, a_height);
    return {play.x - 16, play.y + play.h + 20, play.w + 32, play.h};
}
inline Rect newButtonRect(int a_width, int a_height)
{
    return {(a_width - c_buttonWidth) / 2, a_height - 65, c_buttonWidth, c_buttonHeight};
}
inline Rect newButtonPressRect(int a_width, int a_height)
{
    return {(a_width - c_buttonWidth) / 2, a_height - 50, c_buttonWidth, 32};
}
inline Rect dialogRect(int a_width, int a_height)
{
    return {(a_width - c_dialogWidth) / 2, a_height - 120, c_dialogWidth, c_dialogHeight};
}

// The window a board of a_columns x a_rows opens: 480 x 650 while the board and its frame
// lie inside it and above the dialog (up to 11 columns and 12 rows); a larger board gets the
// margins the 10 x 10 board has around it, the dialog below the board as ever at the
// window's bottom.
inline int windowWidthFor(int a_columns)
{
    const int cells = a_columns * c_cellSize;
    return c_boardX + cells + c_gridFrameMargin <= c_windowWidth ? c_windowWidth
                                                                 : cells + c_windowWidth - 10 * c_cellSize;
}
inline int windowHeightFor(int a_rows)
{
    const int cells = a_rows * c_cellSize;
    return c_boardY + cells + c_gridFrameMargin <= dialogRect(c_windowWidth, c_windowHeight).y
               ? c_windowHeight
               : cells + c_windowHeight - 10 * c_cellSize;
}

// The title sequence, in frames: the title fades in, then the splash over it; both hold,
// then fade out to the gradient, on which the Play button appears. The button shows from
// c_playButtonFrame but a press (anywhere) ends the title only from c_titlePressFrame on:
// a press made while the pictures fade out does not skip the button the moment it appears.
const int c_splashFrame = 7;
const int c_titleHoldFrame = 14;
const int c_titleFadeOutFrame = 60;
const int c_playButtonFrame = 67;
const int c_titlePressFrame = 76;
const int c_titleFadeStep = 36;  // alpha gained or lost per frame of a fade

// The main sprite sheet: tiles 0 to c_numTileTypes - 1, then the selection mark, the glyphs
// in c_glyphOrder, and the three phases of the sparkle.
const int c_selectionMarkSprite = 12;
const int c_firstGlyphSprite = 13;
constexpr char c_glyphOrder[] = "0123456789@$%abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const int c_numGlyphs = int(sizeof(c_glyphOrder)) - 1;
const int c_firstSparkleSprite = c_firstGlyphSprite + c_numGlyphs;
const int c_numSparkleSprites = 3;
const int c_numSheetSprites = c_firstSparkleSprite + c_numSparkleSprites;
static_assert(c_selectionMarkSprite == c_numTileTypes && c_firstSparkleSprite == 78, "the sheet's order");

// Text: every character, space included, advances the pen by c_glyphAdvance; a button's
// label sits c_labelRise above the button's middle, half a glyph's height.
const int c_glyphAdvance = 14;
const int c_glyphHeight = 22;
const int c_labelRise = 11;

// A nine-slice sheet: nine sprites, row-major over a 3 x 3 grid (corners 0, 2, 6, 8).
const int c_nineSlicePieces = 9;

// The options screen: a dialog in the middle of the window, its title, one row per option
// (the option's name on the left, its value on a button on the right, which a press or
// Space/Enter steps on), and the Close button under the rows.
const int c_optionsDialogWidth = 440, c_optionsDialogHeight = 520;
const int c_optionsRowHeight = 54;
const int c_optionsValueWidth = 140;
const int c_optionsMargin = 24;
inline Rect optionsDialogRect(int a_width, int a_height)
{
    return {(a_width - c_optionsDialogWidth) / 2, (a_height - c_optionsDialogHeight) / 2, c_optionsDialogWidth,
            c_optionsDialogHeight};
}
inline Rect optionsValueRect(int a_width, int a_height, int a_row)
{
    const Rect dialog = optionsDialogRect(a_width, a_height);
    return {dialog.x + dialog.w - c_optionsMargin - c_optionsValueWidth, dialog.y + 60 + a_row * c_optionsRowHeight,
            c_optionsValueWidth, c_buttonHeight};
}
inline Rect optionsCloseRect(int a_width, int a_height)
{
    const Rect dialog = optionsDialogRect(a_width, a_height);
    return {(a_width - c_buttonWidth) / 2, dialog.y + dialog.h - c_optionsMargin - c_buttonHeight, c_buttonWidth,
            c_buttonHeight};
}
// The panel at the end of a game with score feedback: the final score, "NEW BEST" when it
// beat the record, and a New button, below the "NO MORE MOVES" notice.
inline Rect finalPanelRect(int a_width, int)
{
    return {(a_width - 260) / 2, 200, 260, 170};
}
inline Rect finalNewButtonRect(int a_width, int a_height)
{
    const Rect panel = finalPanelRect(a_width, a_height);
    return {(a_width - c_buttonWidth) / 2, panel.y + panel.h - 20 - c_buttonHeight, c_buttonWidth, c_buttonHeight};
}
// The mark in the top-right corner while the sound is off.
const int c_mutedMarkSize = 20;
inline Rect mutedMarkRect(int a_width)
{
    return {a_width - c_mutedMarkSize - 8, 8, c_mutedMarkSize, c_mutedMarkSize};
}

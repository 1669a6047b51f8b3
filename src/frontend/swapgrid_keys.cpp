// Keyboard play and the hint. On the title, Space or Enter starts the game once the Play
// button shows. On the board the arrows move a cursor (the first press only shows it, on
// the top-left cell), Space or Enter picks up the tile under it and an arrow then asks to
// swap it with that neighbour, as a drag would; Escape or Space/Enter again drops it. N
// deals a new game as the New button does, H marks a legal swap for about a second (not
// while a cascade step plays). Keys held with Control, Alt or Command are not the game's;
// auto-repeat moves only the cursor.
#include "swapgrid.h"

#include "board.h"
#include "swapgrid_screens.h"

#include <algorithm>
#include <vector>

namespace
{
// About a second: the frame timer's 50 ticks and the display cycle's 60 draws.
const int c_hintFrames = 110;
// The hint blinks: shown for this many frames, hidden for as many.
const int c_hintBlinkFrames = 22;
const int c_cursorSize = 32;  // a tile's sprite
// Two one-pixel frames, so the cursor shows on light and dark tiles alike.
const uint32_t c_cursorDark = 0xff201810u;
const uint32_t c_cursorLight = 0xfff0f8ffu;

// A one-pixel rectangle outline, clipped to the image.
void drawOutline(Image& a_image, int a_x, int a_y, int a_w, int a_h, uint32_t a_colour)
{
    const int width = int(a_image.m_width), height = int(a_image.m_height);
    auto plot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            a_image.m_pixels[size_t(y) * size_t(width) + size_t(x)] = a_colour;
    };
    for (int x = a_x; x < a_x + a_w; ++x)
    {
        plot(x, a_y);
        plot(x, a_y + a_h - 1);
    }
    for (int y = a_y + 1; y < a_y + a_h - 1; ++y)
    {
        plot(a_x, y);
        plot(a_x + a_w - 1, y);
    }
}

// The cursor kept on the board, which may have shrunk since it was placed.
void clampCursor(MyWindow& a_window)
{
    KeyboardPlay& keys = a_window.m_keys;
    keys.m_column = std::max(0, std::min(keys.m_column, a_window.m_game.width() - 1));
    keys.m_row = std::max(0, std::min(keys.m_row, a_window.m_game.height() - 1));
}

void pressArrow(MyWindow& a_window, int a_key)
{
    KeyboardPlay& keys = a_window.m_keys;
    const int bw = a_window.m_game.width(), bh = a_window.m_game.height();
    if (bw <= 0 || bh <= 0)
        return;
    if (!keys.m_cursorShown)
    {
        keys.m_cursorShown = true;
        clampCursor(a_window);
        return;
    }
    clampCursor(a_window);
    const int dx = a_key == KeyLeft ? -1 : a_key == KeyRight ? 1 : 0;
    const int dy = a_key == KeyUp ? -1 : a_key == KeyDown ? 1 : 0;
    const int column = keys.m_column + dx, row = keys.m_row + dy;
    if (column < 0 || column >= bw || row < 0 || row >= bh)
        return;
    if (!keys.m_picked)
    {
        keys.m_column = column;
        keys.m_row = row;
        return;
    }
    keys.m_picked = false;
    if (requestSwap(a_window, keys.m_row * bw + keys.m_column, row * bw + column))
    {
        keys.m_column = column;
        keys.m_row = row;
    }
}

// The first of the moves the rules count as legal; nothing while a step plays, as the
// board may still hold the run being removed, with which any exchange counts.
void showHint(MyWindow& a_window)
{
    if (!a_window.m_game.m_events.empty())
        return;
    std::vector<BoardSwap> swaps;
    legalSwaps(a_window.m_game.m_board, swaps);
    if (swaps.empty())
        return;
    Hint& hint = a_window.m_hint;
    hint.m_column1 = swaps[0].x1;
    hint.m_row1 = swaps[0].y1;
    hint.m_column2 = swaps[0].x2;
    hint.m_row2 = swaps[0].y2;
    hint.m_framesLeft = c_hintFrames;
}

void drawHintMark(MyWindow& a_window, int a_offsetX, int a_column, int a_row)
{
    if (const Sprite* mark = sheetSprite(a_window.m_spriteSheet, c_selectionMarkSprite))
        drawSprite(a_window.m_backBuffer, a_offsetX + a_window.m_boardX + a_column * a_window.m_cellSize,
                   a_window.m_boardY + a_row * a_window.m_cellSize, *mark, 255, SpriteMode::MaskConstantAlpha, 1.0f,
                   1.0f);
}
}  // namespace

bool isArrowKey(int a_key)
{
    return a_key == KeyLeft || a_key == KeyRight || a_key == KeyUp || a_key == KeyDown;
}

void boardKey(MyWindow& a_window, int a_key, int)
{
    KeyboardPlay& keys = a_window.m_keys;
    if (a_key == 'h')
        showHint(a_window);
    else if (a_key == KeyEscape)
        keys.m_picked = false;
    else if (a_key == ' ' || a_key == KeyEnter)
        keys.m_picked = !keys.m_picked && keys.m_cursorShown;
    else if (isArrowKey(a_key))
        pressArrow(a_window, a_key);
}

void forgetKeyboardPick(MyWindow& a_window)
{
    a_window.m_keys.m_cursorShown = false;
    a_window.m_keys.m_picked = false;
}

KeyboardMarks keyboardMarks(MyWindow& a_window)
{
    KeyboardMarks marks;
    KeyboardPlay& keys = a_window.m_keys;
    const int bw = a_window.m_game.width();
    if (keys.m_cursorShown && bw > 0 && a_window.m_game.height() > 0)
    {
        clampCursor(a_window);
        marks.cursorShown = true;
        marks.column = keys.m_column;
        marks.row = keys.m_row;
        marks.pickedItem = keys.m_picked ? keys.m_row * bw + keys.m_column : -1;
    }

    Hint& hint = a_window.m_hint;
    if (hint.m_framesLeft <= 0)
        return marks;
    if ((c_hintFrames - hint.m_framesLeft) / c_hintBlinkFrames % 2 == 0)
    {
        marks.hintShown = true;
        marks.hintColumn1 = hint.m_column1;
        marks.hintRow1 = hint.m_row1;
        marks.hintColumn2 = hint.m_column2;
        marks.hintRow2 = hint.m_row2;
    }
    --hint.m_framesLeft;
    return marks;
}

void drawKeyboardMarks(MyWindow& a_window, int a_offsetX, const KeyboardMarks& a_marks)
{
    if (a_marks.cursorShown)
    {
        if (a_marks.pickedItem >= 0)
            drawSelectedTile(a_window, a_marks.pickedItem);
        const int x = a_offsetX + a_window.m_boardX + a_marks.column * a_window.m_cellSize;
        const int y = a_window.m_boardY + a_marks.row * a_window.m_cellSize;
        drawOutline(a_window.m_backBuffer, x - 2, y - 2, c_cursorSize + 4, c_cursorSize + 4, c_cursorDark);
        drawOutline(a_window.m_backBuffer, x - 1, y - 1, c_cursorSize + 2, c_cursorSize + 2, c_cursorLight);
    }
    if (a_marks.hintShown)
    {
        drawHintMark(a_window, a_offsetX, a_marks.hintColumn1, a_marks.hintRow1);
        drawHintMark(a_window, a_offsetX, a_marks.hintColumn2, a_marks.hintRow2);
    }
}

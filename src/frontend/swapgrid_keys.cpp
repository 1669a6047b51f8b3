// Keyboard play and the hint, on the play screen (the title has keys of its own). The
// arrows move a cursor (the first press only shows it, on the top-left cell), Space or
// Enter picks up the tile under it and an arrow then asks to swap it with that neighbour,
// as a drag would; Escape or Space/Enter again drops it. N deals a new game as the New
// button does, H marks a legal swap for about a second (not while a cascade step plays). Keys held with Control, Alt or Command are not the game's;
// auto-repeat moves only the cursor.
#include "swapgrid.h"

#include "board.h"
#include "clock.h"
#include "swapgrid_screens.h"

#include <algorithm>
#include <vector>

namespace
{
// About a second.
const int c_hintFrames = framesFor(1000);
// The hint blinks: shown for this many frames, hidden for as many.
const int c_hintBlinkFrames = framesFor(200);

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

}  // namespace

bool isArrowKey(int a_key)
{
    return a_key == KeyLeft || a_key == KeyRight || a_key == KeyUp || a_key == KeyDown;
}

void boardKey(MyWindow& a_window, int a_key, int)
{
    KeyboardPlay& keys = a_window.m_keys;
    if (a_window.m_script.m_running && a_key != KeyEscape && a_key != 'o')
        return;  // the replay's swaps are playtest's; options and N stay the player's
    if (a_key == 'h')
        showHint(a_window);
    else if (a_key == KeyEscape && keys.m_picked)
        keys.m_picked = false;
    else if (a_key == KeyEscape || a_key == 'o')
        openOptions(a_window);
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

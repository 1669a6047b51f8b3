// Pointer input on the board, under every screen: the New button, dragging a tile toward a
// neighbour to ask the rules for a swap, and tapping a tile to pick it up, then its
// neighbour to swap them. Indices of canvas items are board indices; an index that names no item of the
// canvas (or, for a press, no cell of the board) is ignored.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "swapgrid.h"
#include "swapgrid_screens.h"

namespace
{
const int c_maxDrag = 40;
// How far a tap may wander from its press (a finger's wobble) and still pick: every offset
// that points at a neighbour makes a drag, so this matters only at the board's edges.
const int c_tapSlop = 8;

void moveItem(MyWindow& a_window, int a_index, int a_x, int a_y)
{
    if (CanvasItem* item = canvasItem(a_window.m_canvas, a_index))
    {
        item->m_x = a_x;
        item->m_y = a_y;
    }
}

// The board cell whose tile is under the pointer, or -1.
int tileAt(MyWindow& a_window, int a_x, int a_y)
{
    const int hit = canvasHitTestWithAlpha(a_window.m_canvas, a_x - 3, a_y - 3);
    // Tiles appended by running animations lie beyond the board's items.
    if (hit < 0 || hit >= a_window.m_game.width() * a_window.m_game.height())
        return -1;
    return hit;
}

void press(MyWindow& a_window, int a_x, int a_y)
{
    const int hit = tileAt(a_window, a_x, a_y);
    if (hit < 0)
        return;
    const CanvasItem& item = a_window.m_canvas.m_items[hit];
    a_window.m_selectedItem = hit;
    a_window.m_pressX = a_x;
    a_window.m_pressY = a_y;
    a_window.m_selectedStartX = item.m_x;
    a_window.m_selectedStartY = item.m_y;
}

void drag(MyWindow& a_window, int a_x, int a_y)
{
    const int bw = a_window.m_game.width();
    const int bh = a_window.m_game.height();
    const int selected = a_window.m_selectedItem;
    if (std::abs(a_x - a_window.m_pressX) > c_tapSlop || std::abs(a_y - a_window.m_pressY) > c_tapSlop)
        a_window.m_tap.m_canTap = false;
    int dx = std::clamp(a_x - a_window.m_pressX, -c_maxDrag, c_maxDrag);
    int dy = std::clamp(a_y - a_window.m_pressY, -c_maxDrag, c_maxDrag);
    if (bw > 0)
    {
        // A tile cannot be dragged off the board.
        const int column = selected % bw;
        const int row = selected / bw;
        if ((column == 0 && dx < 0) || (column == bw - 1 && dx > 0))
            dx = 0;
        if ((row == 0 && dy < 0) || (row == bh - 1 && dy > 0))
            dy = 0;
    }

    moveItem(a_window, selected, a_window.m_selectedStartX, a_window.m_selectedStartY);
    const bool horizontal = dx * dx > dy * dy;
    int target = -1;
    if (horizontal)
    {
        moveItem(a_window, selected, a_window.m_selectedStartX + dx, a_window.m_selectedStartY);
        target = dx > 0 ? selected + 1 : selected - 1;
    }
    else
    {
        moveItem(a_window, selected, a_window.m_selectedStartX, a_window.m_selectedStartY + dy);
        if (dy != 0)
            target = dy > 0 ? selected + bw : selected - bw;
    }
    if (!canvasItem(a_window.m_canvas, target))
        target = -1;

    if (a_window.m_targetItem != -1 && a_window.m_targetItem != target)
        moveItem(a_window, a_window.m_targetItem, a_window.m_targetStartX, a_window.m_targetStartY);
    // Without a new target the last one stays remembered: a release still swaps with it.
    if (target == -1)
        return;
    if (target != a_window.m_targetItem)
    {
        const CanvasItem& item = a_window.m_canvas.m_items[target];
        a_window.m_targetStartX = item.m_x;
        a_window.m_targetStartY = item.m_y;
        a_window.m_targetItem = target;
    }
    if (horizontal)
        moveItem(a_window, target, a_window.m_targetStartX - dx, a_window.m_targetStartY);
    else
        moveItem(a_window, target, a_window.m_targetStartX, a_window.m_targetStartY - dy);
}

// The tile picked up by a tap, or by the keys: the cell under the shown cursor, or -1.
int pickedTile(const MyWindow& a_window)
{
    const KeyboardPlay& keys = a_window.m_keys;
    const int bw = a_window.m_game.width();
    if (!keys.m_cursorShown || !keys.m_picked || keys.m_column >= bw || keys.m_row >= a_window.m_game.height())
        return -1;
    return keys.m_row * bw + keys.m_column;
}

bool areNeighbours(int a_item, int a_other, int a_boardWidth)
{
    const int columns = std::abs(a_item % a_boardWidth - a_other % a_boardWidth);
    const int rows = std::abs(a_item / a_boardWidth - a_other / a_boardWidth);
    return columns + rows == 1;
}

// A tap (a press and release that neither dragged nor wandered) on a_tapped, with a_picked
// the tile picked up before it or -1: a neighbour swaps with it through the drag's own
// request, the picked tile itself is put down, any other tile is picked up instead.
void tapReleased(MyWindow& a_window, int a_picked, int a_tapped)
{
    if (a_picked >= 0 && areNeighbours(a_picked, a_tapped, a_window.m_game.width()))
        requestSwap(a_window, a_picked, a_tapped);
    else if (a_tapped != a_picked)
        pickUp(a_window, a_tapped);
}
void release(MyWindow& a_window)
{
    // The two tiles go back to where the drag found them; the swap asked for then shows them
    // exchanged at once, or springs them back.
    const int selected = a_window.m_selectedItem;
    if (selected != -1)
        moveItem(a_window, selected, a_window.m_selectedStartX, a_window.m_selectedStartY);
    if (a_window.m_targetItem != -1)
        moveItem(a_window, a_window.m_targetItem, a_window.m_targetStartX, a_window.m_targetStartY);
    const TapPick& tap = a_window.m_tap;
    if (selected != -1 && a_window.m_targetItem != -1)
        requestSwap(a_window, selected, a_window.m_targetItem);
    else if (selected != -1 && tap.m_canTap)
        tapReleased(a_window, tap.m_picked, selected);
    a_window.m_selectedItem = -1;
    a_window.m_targetItem = -1;
}

}  // namespace

void pickUp(MyWindow& a_window, int a_item)
{
    const int bw = a_window.m_game.width();
    if (bw <= 0 || a_item < 0 || a_item >= bw * a_window.m_game.height())
        return;
    KeyboardPlay& keys = a_window.m_keys;
    keys.m_cursorShown = true;
    keys.m_picked = true;
    keys.m_column = a_item % bw;
    keys.m_row = a_item / bw;
}

bool requestSwap(MyWindow& a_window, int a_item, int a_other)
{
    const int bw = a_window.m_game.width();
    CanvasItem* item = canvasItem(a_window.m_canvas, a_item);
    CanvasItem* other = canvasItem(a_window.m_canvas, a_other);
    if (bw <= 0 || !item || !other)
        return false;
    // A marked move is stale once the player asks for one.
    a_window.m_hint.m_framesLeft = 0;
    const int x1 = a_item % bw, y1 = a_item / bw;
    const int x2 = a_other % bw, y2 = a_other / bw;
    if (swapTiles(a_window.m_game, x1, y1, x2, y2))
    {
        std::swap(item->m_x, other->m_x);
        std::swap(item->m_y, other->m_y);
        return true;
    }
    printf("failed swap attempt\n");
    a_window.m_audio.m_swapRefused = true;
    // Both tiles spring back: each moves from the other's cell to its own.
    auto springBack = [&](int a_index, int a_fromX, int a_fromY, int a_toX, int a_toY) {
        BoardEvent back{};
        back.type = Moved;
        back.itemIndex = a_index;
        back.x = a_fromX;
        back.y = a_fromY;
        back.newX = a_toX;
        back.newY = a_toY;
        a_window.m_game.m_events.push_back(back);
    };
    springBack(a_item, x2, y2, x1, y1);
    springBack(a_other, x1, y1, x2, y2);
    return false;
}

void boardPointer(MyWindow& a_window, int a_x, int a_y, int a_buttons)
{
    // A replay's swaps are playtest's: the player's presses wait until it has played out, but
    // the New button's release ends it.
    if (a_window.m_script.m_running &&
        !(a_buttons == 0 && contains(newButtonPressRect(a_window.width(), a_window.height()), a_x, a_y)))
        return;
    const int picked = pickedTile(a_window);
    forgetKeyboardPick(a_window);
    TapPick& tap = a_window.m_tap;
    if (a_buttons != 0 && !tap.m_held)
    {
        tap = TapPick();
        tap.m_held = true;
        tap.m_picked = picked;
    }

    // Score feedback's final panel: its New button, and no press through it to the tiles.
    if (finalPanelShown(a_window))
    {
        if (a_buttons == 0 && contains(finalNewButtonRect(a_window.width(), a_window.height()), a_x, a_y))
        {
            a_window.m_selectedItem = -1;
            a_window.m_targetItem = -1;
            tap = TapPick();
            a_window.newGame();
            return;
        }
        if (a_buttons != 0 && a_window.m_selectedItem == -1 &&
            contains(finalPanelRect(a_window.width(), a_window.height()), a_x, a_y))
            return;
    }
    if (a_buttons == 0 && contains(newButtonPressRect(a_window.width(), a_window.height()), a_x, a_y))
    {
        tap = TapPick();
        a_window.newGame();
        return;
    }

    if (a_buttons != 0)
    {
        if (a_window.m_selectedItem == -1)
            press(a_window, a_x, a_y);
        else
            drag(a_window, a_x, a_y);
        return;
    }
    release(a_window);
    tap = TapPick();
}

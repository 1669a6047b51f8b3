// Pointer input: leaving the title, the New button's bounds, the drag with its clamping
// and target rules, accepted and refused swaps, presses the board does not own, and tap to
// pick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace
{

// Diagonal stripes of six types: no run anywhere. Exchanging (2, 0) and (2, 1) is
// accepted (the top row becomes "aaa"); exchanging (2, 3) and (3, 3) is refused.
const std::vector<std::string> c_board = {"aabcde", "cdaefg", "efghij", "ghijkl", "ijklab", "klabcd"};

// A pointer position over the cell (column, row) that every tile covers: the hit test
// looks 3 pixels left of and above it, at the tile pixel (16, 23). (The centre will not
// do: the ring and the crescent are open there.)
int cellX(int a_column)
{
    return cellLeft(a_column) + 19;
}

int cellY(int a_row)
{
    return cellTop(a_row) + 26;
}

std::string mouse(MyWindow& a_window, int a_x, int a_y, int a_buttons)
{
    return captureStdout([&] { a_window.onMouseEvent(a_x, a_y, a_buttons); });
}

struct Position
{
    int x, y;
};

Position itemAt(MyWindow& a_window, int a_index)
{
    return {a_window.m_canvas.m_items[a_index].m_x, a_window.m_canvas.m_items[a_index].m_y};
}

Position cell(int a_column, int a_row)
{
    return {cellLeft(a_column), cellTop(a_row)};
}

bool operator==(const Position& a_a, const Position& a_b)
{
    return a_a.x == a_b.x && a_a.y == a_b.y;
}

std::ostream& operator<<(std::ostream& a_out, const Position& a_p)
{
    return a_out << "(" << a_p.x << ", " << a_p.y << ")";
}

TEST(Title, PressEndsItOnlyAfterFrame75AndAlsoSelects)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    w.m_introFrame = 75;
    mouse(w, cellX(2), cellY(3), 1);
    EXPECT_EQ(w.m_introFrame, 75);
    mouse(w, cellX(2), cellY(3), 0);

    w.m_introFrame = 76;
    mouse(w, 10, 10, 0);
    EXPECT_EQ(w.m_introFrame, 76) << "a release does not leave the title";
    mouse(w, cellX(2), cellY(3), 1);
    EXPECT_EQ(w.m_introFrame, -1);
    EXPECT_EQ(w.m_boardSlideFrame, 0);
    EXPECT_EQ(w.m_selectedItem, 32);
    EXPECT_EQ(w.m_pressX, cellX(2));
    EXPECT_EQ(w.m_pressY, cellY(3));
    EXPECT_EQ(w.m_selectedStartX, cell(2, 3).x);
    EXPECT_EQ(w.m_selectedStartY, cell(2, 3).y);
}

TEST(NewButton, OnlyReleasesStrictlyInsideItsBand)
{
    struct Case
    {
        int x, y, buttons;
        bool starts;
    };
    const Case cases[] = {
        {176, 600, 0, false}, {304, 620, 0, false}, {177, 601, 0, true}, {303, 631, 0, true},
        {240, 632, 0, false}, {240, 600, 0, false}, {240, 620, 1, false},
    };
    PlayingWindow g;
    MyWindow& w = g.m_window;
    for (const Case& c : cases)
    {
        const std::string out = mouse(w, c.x, c.y, c.buttons);
        EXPECT_EQ(out.find("New match3 board [10x10] 12\n") != std::string::npos, c.starts)
            << "(" << c.x << ", " << c.y << ")";
        mouse(w, 0, 0, 0);
    }
}

TEST(NewButton, WorksOnTheTitleAndLeavesTheDragAlone)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    w.m_introFrame = 3;
    EXPECT_NE(mouse(w, 240, 620, 0).find("New match3 board"), std::string::npos);
    EXPECT_EQ(w.m_introFrame, 3);

    w.m_introFrame = -1;
    mouse(w, cellX(1), cellY(1), 1);
    ASSERT_EQ(w.m_selectedItem, 11);
    mouse(w, 240, 620, 0);
    EXPECT_EQ(w.m_selectedItem, 11) << "the New button does not end the drag";
}

TEST(Press, MissesLeaveTheStateIdle)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    const Position misses[] = {{10, 10}, {cellLeft(1) + 2, cellY(0)}, {cellX(0), cellTop(10) + 10}};
    for (const Position& p : misses)
    {
        mouse(w, p.x, p.y, 1);
        EXPECT_EQ(w.m_selectedItem, -1) << p;
        mouse(w, p.x, p.y, 0);
    }
}

TEST(Press, IgnoresTilesThatAnimationsAppended)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    BoardEvent added{};
    added.type = Added;
    added.x = 2;
    added.y = -1;
    added.newX = 2;
    added.newY = 0;
    added.value = 3;
    w.m_game.m_events.push_back(added);
    frame(w);
    ASSERT_EQ(w.m_canvas.m_items.size(), 101u);
    // The new tile starts one row above the board.
    mouse(w, cellX(2), cellY(-1), 1);
    EXPECT_EQ(w.m_selectedItem, -1);
}

TEST(Drag, FollowsTheDominantAxisClampedTo40Pixels)
{
    struct Case
    {
        int dx, dy;
        int target;  // relative to the pressed item; 0 for none
        Position tile, neighbour;
    };
    // Pressed on (2, 3), item 32 of a 10 x 10 board.
    const Case cases[] = {
        {60, 0, 1, {cell(2, 3).x + 40, cell(2, 3).y}, {cell(3, 3).x - 40, cell(3, 3).y}},
        {10, 10, 10, {cell(2, 3).x, cell(2, 3).y + 10}, {cell(2, 4).x, cell(2, 4).y - 10}},
        {-10, -10, -10, {cell(2, 3).x, cell(2, 3).y - 10}, {cell(2, 2).x, cell(2, 2).y + 10}},
        {-11, 10, -1, {cell(2, 3).x - 11, cell(2, 3).y}, {cell(1, 3).x + 11, cell(1, 3).y}},
        {3, -100, -10, {cell(2, 3).x, cell(2, 3).y - 40}, {cell(2, 2).x, cell(2, 2).y + 40}},
        {0, 0, 0, {cell(2, 3).x, cell(2, 3).y}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        PlayingWindow g;
        MyWindow& w = g.m_window;
        mouse(w, cellX(2), cellY(3), 1);
        ASSERT_EQ(w.m_selectedItem, 32);
        mouse(w, cellX(2) + c.dx, cellY(3) + c.dy, 1);
        const std::string label = "drag " + std::to_string(c.dx) + ", " + std::to_string(c.dy);
        EXPECT_EQ(itemAt(w, 32), c.tile) << label;
        if (c.target == 0)
        {
            EXPECT_EQ(w.m_targetItem, -1) << label;
            continue;
        }
        EXPECT_EQ(w.m_targetItem, 32 + c.target) << label;
        EXPECT_EQ(itemAt(w, 32 + c.target), c.neighbour) << label;
    }
}

TEST(Drag, EdgeTilesCannotBeDraggedOffTheBoard)
{
    struct Case
    {
        int column, row, dx, dy;
    };
    const Case cases[] = {{0, 4, -20, 0}, {0, 0, 0, -20}, {9, 4, 20, 0}, {3, 9, 0, 20}, {0, 0, -30, -5}};
    for (const Case& c : cases)
    {
        PlayingWindow g;
        MyWindow& w = g.m_window;
        mouse(w, cellX(c.column), cellY(c.row), 1);
        mouse(w, cellX(c.column) + c.dx, cellY(c.row) + c.dy, 1);
        EXPECT_EQ(itemAt(w, c.row * 10 + c.column), cell(c.column, c.row)) << c.column << ", " << c.row;
        EXPECT_EQ(w.m_targetItem, -1) << c.column << ", " << c.row;
    }
}

TEST(Drag, ChangingTargetPutsThePreviousNeighbourBack)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    mouse(w, cellX(2), cellY(3), 1);
    mouse(w, cellX(2) + 20, cellY(3), 1);
    ASSERT_EQ(w.m_targetItem, 33);
    mouse(w, cellX(2), cellY(3) + 25, 1);
    EXPECT_EQ(w.m_targetItem, 42);
    EXPECT_EQ(itemAt(w, 33), cell(3, 3));
    EXPECT_EQ(itemAt(w, 42), (Position{cell(2, 4).x, cell(2, 4).y - 25}));
    EXPECT_EQ(w.m_targetStartY, cell(2, 4).y);
}

TEST(Drag, BackToThePressPointKeepsTheTargetForTheRelease)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    loadBoard(w, c_board);
    // The 'b' of (2, 0), dragged down onto the 'a' of (2, 1) and back.
    mouse(w, cellX(2), cellY(0), 1);
    mouse(w, cellX(2), cellY(0) + 30, 1);
    ASSERT_EQ(w.m_targetItem, 8);
    mouse(w, cellX(2), cellY(0), 1);
    EXPECT_EQ(itemAt(w, 2), cell(2, 0));
    EXPECT_EQ(itemAt(w, 8), cell(2, 1));
    EXPECT_EQ(w.m_targetItem, 8);

    mouse(w, cellX(2), cellY(0), 0);
    ASSERT_FALSE(w.m_game.m_events.empty());
    EXPECT_EQ(w.m_game.m_events[0].type, Swapped);
    EXPECT_EQ(w.m_selectedItem, -1);
    EXPECT_EQ(w.m_targetItem, -1);
}

TEST(Release, AcceptedSwapShowsTheTilesExchanged)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    loadBoard(w, c_board);
    mouse(w, cellX(2), cellY(0), 1);
    mouse(w, cellX(2), cellY(0) + 35, 1);
    mouse(w, cellX(2), cellY(0) + 35, 0);
    EXPECT_EQ(itemAt(w, 2), cell(2, 1));
    EXPECT_EQ(itemAt(w, 8), cell(2, 0));
    ASSERT_FALSE(w.m_game.m_events.empty());
    const BoardEvent& swapped = w.m_game.m_events[0];
    EXPECT_EQ(swapped.type, Swapped);
    EXPECT_EQ(swapped.itemIndex, 2);
    EXPECT_EQ(swapped.newItemIndex, 8);
    // The next frame exchanges the items, so canvas index and board index agree again.
    frame(w);
    EXPECT_EQ(itemAt(w, 2), cell(2, 0));
    EXPECT_EQ(w.m_canvas.m_items[8].m_sprite, &w.m_spriteSheet.m_sprites[w.m_game.m_board.m_board[8]]);
}

TEST(Release, RefusedSwapAnimatesBothTilesBack)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    loadBoard(w, c_board);
    mouse(w, cellX(2), cellY(3), 1);
    mouse(w, cellX(2) + 30, cellY(3), 1);
    const std::string out = mouse(w, cellX(2) + 30, cellY(3), 0);
    EXPECT_NE(out.find("failed swap attempt\n"), std::string::npos);
    ASSERT_EQ(w.m_game.m_events.size(), 2u);
    const BoardEvent& first = w.m_game.m_events[0];
    const BoardEvent& second = w.m_game.m_events[1];
    EXPECT_EQ(first.type, Moved);
    EXPECT_EQ(first.itemIndex, 20);
    EXPECT_EQ(first.x, 3);
    EXPECT_EQ(first.y, 3);
    EXPECT_EQ(first.newX, 2);
    EXPECT_EQ(first.newY, 3);
    EXPECT_EQ(first.delay, 0);
    EXPECT_FALSE(first.userInit);
    EXPECT_EQ(second.type, Moved);
    EXPECT_EQ(second.itemIndex, 21);
    EXPECT_EQ(second.x, 2);
    EXPECT_EQ(second.y, 3);
    EXPECT_EQ(second.newX, 3);
    EXPECT_EQ(second.newY, 3);
    EXPECT_EQ(second.delay, 0);
    EXPECT_FALSE(second.userInit);
    EXPECT_EQ(itemAt(w, 20), cell(2, 3));
    EXPECT_EQ(itemAt(w, 21), cell(3, 3));
    EXPECT_EQ(w.m_selectedItem, -1);

    // The first frame draws each tile at the other's cell; 14 frames later they are home.
    frame(w);
    EXPECT_EQ(itemAt(w, 20), cell(3, 3));
    EXPECT_EQ(itemAt(w, 21), cell(2, 3));
    for (int n = 0; n < 14; ++n)
        frame(w);
    EXPECT_TRUE(w.m_game.m_events.empty());
    EXPECT_EQ(itemAt(w, 20), cell(2, 3));
}

TEST(Release, WithoutTargetPutsTheTileBack)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    mouse(w, cellX(4), cellY(4), 1);
    mouse(w, cellX(4), cellY(4), 1);
    EXPECT_EQ(mouse(w, cellX(4), cellY(4), 0), "");
    EXPECT_EQ(itemAt(w, 44), cell(4, 4));
    EXPECT_TRUE(w.m_game.m_events.empty());
    EXPECT_EQ(w.m_selectedItem, -1);
}

TEST(Drag, HeldAcrossASmallerNewBoardTouchesNoMissingItem)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    mouse(w, cellX(8), cellY(8), 1);
    ASSERT_EQ(w.m_selectedItem, 88);
    w.m_boardWidth = 6;
    w.m_boardHeight = 6;
    mouse(w, 240, 620, 0);  // New, while the drag is held
    ASSERT_EQ(w.m_canvas.m_items.size(), 36u);
    mouse(w, cellX(8) + 30, cellY(8), 1);
    EXPECT_EQ(w.m_targetItem, -1);
    mouse(w, cellX(8) + 30, cellY(8), 0);
    EXPECT_EQ(w.m_selectedItem, -1);
    for (int k = 0; k < 36; ++k)
        EXPECT_EQ(itemAt(w, k), cell(k % 6, k / 6));
}

TEST(Drag, HeldAcrossANewGameWithoutItsItemsEnds)
{
    struct Case
    {
        const char* name;
        int width, height, tileTypes;
    };
    // A single tile type can never be dealt: the new canvas is empty.
    const Case cases[] = {{"smaller board", 6, 6, 12}, {"deal fails", 10, 10, 1}};
    for (const Case& c : cases)
    {
        PlayingWindow g;
        MyWindow& w = g.m_window;
        mouse(w, cellX(8), cellY(8), 1);
        mouse(w, cellX(8) - 30, cellY(8), 1);
        ASSERT_EQ(w.m_targetItem, 87);
        w.m_boardWidth = c.width;
        w.m_boardHeight = c.height;
        w.m_numTileTypes = c.tileTypes;
        mouse(w, 240, 620, 0);
        EXPECT_EQ(w.m_selectedItem, -1) << c.name;
        EXPECT_EQ(w.m_targetItem, -1) << c.name;
        EXPECT_EQ(mouse(w, cellX(8) - 30, cellY(8), 0), "") << c.name << ": no swap of cells the board lacks";
        EXPECT_TRUE(w.m_game.m_events.empty()) << c.name;
    }
}

// A press and release on the tile of (column, row) without moving.
std::string tap(MyWindow& a_window, int a_column, int a_row)
{
    const std::string pressed = mouse(a_window, cellX(a_column), cellY(a_row), 1);
    return pressed + mouse(a_window, cellX(a_column), cellY(a_row), 0);
}

bool pickedAt(const MyWindow& a_window, int a_column, int a_row)
{
    const KeyboardPlay& keys = a_window.m_keys;
    return keys.m_cursorShown && keys.m_picked && keys.m_column == a_column && keys.m_row == a_row;
}

std::string eventsOf(const MyWindow& a_window)
{
    std::ostringstream out;
    for (const BoardEvent& e : a_window.m_game.m_events)
        out << e.type << " " << e.itemIndex << " " << e.newItemIndex << " " << e.x << "," << e.y << " " << e.newX
            << "," << e.newY << " d" << e.delay << " v" << e.value << " p" << e.points << " " << e.userInit << "\n";
    return out.str();
}

std::string positionsOf(const MyWindow& a_window)
{
    std::ostringstream out;
    for (const CanvasItem& item : a_window.m_canvas.m_items)
        out << item.m_x << "," << item.m_y << " ";
    return out.str();
}

TEST(Tap, PicksTheTileAsTheKeysDo)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    loadBoard(w, c_board);
    EXPECT_EQ(tap(w, 2, 3), "");
    EXPECT_TRUE(pickedAt(w, 2, 3));
    EXPECT_TRUE(w.m_game.m_events.empty());
    EXPECT_EQ(w.m_selectedItem, -1);
    EXPECT_EQ(itemAt(w, 20), cell(2, 3));
    // Drawn by the keyboard's marks: the cursor on the cell and the tile picked up.
    frame(w);
    EXPECT_TRUE(w.m_frames.m_last.m_board.m_keys.cursorShown);
    EXPECT_EQ(w.m_frames.m_last.m_board.m_keys.pickedItem, 20);
    // The keys carry on with it: Escape puts it down.
    w.onKeyEvent(KeyEscape, 0);
    EXPECT_FALSE(w.m_keys.m_picked);
}

// A tap on a neighbour asks for the swap a drag between the two would: the same output,
// events and tiles on screen, accepted or refused.
TEST(Tap, NeighbourTapSwapsAsTheDragDoes)
{
    struct Case
    {
        int column, row, otherColumn, otherRow;
    };
    const Case cases[] = {{2, 0, 2, 1}, {2, 1, 2, 0}, {2, 3, 3, 3}, {3, 3, 2, 3}, {0, 0, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("(" + std::to_string(c.column) + ", " + std::to_string(c.row) + ") with (" +
                     std::to_string(c.otherColumn) + ", " + std::to_string(c.otherRow) + ")");
        PlayingWindow dragged;
        loadBoard(dragged.m_window, c_board);
        const int dx = (c.otherColumn - c.column) * 30, dy = (c.otherRow - c.row) * 30;
        srand(7);
        std::string dragOut = mouse(dragged.m_window, cellX(c.column), cellY(c.row), 1);
        dragOut += mouse(dragged.m_window, cellX(c.column) + dx, cellY(c.row) + dy, 1);
        dragOut += mouse(dragged.m_window, cellX(c.column) + dx, cellY(c.row) + dy, 0);

        PlayingWindow tapped;
        MyWindow& w = tapped.m_window;
        loadBoard(w, c_board);
        ASSERT_EQ(tap(w, c.column, c.row), "");
        srand(7);
        // The neighbour's press is a press as for any drag; its release without a drag swaps.
        std::string tapOut = mouse(w, cellX(c.otherColumn), cellY(c.otherRow), 1);
        EXPECT_EQ(w.m_selectedItem, c.otherRow * w.m_game.width() + c.otherColumn);
        EXPECT_TRUE(w.m_game.m_events.empty());
        tapOut += mouse(w, cellX(c.otherColumn), cellY(c.otherRow), 0);

        EXPECT_EQ(tapOut, dragOut);
        EXPECT_EQ(eventsOf(w), eventsOf(dragged.m_window));
        EXPECT_EQ(positionsOf(w), positionsOf(dragged.m_window));
        EXPECT_FALSE(w.m_keys.m_picked);
        EXPECT_EQ(w.m_selectedItem, -1);
        for (int n = 0; n < 40; ++n)
        {
            frame(w);
            frame(dragged.m_window);
        }
        EXPECT_EQ(positionsOf(w), positionsOf(dragged.m_window));
    }
}

// With a tile picked, a press that goes on to drag is the drag it would be without the pick:
// the same selection at the press, the same output and events at the release.
TEST(Tap, DragAfterATapIsTheDragAlone)
{
    const int dys[] = {30, -30};
    for (int dy : dys)
    {
        SCOPED_TRACE(dy);
        PlayingWindow plain, picked;
        loadBoard(plain.m_window, c_board);
        loadBoard(picked.m_window, c_board);
        ASSERT_EQ(tap(picked.m_window, 2, 3), "");
        std::string outs[2];
        MyWindow* windows[2] = {&plain.m_window, &picked.m_window};
        for (int i = 0; i < 2; ++i)
        {
            MyWindow& w = *windows[i];
            srand(7);
            outs[i] = mouse(w, cellX(3), cellY(3), 1);
            EXPECT_EQ(w.m_selectedItem, 3 * w.m_game.width() + 3);
            outs[i] += mouse(w, cellX(3), cellY(3) + dy, 1);
            outs[i] += mouse(w, cellX(3), cellY(3) + dy, 0);
        }
        EXPECT_EQ(outs[1], outs[0]);
        EXPECT_EQ(eventsOf(picked.m_window), eventsOf(plain.m_window));
        EXPECT_EQ(positionsOf(picked.m_window), positionsOf(plain.m_window));
        EXPECT_FALSE(picked.m_window.m_keys.m_picked);
    }
}

TEST(Tap, PressElsewhereDropsThePick)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    loadBoard(w, c_board);
    tap(w, 2, 3);
    // Off the board: dropped.
    mouse(w, 10, 10, 1);
    mouse(w, 10, 10, 0);
    EXPECT_FALSE(w.m_keys.m_picked);
    // The picked tile again: put down, not picked again.
    tap(w, 2, 3);
    EXPECT_EQ(tap(w, 2, 3), "");
    EXPECT_FALSE(w.m_keys.m_picked);
    // A tile that is no neighbour: that one is picked instead.
    tap(w, 2, 3);
    EXPECT_EQ(tap(w, 4, 3), "");
    EXPECT_TRUE(pickedAt(w, 4, 3));
    // A diagonal one likewise.
    EXPECT_EQ(tap(w, 5, 4), "");
    EXPECT_TRUE(pickedAt(w, 5, 4));
    EXPECT_TRUE(w.m_game.m_events.empty());
}

// Only a press and release that stay put on a tile of the play screen pick: not a drag, not
// a press that left the title, not a wander off the tile at the board's edge.
TEST(Tap, DragsAndOtherPressesPickNothing)
{
    struct Case
    {
        const char* name;
        int introFrame;
        int column, row, dx, dy;
        bool picks;
    };
    const Case cases[] = {
        {"still", -1, 4, 4, 0, 0, true},
        {"a wobble", -1, 0, 0, -8, -8, true},
        {"dragged back", -1, 4, 4, 0, 0, false},
        {"clamped at the edge", -1, 0, 4, -20, 0, false},
        {"on the title", 76, 4, 4, 0, 0, false},
        {"off the board", -1, 4, 12, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        PlayingWindow g;
        MyWindow& w = g.m_window;
        w.m_introFrame = c.introFrame;
        const int x = cellX(c.column), y = c.row < 10 ? cellY(c.row) : cellTop(c.row);
        mouse(w, x, y, 1);
        if (std::string(c.name) == "dragged back")
            mouse(w, x + 25, y, 1);
        mouse(w, x + c.dx, y + c.dy, 1);
        const std::string out = mouse(w, x + c.dx, y + c.dy, 0);
        EXPECT_EQ(w.m_keys.m_picked, c.picks) << c.name;
        if (!c.picks)
        {
            EXPECT_FALSE(w.m_keys.m_cursorShown) << c.name;
        }
        if (std::string(c.name) == "dragged back")
            EXPECT_FALSE(w.m_game.m_events.empty()) << "a drag back to its start still swaps";
        else
            EXPECT_EQ(out, "") << c.name;
    }
}

TEST(Press, EmptyBoardHasNothingToPress)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    captureStdout([&] { w.setBoardDimensions(0, 0); });
    mouse(w, cellX(0), cellY(0), 1);
    mouse(w, cellX(0) + 30, cellY(0), 1);
    EXPECT_EQ(mouse(w, cellX(0) + 30, cellY(0), 0), "");
    EXPECT_EQ(w.m_selectedItem, -1);
}

}  // namespace

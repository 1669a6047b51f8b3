// Keyboard play through the platform's key dispatch: starting from the title, the cursor
// and its edges, picking and swapping (the same request and result as a drag), Escape, N,
// keys the game leaves alone, the pointer hiding the cursor, and the hint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform.h"
#include "window_fixture.h"

namespace
{

// A window already past the title and the board's slide-in, holding a fixed 6x6 board, so the
// first key pressed is a play key and each cell's letter is known.
struct PlayingWindow : GameWindow
{
    PlayingWindow()
    {
        m_window.m_introFrame = -1;
        // Starting the game from the title sets this to 0, which begins the slide; -1 leaves the
        // board at rest.
        m_window.m_boardSlideFrame = -1;
        loadBoard(m_window, c_board);
    }

    // Diagonal stripes of six types: no run anywhere. Exchanging (2, 0) and (2, 1) is
    // accepted (the top row becomes "aaa"); exchanging (2, 3) and (3, 3) is refused.
    static const std::vector<std::string> c_board;
};
const std::vector<std::string> PlayingWindow::c_board = {"aabcde", "cdaefg", "efghij",
                                                         "ghijkl", "ijklab", "klabcd"};

// Goes through the platform's dispatch rather than calling the window's own handler, and returns
// what the key printed, so comparing with "" also shows that nothing was written.
std::string press(MyWindow& a_window, int a_key, int a_modifiers = 0)
{
    return captureStdout([&] { dispatchWindowOnKeyEvent(&a_window, a_key, a_modifiers); });
}

// Joins the output of the presses in order, so one comparison with "" covers the whole sequence.
std::string pressAll(MyWindow& a_window, const std::vector<int>& a_keys)
{
    std::string out;
    for (int key : a_keys)
        out += press(a_window, key);
    return out;
}

struct Cursor
{
    int column, row;
};

// Shown and position are checked apart because a hidden cursor keeps its column and row; the
// position alone would not tell whether it is visible.
void expectCursor(const MyWindow& a_window, Cursor a_cursor)
{
    EXPECT_TRUE(a_window.m_keys.m_cursorShown);
    EXPECT_EQ(a_window.m_keys.m_column, a_cursor.column);
    EXPECT_EQ(a_window.m_keys.m_row, a_cursor.row);
}

// The state a swap request leaves behind, to compare the keys with the drag.
struct SwapOutcome
{
    std::string printed;
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> positions;
    std::vector<int> cells;
};

// Copies the state instead of referring to the window, so an outcome taken before a key press can
// be compared with one taken after it.
SwapOutcome outcome(MyWindow& a_window, const std::string& a_printed)
{
    SwapOutcome result{a_printed, {}, {}, {}};
    // Each event becomes one text of the form "type item newItem x,y->newX,newY", so a difference
    // in any of these fields, in the number of events or in their order fails the comparison.
    for (const BoardEvent& e : a_window.m_game.m_events)
        result.events.push_back(std::to_string(e.type) + " " + std::to_string(e.itemIndex) + " " +
                                std::to_string(e.newItemIndex) + " " + std::to_string(e.x) + "," +
                                std::to_string(e.y) + "->" + std::to_string(e.newX) + "," + std::to_string(e.newY));
    for (const CanvasItem& item : a_window.m_canvas.m_items)
        result.positions.push_back({item.m_x, item.m_y});
    const Board& board = a_window.m_game.m_board;
    result.cells.assign(board.m_board, board.m_board + board.m_width * board.m_height);
    return result;
}

TEST(KeysTitle, SpaceOrEnterStartsTheGameOnceThePlayButtonShows)
{
    for (int key : {int(' '), int(KeyEnter)})
    {
        SCOPED_TRACE(key);
        GameWindow g;
        MyWindow& w = g.m_window;
        // Every title frame before the one that first draws the button.
        while (w.m_introFrame < 67)
        {
            captureStdout([&] { w.onDraw(0, 0, 480, 650); });
            press(w, key);
            // The assertion also ends the loop: leaving the title sets the frame to -1, which is
            // still below 67, so without it the loop would go on.
            ASSERT_GE(w.m_introFrame, 0) << "left the title before the Play button showed";
        }
        // (Escape and O open the options there, as on the board.)
        for (int other : {int(KeyLeft), int('h'), int('x')})
            press(w, other);
        EXPECT_FALSE(w.m_keys.m_cursorShown) << "the board is not shown yet";

        // This draw is the one that first shows the button; the same key that did nothing in the
        // loop must now start the game.
        captureStdout([&] { w.onDraw(0, 0, 480, 650); });
        press(w, key);
        EXPECT_EQ(w.m_introFrame, -1);
        EXPECT_EQ(w.m_boardSlideFrame, 0);
        // The key that starts the game is also the pick key, and one press must not do both.
        EXPECT_FALSE(w.m_keys.m_picked);
    }
}

TEST(KeysCursor, FirstArrowShowsItTopLeftThenArrowsMoveItUpToTheEdges)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        Cursor cursor;
    };
    // The first arrow only shows the cursor, so eight presses to the right are seven moves, held
    // at column 5 of 0 to 5. The closing Up of the last case shows that presses beyond the edge
    // are not counted: row 5 goes to 4, where an uncounted limit would give 7 - 1 = 6.
    const Case cases[] = {
        {"first press only shows", {KeyRight}, {0, 0}},
        {"any arrow first", {KeyDown}, {0, 0}},
        {"then moves", {KeyDown, KeyRight, KeyRight, KeyDown}, {2, 1}},
        {"left and top edges", {KeyLeft, KeyLeft, KeyUp, KeyUp}, {0, 0}},
        {"right edge", {KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight}, {5, 0}},
        {"bottom edge", {KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyUp}, {0, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayingWindow g;
        MyWindow& w = g.m_window;
        EXPECT_FALSE(w.m_keys.m_cursorShown);
        EXPECT_EQ(pressAll(w, c.keys), "");
        expectCursor(w, c.cursor);
        EXPECT_TRUE(w.m_game.m_events.empty());
    }
}

TEST(KeysSwap, PickAndArrowAskForTheSwapExactlyAsADrag)
{
    struct Case
    {
        const char* name;
        // The keys after the cursor stands on the picked cell, the drag's direction.
        int arrow;
        int column, row, dx, dy;
        bool accepted;
        // An accepted swap takes the cursor along to the neighbouring cell; a refused one leaves
        // it on the picked cell.
        Cursor after;
    };
    const Case cases[] = {
        {"accepted, down", KeyDown, 2, 0, 0, 35, true, {2, 1}},
        {"accepted, up", KeyUp, 2, 1, 0, -35, true, {2, 0}},
        {"refused, right", KeyRight, 2, 3, 35, 0, false, {2, 3}},
        {"refused, left", KeyLeft, 3, 3, -35, 0, false, {3, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayingWindow byDrag;
        MyWindow& d = byDrag.m_window;
        // A point 19 right and 26 down inside a 35-pixel cell whose corner is (57 + 35 * column,
        // 105 + 35 * row). For cell (2, 0) that is (146, 131); adding dy = 35 gives (146, 166),
        // the same point of cell (2, 1).
        const int x = 57 + 35 * c.column + 19, y = 105 + 35 * c.row + 26;
        // Both swaps draw the same new tiles.
        std::string dragPrinted = captureStdout([&] {
            srand(7);
            d.onMouseEvent(x, y, 1);
            d.onMouseEvent(x + c.dx, y + c.dy, 1);
            d.onMouseEvent(x + c.dx, y + c.dy, 0);
        });

        PlayingWindow byKeys;
        MyWindow& k = byKeys.m_window;
        // This press only shows the cursor at (0, 0), so the loops below need exactly column and
        // row presses to reach the cell.
        press(k, KeyRight);
        for (int i = 0; i < c.column; ++i)
            press(k, KeyRight);
        for (int i = 0; i < c.row; ++i)
            press(k, KeyDown);
        EXPECT_EQ(press(k, ' '), "");
        EXPECT_TRUE(k.m_keys.m_picked);
        // Seeded again directly before the arrow that asks for the swap, so numbers drawn since
        // the drag's seed cannot shift the sequence.
        srand(7);
        const std::string keysPrinted = press(k, c.arrow);

        // A refused swap prints this line, so its absence must agree with the case's accepted
        // flag.
        EXPECT_EQ(keysPrinted.find("failed swap attempt\n") == std::string::npos, c.accepted);
        const SwapOutcome expected = outcome(d, dragPrinted);
        const SwapOutcome actual = outcome(k, keysPrinted);
        EXPECT_EQ(actual.printed, expected.printed);
        EXPECT_EQ(actual.events, expected.events);
        EXPECT_EQ(actual.positions, expected.positions);
        EXPECT_EQ(actual.cells, expected.cells);
        EXPECT_FALSE(k.m_keys.m_picked) << "once the swap is asked nothing is picked";
        expectCursor(k, c.after);
        EXPECT_EQ(k.m_selectedItem, -1);
    }
}

TEST(KeysSwap, EscapeOrSpaceAgainDropsThePickAndNothingElse)
{
    for (int drop : {int(KeyEscape), int(' '), int(KeyEnter)})
    {
        SCOPED_TRACE(drop);
        PlayingWindow g;
        MyWindow& w = g.m_window;
        // Down shows the cursor at (0, 0), the two Rights bring it to (2, 0), and Enter picks the
        // tile there.
        pressAll(w, {KeyDown, KeyRight, KeyRight, KeyEnter});
        ASSERT_TRUE(w.m_keys.m_picked);
        const SwapOutcome before = outcome(w, "");
        EXPECT_EQ(press(w, drop), "");
        EXPECT_FALSE(w.m_keys.m_picked);
        expectCursor(w, {2, 0});
        const SwapOutcome after = outcome(w, "");
        EXPECT_EQ(after.events, before.events);
        EXPECT_EQ(after.positions, before.positions);
        EXPECT_EQ(after.cells, before.cells);

        // The arrow then moves the cursor again.
        press(w, KeyDown);
        expectCursor(w, {2, 1});
        // Exchanging (2, 0) and (2, 1) would be accepted, so a pick that survived the drop would
        // have turned this Down into a swap and left events here.
        EXPECT_TRUE(w.m_game.m_events.empty());
    }

    // Escape without a pick does nothing at all.
    PlayingWindow g;
    MyWindow& w = g.m_window;
    EXPECT_EQ(press(w, KeyEscape), "");
    EXPECT_FALSE(w.m_keys.m_cursorShown);
    EXPECT_EQ(w.m_introFrame, -1);
}

TEST(KeysSwap, PickedTileAtTheEdgeStaysPickedWhenTheArrowLeadsOffTheBoard)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    // Up shows the cursor at the corner and Space picks; the next two arrows lead off the board
    // and must neither ask for a swap nor drop the pick.
    pressAll(w, {KeyUp, ' ', KeyUp, KeyLeft});
    EXPECT_TRUE(w.m_keys.m_picked);
    expectCursor(w, {0, 0});
    EXPECT_TRUE(w.m_game.m_events.empty());
    // Space without a cursor picks nothing.
    PlayingWindow fresh;
    press(fresh.m_window, ' ');
    EXPECT_FALSE(fresh.m_window.m_keys.m_picked);
}

TEST(KeysOther, NDealsANewGameAsTheNewButtonDoes)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    pressAll(w, {KeyRight, KeyRight, ' '});
    const std::string out = press(w, 'n');
    EXPECT_NE(out.find("New match3 board [10x10] 12\n"), std::string::npos);
    // The fixture's board is 6 wide, so a width of 10 shows that the board really was replaced.
    EXPECT_EQ(w.m_game.width(), 10);
    EXPECT_FALSE(w.m_keys.m_picked);

    GameWindow title;
    EXPECT_NE(press(title.m_window, 'n').find("New match3 board [10x10] 12\n"), std::string::npos);
    EXPECT_EQ(title.m_window.m_introFrame, 0) << "N on the title deals without leaving it";
}

TEST(KeysOther, KeysWithControlAltOrCommandAndRepeatsOfOtherKeysAreNotTheGames)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    for (int modifier : {int(KeyControl), int(KeyAlt), int(KeyCommand)})
    {
        EXPECT_EQ(press(w, 'n', modifier), "");
        press(w, KeyRight, modifier);
        EXPECT_FALSE(w.m_keys.m_cursorShown);
    }
    press(w, KeyRight, KeyShift);
    expectCursor(w, {0, 0});
    // Repeats arrive as a modifier flag. Arrows accept them, here moving from column 0 to 2, while
    // Space and N below must ignore them.
    press(w, KeyRight, KeyRepeat);
    press(w, KeyRight, KeyRepeat);
    expectCursor(w, {2, 0});
    press(w, ' ', KeyRepeat);
    EXPECT_FALSE(w.m_keys.m_picked);
    EXPECT_EQ(press(w, 'n', KeyRepeat), "");
}

TEST(KeysOther, ThePointerHidesTheCursorAndDropsThePickUntilTheNextArrow)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    pressAll(w, {KeyDown, KeyDown, KeyRight, ' '});
    // The point (5, 5) lies outside the board, so any pointer event hides the cursor, not just one
    // on a tile.
    captureStdout([&] { w.onMouseEvent(5, 5, 1); });
    EXPECT_FALSE(w.m_keys.m_cursorShown);
    EXPECT_FALSE(w.m_keys.m_picked);
    captureStdout([&] { w.onMouseEvent(5, 5, 0); });
    // The cursor was hidden at (1, 1) and keeps that cell: the first arrow only shows it there
    // again, and the second moves it.
    press(w, KeyLeft);
    expectCursor(w, {1, 1});
    press(w, KeyLeft);
    expectCursor(w, {0, 1});
}

// The pixels of the cursor's two frames around the cell (column, row).
void expectCursorDrawn(MyWindow& a_window, int a_column, int a_row, bool a_drawn)
{
    // For cell (0, 0) the samples are (67, 103) and (67, 104) on the two frames' top edges and
    // (55, 138) on the outer frame's left side.
    const int x = 57 + 35 * a_column, y = 105 + 35 * a_row;
    const Image& buffer = a_window.m_backBuffer;
    const uint32_t outer = buffer.m_pixels[size_t(y - 2) * buffer.m_width + size_t(x + 10)];
    const uint32_t inner = buffer.m_pixels[size_t(y - 1) * buffer.m_width + size_t(x + 10)];
    const uint32_t lowerOuter = buffer.m_pixels[size_t(y + 33) * buffer.m_width + size_t(x - 2)];
    // One frame darker than the other by far, whatever the tile and backdrop.
    auto brightness = [](uint32_t a_pixel) { return (a_pixel & 0xff) + (a_pixel >> 8 & 0xff) + (a_pixel >> 16 & 0xff); };
    // Brightness is the sum of three channels, 0 to 765. All three samples must fit for the cursor
    // to count as drawn, so a light or dark tile alone does not pass for it.
    const bool drawn = brightness(inner) > 600 && brightness(outer) < 150 && brightness(lowerOuter) < 150;
    EXPECT_EQ(drawn, a_drawn) << std::hex << outer << " " << inner << " " << lowerOuter;
}

TEST(KeysCursor, IsDrawnAsALightAndADarkFrameOnlyWhileShown)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    captureStdout([&] { w.onDraw(0, 0, 480, 650); });
    expectCursorDrawn(w, 0, 0, false);
    // Columns and rows never decrease along this list, since the loops below walk only right and
    // down.
    for (const Cursor& at : {Cursor{0, 0}, Cursor{1, 0}, Cursor{1, 1}, Cursor{2, 1}, Cursor{5, 5}})
    {
        // The second condition matters for (0, 0): the column is already right, but one arrow is
        // needed to show the cursor.
        while (w.m_keys.m_column < at.column || !w.m_keys.m_cursorShown)
            press(w, KeyRight);
        while (w.m_keys.m_row < at.row)
            press(w, KeyDown);
        captureStdout([&] { w.onDraw(0, 0, 480, 650); });
        expectCursorDrawn(w, at.column, at.row, true);
    }
    captureStdout([&] { w.onMouseEvent(5, 5, 0); });
    captureStdout([&] { w.onDraw(0, 0, 480, 650); });
    expectCursorDrawn(w, 5, 5, false);
}

TEST(Hint, MarksALegalMoveOfTheRulesForAboutASecond)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    std::vector<BoardSwap> swaps;
    // The hint is expected to be the first swap in this list, so the order in which legalSwaps
    // finds moves matters here.
    legalSwaps(w.m_game.m_board, swaps);
    ASSERT_FALSE(swaps.empty());
    const int x1 = swaps[0].x1, y1 = swaps[0].y1, x2 = swaps[0].x2, y2 = swaps[0].y2;
    EXPECT_EQ(w.m_hint.m_framesLeft, 0) << "no hint unless asked";

    EXPECT_EQ(press(w, 'h'), "");
    EXPECT_EQ(w.m_hint.m_column1, x1);
    EXPECT_EQ(w.m_hint.m_row1, y1);
    EXPECT_EQ(w.m_hint.m_column2, x2);
    EXPECT_EQ(w.m_hint.m_row2, y2);
    captureStdout([&] { EXPECT_TRUE(canSwapTiles(w.m_game.m_board, x1, y1, x2, y2)); });
    EXPECT_TRUE(w.m_game.m_events.empty()) << "a hint changes nothing on the board";

    int frames = 0;
    // The limit of 1000 turns a hint that never ends into a failure of the upper bound below
    // instead of an endless loop.
    while (w.m_hint.m_framesLeft > 0 && frames < 1000)
    {
        captureStdout([&] { w.onDraw(0, 0, 480, 650); });
        ++frames;
    }
    // The frame timer's 50 ticks and the display cycle's 60 draws a second.
    EXPECT_GE(frames, 90);
    // The two rates together make 110 draws a second, the middle of the accepted 90 to 130.
    EXPECT_LE(frames, 130);
}

TEST(Hint, EndsWithASwapOrANewGameAndNeverShowsWithoutAMove)
{
    {
        PlayingWindow g;
        MyWindow& w = g.m_window;
        press(w, 'h');
        // Asks to exchange (2, 0) and (3, 0), which makes no run, so even a refused swap ends the
        // hint. Nothing is drawn in between, so it cannot have run out by itself.
        pressAll(w, {KeyRight, KeyRight, KeyRight, ' ', KeyRight});
        EXPECT_EQ(w.m_hint.m_framesLeft, 0);
        press(w, 'h');
        press(w, 'n');
        EXPECT_EQ(w.m_hint.m_framesLeft, 0);
    }
    PlayingWindow g;
    MyWindow& w = g.m_window;
    // Nine different tiles: no exchange can line up three alike, so there is no move to mark.
    loadBoard(w, {"abc", "def", "ghi"});
    press(w, 'h');
    EXPECT_EQ(w.m_hint.m_framesLeft, 0);

    // Nor while a cascade step plays.
    loadBoard(w, PlayingWindow::c_board);
    pressAll(w, {KeyRight, KeyRight, KeyRight, ' ', KeyDown});
    // Confirms that the accepted swap's events are still pending, the state in which H must show
    // nothing; no frame is drawn that could play them.
    ASSERT_FALSE(w.m_game.m_events.empty());
    press(w, 'h');
    EXPECT_EQ(w.m_hint.m_framesLeft, 0);
}

}  // namespace

// Monkey test of the game window: seeded runs of random presses, drags and releases in and
// around the window (the New button and the board's edges included), keyboard play, the
// score's feedback in some runs, frames between them, small and odd board sizes, and new
// games at any moment (mid-drag, mid-cascade). After
// every frame the window must hold no canvas index outside its canvas and only tile types
// in range, every play-screen frame (skipped, or drawn from the ready layers) must show
// what drawing its record from scratch shows, and once input stops the board events must
// be consumed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "fake_platform.h"
#include "swapgrid.h"
#include "swapgrid_screens.h"
#include "testdir.h"

namespace
{

// The game prints a line for nearly everything it does, far too much for a test log.
// Failures are therefore collected as text and reported after standard output is back.
struct SilencedStdout
{
    SilencedStdout()
    {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }
    ~SilencedStdout()
    {
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

    int m_saved;
};

struct BoardSize
{
    int width, height;
    int runs;
    int actions;  // per run
};

// Single cells, single rows and columns, boards no move fits on, boards that run past the
// window, and one too large ever to be dealt (each of its new games gives up only after
// 10 000 attempts, so it gets few).
const BoardSize c_sizes[] = {
    {1, 1, 2, 400},    {1, 5, 4, 600},    {5, 1, 4, 600},     {2, 2, 2, 400},     {3, 3, 4, 800},
    {3, 7, 4, 1500},   {4, 4, 4, 1500},   {5, 5, 4, 1500},    {10, 10, 8, 3000},  {13, 3, 4, 1500},
    {3, 13, 4, 1500},  {12, 14, 4, 1500}, {20, 17, 2, 1000},  {64, 64, 1, 200},
};

// Once input stops, a cascade still plays out step by step: 15 frames and more per step.
const int c_quietFrames = 600;
// Far above what any sequence of actions between two quiet spells can append.
const size_t c_maxEvents = 20000;

struct Point
{
    int x, y;
};

struct Monkey
{
    explicit Monkey(uint32_t a_seed) : m_random(a_seed), m_seed(a_seed) {}

    std::mt19937 m_random;
    uint32_t m_seed;
    // Pointer events come faster than frames (several per frame while a pointer moves), so
    // swaps and new games land in the middle of animations; runs differ in how much faster.
    int m_framePercent = 0;
    MyWindow m_window;
    Image m_fullDraw;
    long m_events = 0;
    long m_frames = 0;
    std::string m_violation;
};

int pick(Monkey& a_monkey, int a_low, int a_high)
{
    return a_low + int(a_monkey.m_random() % uint32_t(a_high - a_low + 1));
}

bool chance(Monkey& a_monkey, int a_percent)
{
    return pick(a_monkey, 1, 100) <= a_percent;
}

void fail(Monkey& a_monkey, const std::string& a_what)
{
    if (a_monkey.m_violation.empty())
        a_monkey.m_violation = "seed " + std::to_string(a_monkey.m_seed) + ", after " +
                               std::to_string(a_monkey.m_events) + " events and " +
                               std::to_string(a_monkey.m_frames) + " frames: " + a_what;
}

void checkIndex(Monkey& a_monkey, const char* a_name, int a_index)
{
    const size_t items = a_monkey.m_window.m_canvas.m_items.size();
    if (a_index != -1 && (a_index < 0 || size_t(a_index) >= items))
        fail(a_monkey, std::string(a_name) + " is " + std::to_string(a_index) + " with " + std::to_string(items) +
                           " canvas items");
}

void checkWindow(Monkey& a_monkey)
{
    MyWindow& w = a_monkey.m_window;
    checkIndex(a_monkey, "m_selectedItem", w.m_selectedItem);
    checkIndex(a_monkey, "m_targetItem", w.m_targetItem);
    const Board& board = w.m_game.m_board;
    if (board.m_board)
    {
        const int cells = board.m_width * board.m_height;
        for (int i = 0; i < cells; ++i)
            if (board.m_board[i] < 0 || board.m_board[i] >= w.m_numTileTypes)
                fail(a_monkey, "cell " + std::to_string(i) + " holds type " + std::to_string(board.m_board[i]));
        // Pointer and animations read canvas item k as cell k.
        if (w.m_canvas.m_items.size() < size_t(cells))
            fail(a_monkey, std::to_string(w.m_canvas.m_items.size()) + " canvas items for " + std::to_string(cells) +
                               " cells");
    }
    if (w.m_game.m_events.size() > c_maxEvents)
        fail(a_monkey, std::to_string(w.m_game.m_events.size()) + " events pending");
}

// The buffer after a play-screen frame against its record drawn in full with no ready
// layer: the last frame drawn is the record of a skipped frame too.
void checkAgainstFullDraw(Monkey& a_monkey)
{
    const MyWindow& w = a_monkey.m_window;
    const FrameRecord& shown = w.m_frames.m_last;
    if (!shown.m_valid || shown.m_titlePhase >= 0)
        return;
    Image& full = a_monkey.m_fullDraw;
    full.m_width = w.m_backBuffer.m_width;
    full.m_height = w.m_backBuffer.m_height;
    full.m_pixels.resize(w.m_backBuffer.m_pixels.size());
    FrameMemory noLayers;
    drawPlayFrame(shown, playPictures(w), noLayers, full);
    if (full.m_pixels != w.m_backBuffer.m_pixels)
        fail(a_monkey, "the frame differs from its record drawn in full");
}

void frame(Monkey& a_monkey)
{
    a_monkey.m_window.onDraw(0, 0, 480, 650);
    ++a_monkey.m_frames;
    checkWindow(a_monkey);
    checkAgainstFullDraw(a_monkey);
}

void mouse(Monkey& a_monkey, Point a_point, int a_buttons)
{
    a_monkey.m_window.onMouseEvent(a_point.x, a_point.y, a_buttons);
    ++a_monkey.m_events;
    checkWindow(a_monkey);
}

void maybeFrame(Monkey& a_monkey)
{
    if (chance(a_monkey, a_monkey.m_framePercent))
        frame(a_monkey);
}

Point clampToArea(Point a_point)
{
    return {std::clamp(a_point.x, -50, 530), std::clamp(a_point.y, -50, 700)};
}

// Mostly on or just off the board's cells (its edges included), sometimes on and around
// the New button, otherwise anywhere in and around the window.
Point randomPoint(Monkey& a_monkey)
{
    const MyWindow& w = a_monkey.m_window;
    const int roll = pick(a_monkey, 1, 10);
    if (roll <= 6)
    {
        const int columns = std::min(w.m_game.width(), 13);
        const int rows = std::min(w.m_game.height(), 16);
        const int column = pick(a_monkey, -1, columns);
        const int row = pick(a_monkey, -1, rows);
        return clampToArea({w.m_boardX + column * w.m_cellSize + pick(a_monkey, -3, w.m_cellSize + 3),
                            w.m_boardY + row * w.m_cellSize + pick(a_monkey, -3, w.m_cellSize + 3)});
    }
    if (roll <= 8)
    {
        const Rect press = newButtonPressRect(c_windowWidth, c_windowHeight);
        return {pick(a_monkey, press.x - 6, press.x + press.w + 6), pick(a_monkey, press.y - 6, press.y + press.h + 6)};
    }
    return {pick(a_monkey, -50, 530), pick(a_monkey, -50, 700)};
}

int randomButtons(Monkey& a_monkey)
{
    static const int s_masks[] = {1, 1, 1, 1, 1, 2, 3, 4, 5};
    return s_masks[pick(a_monkey, 0, int(std::size(s_masks)) - 1)];
}

// A press, a few drags (often along one axis, as a player drags) and a release, at the
// drag's end or somewhere else, the New button included.
void gesture(Monkey& a_monkey)
{
    const Point start = randomPoint(a_monkey);
    const int buttons = randomButtons(a_monkey);
    mouse(a_monkey, start, buttons);
    maybeFrame(a_monkey);
    Point at = start;
    for (int n = pick(a_monkey, 0, 6); n > 0; --n)
    {
        int dx = pick(a_monkey, -70, 70);
        int dy = pick(a_monkey, -70, 70);
        if (chance(a_monkey, 60))
            (chance(a_monkey, 50) ? dx : dy) = pick(a_monkey, -2, 2);
        at = clampToArea({start.x + dx, start.y + dy});
        mouse(a_monkey, at, buttons);
        maybeFrame(a_monkey);
    }
    mouse(a_monkey, chance(a_monkey, 85) ? at : randomPoint(a_monkey), 0);
}

// No input for a while: whatever the rules and the animations still have to play must
// finish, leaving the event list empty. The title sequence plays no events: swaps made on
// the hidden board wait for the game screen.
void quietSpell(Monkey& a_monkey)
{
    for (int n = 0; n < c_quietFrames && !a_monkey.m_window.m_game.m_events.empty(); ++n)
        frame(a_monkey);
    if (a_monkey.m_window.m_introFrame < 0 && !a_monkey.m_window.m_game.m_events.empty())
        fail(a_monkey, std::to_string(a_monkey.m_window.m_game.m_events.size()) + " events still pending after " +
                           std::to_string(c_quietFrames) + " frames without input");
}

void act(Monkey& a_monkey, const BoardSize& a_size)
{
    const int roll = pick(a_monkey, 1, 1000);
    if (roll <= 4)
        a_monkey.m_window.newGame();
    else if (roll <= 6)
        a_monkey.m_window.setBoardDimensions(chance(a_monkey, 50) ? a_size.width : pick(a_monkey, 1, 12),
                                             chance(a_monkey, 50) ? a_size.height : pick(a_monkey, 1, 12));
    else if (roll <= 8)
        quietSpell(a_monkey);
    else if (roll <= 60)
    {
        // Keyboard play: the cursor, picking up and the hint.
        static const int s_keys[] = {KeyLeft, KeyRight, KeyUp, KeyDown, ' ', KeyEnter, 'h'};
        a_monkey.m_window.onKeyEvent(s_keys[pick(a_monkey, 0, int(std::size(s_keys)) - 1)], 0);
        ++a_monkey.m_events;
        checkWindow(a_monkey);
    }
    else if (roll <= 700)
        gesture(a_monkey);
    else
        mouse(a_monkey, randomPoint(a_monkey), chance(a_monkey, 40) ? 0 : randomButtons(a_monkey));
    maybeFrame(a_monkey);
}

TEST(Monkey, RandomInputNeverLeavesTheWindowInconsistent)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    long events = 0;
    long frames = 0;
    std::string violation;
    {
        SilencedStdout silenced;
        uint32_t seed = 0;
        for (const BoardSize& size : c_sizes)
        {
            for (int run = 0; run < size.runs && violation.empty(); ++run, ++seed)
            {
                resetFakePlatform();
                Monkey monkey(seed);
                monkey.m_framePercent = run % 4 == 0 ? 20 : 5;
                // Every third run shows the score's feedback: popups, and the final panel.
                monkey.m_window.m_settings.m_scoreFeedback = run % 3 == 2;
                monkey.m_window.setBoardDimensions(size.width, size.height);
                monkey.m_window.create(480, 650);
                // Half the runs sit through the title sequence (presses during it select
                // tiles of the hidden board); the others leave it at the first press.
                if (run % 2 == 1)
                    monkey.m_window.m_introFrame = c_titlePressFrame;
                for (int n = 0; n < size.actions && monkey.m_violation.empty(); ++n)
                    act(monkey, size);
                // A press on no tile leaves the title sequence, so its pending events play too.
                while (monkey.m_window.m_introFrame >= 0 && monkey.m_window.m_introFrame <= 75)
                    frame(monkey);
                mouse(monkey, {5, 5}, 1);
                mouse(monkey, {5, 5}, 0);
                if (monkey.m_violation.empty())
                    quietSpell(monkey);
                events += monkey.m_events;
                frames += monkey.m_frames;
                violation = monkey.m_violation;
            }
        }
    }
    EXPECT_EQ(violation, "");
    printf("%ld pointer events, %ld frames\n", events, frames);
}

// The two ways found by the runs above of a drag outliving the canvas items it names: a
// release over the New button keeps the drag, and the new deal can fail (a size that is
// not always dealt, here forced with a single tile type), leaving an empty canvas; or the
// board is made smaller while a drag is held.
TEST(Monkey, HeldDragNamesOnlyItemsOfTheRebuiltCanvas)
{
    struct Case
    {
        const char* name;
        std::function<void(MyWindow&)> rebuild;
    };
    const Case cases[] = {
        {"release over New, deal fails",
         [](MyWindow& a_window) {
             a_window.m_numTileTypes = 1;
             a_window.onMouseEvent(240, 620, 0);
         }},
        {"smaller board", [](MyWindow& a_window) { a_window.setBoardDimensions(3, 3); }},
    };
    for (const Case& c : cases)
    {
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        resetFakePlatform();
        std::unique_ptr<MyWindow> made;
        {
            SilencedStdout silenced;
            made = std::make_unique<MyWindow>();
            made->setBoardDimensions(10, 10);
            made->create(480, 650);
            made->m_introFrame = -1;
            // Cell (9, 9), item 99, dragged left onto item 98.
            const int x = c_boardX + c_cellSize * 9 + 16, y = c_boardY + c_cellSize * 9 + 16;
            made->onMouseEvent(x, y, 1);
            made->onMouseEvent(x - 30, y, 1);
            c.rebuild(*made);
            made->onDraw(0, 0, 480, 650);
        }
        const MyWindow& window = *made;
        const size_t items = window.m_canvas.m_items.size();
        EXPECT_TRUE(window.m_selectedItem == -1 || window.m_selectedItem < int(items))
            << c.name << ": m_selectedItem " << window.m_selectedItem << " of " << items << " items";
        EXPECT_TRUE(window.m_targetItem == -1 || window.m_targetItem < int(items))
            << c.name << ": m_targetItem " << window.m_targetItem << " of " << items << " items";
    }
}

}  // namespace

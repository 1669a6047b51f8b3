// Start-up of the game: the application object and its command line, the window's construction and saved state, new
// games and the highest score, the canvas rebuild, and the window's widgets (bitmap text,
// nine-slice frames, sparkles) drawn from small sheets of known colours.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text.h"
#include "window_fixture.h"

namespace
{

// Builds the application from several command lines and checks three things together: the board
// that results, the echo of the arguments, and that the echo comes before the line announcing the
// first game.
TEST(CommandLine, AppEchoesEveryArgumentAndStartsTheFirstGame)
{
    struct Case
    {
        std::vector<std::string> args;
        // These two are what the "New match3 board" line must print, while boardWidth and
        // boardHeight are what the game ends up with. They differ for "abc": the printed size is
        // 0x10, with the height left at its default of 10, but the board dealt is 0 x 0.
        int width, height;  // asked of the rules
        int boardWidth, boardHeight;
    };
    const Case cases[] = {
        {{"swapgrid"}, 10, 10, 10, 10},
        {{"swapgrid", "7"}, 7, 10, 7, 10},
        {{"./swapgrid", "5", "6", "ignored"}, 5, 6, 5, 6},
        {{"swapgrid", "--zoom", "2", "8", "--mute", "9"}, 8, 9, 8, 9},
        // Without main's check a non-number reads as 0, and a zero side deals the empty board.
        {{"swapgrid", "abc"}, 0, 10, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Made inside the loop, so that a save file written by one case is not there for the next.
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        // The pointers borrow the buffers of the strings in c.args, which outlive the app because
        // cases is declared outside the loop. The const_cast is needed because argv is a char**.
        // No terminating null pointer is appended, so the count passed with it is the bound.
        std::vector<char*> argv;
        std::string echo;
        for (size_t i = 0; i < c.args.size(); ++i)
        {
            argv.push_back(const_cast<char*>(c.args[i].c_str()));
            echo += "argv[" + std::to_string(i) + "]: " + c.args[i] + "\n";
        }
        // Declared outside the lambda so that the app outlives the capture and its window can be
        // inspected afterwards.
        std::unique_ptr<MyApp> app;
        const std::string out = captureStdout([&] { app = std::make_unique<MyApp>(int(argv.size()), argv.data()); });
        EXPECT_EQ(app->m_window.m_game.width(), c.boardWidth);
        EXPECT_EQ(app->m_window.m_game.height(), c.boardHeight);
        EXPECT_EQ(app->m_window.m_canvas.m_items.size(), size_t(c.boardWidth * c.boardHeight));
        const size_t board = out.find("New match3 board [" + std::to_string(c.width) + "x" +
                                      std::to_string(c.height) + "] 12\n");
        // The assertion has to stop the test here: npos is the largest size_t, so with the board
        // line absent the order check below would pass for an echo found at any position.
        ASSERT_NE(board, std::string::npos) << out;
        EXPECT_NE(out.find(echo), std::string::npos);
        EXPECT_LT(out.find(echo), board) << "echo, then the first game";
        // The options consumed by the program are echoed too: the "--zoom 2 8 --mute 9" case must
        // give six lines although it sets just a width and a height.
        EXPECT_EQ(countOf(out, "argv["), c.args.size()) << "one line per argument, the program name's only without any";
    }
}

// The count is 0 after construction and 1 after run(), which pins the opening of the window to
// run() and not to the constructor. Against the fake platform run() returns, with status 0.
TEST(CommandLine, RunOpensThe480By650Window)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    resetFakePlatform();
    char name[] = "swapgrid";
    char* argv[] = {name};
    std::unique_ptr<MyApp> app;
    captureStdout([&] { app = std::make_unique<MyApp>(1, argv); });
    EXPECT_EQ(fakePlatformCount("platformOpenWindow 480 650"), 0);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(fakePlatformCount("platformOpenWindow 480 650"), 1);
    EXPECT_EQ(app->m_window.width(), 480);
    EXPECT_EQ(app->m_window.height(), 650);
}

TEST(CommandLine, TheWindowHoldsTheBoardAndTheDialogBelowIt)
{
    struct Case
    {
        const char* width;
        const char* height;
        int windowWidth, windowHeight;
    };
    // With the board starting at x 57 and y 105 and cells of 35 pixels, eleven columns end at 57 +
    // 385 = 442 and fit in 480. Twelve end at 477, and the 5 pixels of frame reach 482, so the
    // window widens. The widened sizes leave 73 pixels after the last column (477 + 73 = 550, 757
    // + 73 = 830). The heights above 650 leave 195 below the last row (560 + 195 = 755).
    const Case cases[] = {
        // Twelve columns: the board's frame, 5 pixels beyond the cells, would pass the edge.
        {"10", "10", 480, 650}, {"12", "12", 550, 650}, {"11", "12", 480, 650}, {"1", "1", 480, 650},
        {"13", "10", 585, 650},
        {"10", "13", 480, 755}, {"20", "3", 830, 650},  {"64", "64", 2370, 2540},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        resetFakePlatform();
        char name[] = "swapgrid";
        char* argv[] = {name, const_cast<char*>(c.width), const_cast<char*>(c.height)};
        std::unique_ptr<MyApp> app;
        captureStdout([&] { app = std::make_unique<MyApp>(3, argv); });
        EXPECT_EQ(app->run(), 0);
        const std::string opened =
            "platformOpenWindow " + std::to_string(c.windowWidth) + " " + std::to_string(c.windowHeight);
        EXPECT_EQ(fakePlatformCount(opened), 1);
        // The board's last cell ends inside the window and above the dialog.
        const int columns = atoi(c.width), rows = atoi(c.height);
        EXPECT_LE(c_boardX + columns * c_cellSize, c.windowWidth);
        // dialogRect takes the window's size, so this checks the board against the dialog's place
        // in the enlarged window: a taller board must push the dialog down and not run under it.
        EXPECT_LE(c_boardY + rows * c_cellSize, dialogRect(c.windowWidth, c.windowHeight).y);
    }
}

TEST(Construction, MissingSaveFileIsReportedAndWrittenAfresh)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    // The window lives just for the duration of the lambda, so the file read below is what a whole
    // lifetime without a game leaves behind: the default score and an empty name, in the format
    // the loader expects.
    std::string out = captureStdout([] { MyWindow window; });
    EXPECT_NE(out.find("error loading state\n"), std::string::npos);
    EXPECT_EQ(readFile("save.txt"), "highestScore = 0\nplayerName = \n");
}

// A round trip: the values are read at construction and the same text must be on disk afterwards,
// so loading and saving have to agree on the format. The fields checked in between are the state
// of a window before a game has been dealt.
TEST(Construction, SavedStateIsLoadedAndWrittenBack)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    ASSERT_TRUE(writeFile("save.txt", "highestScore = 1250\nplayerName = Rook\n"));
    std::unique_ptr<MyWindow> made;
    // Neither "error loading state" nor "error saving state" may appear, so one search for the
    // common word covers both directions.
    EXPECT_EQ(captureStdout([&] { made = std::make_unique<MyWindow>(); }).find("error"), std::string::npos);
    {
        MyWindow& window = *made;
        EXPECT_EQ(window.m_savedState.m_highestScore, 1250);
        EXPECT_EQ(window.m_introFrame, 0);
        EXPECT_EQ(window.m_selectedItem, -1);
        EXPECT_EQ(window.m_targetItem, -1);
        EXPECT_EQ(window.m_boardX, 57);
        EXPECT_EQ(window.m_boardY, 105);
        EXPECT_EQ(window.m_cellSize, 35);
        EXPECT_EQ(window.m_numTileTypes, 12);
        EXPECT_FALSE(window.m_noMoreMoves);
        // Construction deals no board; in these tests that happens through setBoardDimensions,
        // which is why the game still has width 0 here.
        EXPECT_EQ(window.m_game.width(), 0);
        // The widgets index this sheet up to 80: letters reach 77 ('Z') and sparkles use 78 to 80.
        // Fewer than 81 sprites would leave some of them undrawn.
        EXPECT_GE(window.m_spriteSheet.m_sprites.size(), 81u);
        // Nine is a requirement and not just a property of the data: drawNineSlice refuses a sheet
        // with another number of pieces.
        EXPECT_EQ(window.m_buttonSheet.m_sprites.size(), 9u);
        EXPECT_EQ(window.m_dialogSheet.m_sprites.size(), 9u);
        EXPECT_EQ(window.m_backgroundImage.m_width, 480u);
    }
    EXPECT_EQ(readFile("save.txt"), "highestScore = 1250\nplayerName = Rook\n");
}

TEST(Construction, UnwritableSaveFileIsReportedOnEverySave)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    // A directory under the file's name makes opening it for writing fail even for a user whom
    // permission bits would not stop, such as root.
    ASSERT_EQ(mkdir("save.txt", 0755), 0);
    resetFakePlatform();
    std::unique_ptr<MyWindow> window;
    EXPECT_EQ(countOf(captureStdout([&] { window = std::make_unique<MyWindow>(); }), "error saving state\n"), 1u);
    // The second save comes from starting a game. It must report again, so the error is not said
    // once and then silenced.
    const std::string out = captureStdout([&] { window->setBoardDimensions(5, 5); });
    EXPECT_EQ(countOf(out, "error saving state\n"), 1u);
    EXPECT_EQ(window->m_canvas.m_items.size(), 25u) << "play goes on";
    EXPECT_EQ(fakePlatformCount("platformRecordSaved"), 0) << "a failed save has nothing to keep";
}

// A platform that keeps files only when told (the page's IndexedDB) hears of every save
// that was written: at start-up and at each new game.
TEST(Construction, EverySaveWrittenIsReportedToThePlatform)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    resetFakePlatform();
    std::unique_ptr<MyWindow> window;
    captureStdout([&] { window = std::make_unique<MyWindow>(); });
    EXPECT_EQ(fakePlatformCount("platformRecordSaved"), 1);
    captureStdout([&] { window->setBoardDimensions(5, 5); });
    EXPECT_EQ(fakePlatformCount("platformRecordSaved"), 2);
}

// Starts a second game on a 7 x 5 board and checks that the canvas matches the new board cell by
// cell, in row order.
TEST(NewGame, PrintsTheBoardSizeAndRebuildsTheCanvas)
{
    GameWindow g(7, 5);
    MyWindow& w = g.m_window;
    // Set by hand so that the check below sees newGame clear it, and not a flag that was false to
    // begin with.
    w.m_noMoreMoves = true;
    const std::string out = captureStdout([&] { w.newGame(); });
    // rfind with position 0 can match only at the start, so this demands that the board line is
    // the first thing printed.
    EXPECT_EQ(out.rfind("New match3 board [7x5] 12\n", 0), 0u) << out;
    EXPECT_FALSE(w.m_noMoreMoves);
    ASSERT_EQ(w.m_canvas.m_items.size(), 35u);
    for (int k = 0; k < 35; ++k)
    {
        const CanvasItem& item = w.m_canvas.m_items[k];
        // Items are stored row by row: k = 8 on this board is column 1, row 1, so x = 57 + 35 = 92
        // and y = 105 + 35 = 140.
        EXPECT_EQ(item.m_x, 57 + 35 * (k % 7)) << k;
        EXPECT_EQ(item.m_y, 105 + 35 * (k / 7)) << k;
        // Compared by address: an item points into the sheet's own sprite vector, at the index
        // given by the tile's value.
        EXPECT_EQ(item.m_sprite, &w.m_spriteSheet.m_sprites[w.m_game.m_board.m_board[k]]) << k;
        EXPECT_TRUE(item.m_visible);
        EXPECT_EQ(item.m_alpha, 255);
        EXPECT_EQ(item.m_mode, 2);
        EXPECT_EQ(item.m_scaleX, 1.0f);
    }
}

// The cases put the score above, equal to and below the record. newGame must take the old score
// into the record before it resets the score to 0; in the other order 50 against 80 would stay 50.
TEST(NewGame, RaisesTheHighestScoreOnlyForABetterGame)
{
    struct Case
    {
        int highest, score, after;
    };
    const Case cases[] = {{50, 80, 80}, {80, 80, 80}, {90, 80, 90}};
    for (const Case& c : cases)
    {
        GameWindow g;
        MyWindow& w = g.m_window;
        w.m_savedState.m_highestScore = c.highest;
        w.m_game.m_score = c.score;
        captureStdout([&] { w.newGame(); });
        EXPECT_EQ(w.m_savedState.m_highestScore, c.after);
        EXPECT_EQ(w.m_game.m_score, 0);
        EXPECT_EQ(readFile("save.txt"), "highestScore = " + std::to_string(c.after) + "\nplayerName = \n");
    }
}

// The record is raised and saved in the frame that handles the event, without waiting for the next
// game. For {50, 120} the frame writes 120, and newGame then compares 120 with 120 and leaves it.
TEST(NoMoreMoves, KeepsTheRecordAtOnceAndNewGameFindsNothingToRaise)
{
    struct Case
    {
        int highest, score, after;
    };
    const Case cases[] = {{50, 120, 120}, {120, 120, 120}, {200, 120, 200}};
    for (const Case& c : cases)
    {
        GameWindow g;
        MyWindow& w = g.m_window;
        // The value the intro has once it is over, so the frame below runs as a frame of play.
        w.m_introFrame = -1;
        w.m_savedState.m_highestScore = c.highest;
        w.m_game.m_score = c.score;
        BoardEvent end{};
        end.type = NoMoreMoves;
        w.m_game.m_events.push_back(end);
        // The whole output is compared, so the frame must say this once and report no failure to
        // save.
        EXPECT_EQ(frame(w), "no more moves\n");
        EXPECT_EQ(w.m_savedState.m_highestScore, c.after);
        EXPECT_EQ(readFile("save.txt"), "highestScore = " + std::to_string(c.after) + "\nplayerName = \n");

        captureStdout([&] { w.newGame(); });
        EXPECT_EQ(w.m_savedState.m_highestScore, c.after);
    }
}

// Drives boards that are huge, too small for a move, or empty through drawing, dragging and a
// click. Coming through without a crash, and ending with the intro over and nothing selected, is
// what the test asks for.
TEST(BoardSize, LargeAndUndealableBoardsStayPlayable)
{
    struct Case
    {
        int width, height;
    };
    // 64 x 64 runs far past the window; 1 x 1 and 2 x 1 can never offer a move.
    const Case cases[] = {{64, 64}, {1, 1}, {2, 1}, {0, 0}, {0, 5}};
    for (const Case& c : cases)
    {
        GameWindow g(c.width, c.height);
        MyWindow& w = g.m_window;
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        // An upper bound and not an equality, since the board may come out with fewer cells than
        // were asked for.
        EXPECT_LE(w.m_canvas.m_items.size(), size_t(c.width * c.height)) << label;
        w.m_introFrame = 76;
        captureStdout([&] {
            for (int n = 0; n < 30; ++n)
            {
                w.onDraw(0, 0, 480, 650);
                // A press near the middle of a cell, a drag of 30 pixels that crosses into the
                // next cell of 35, and a release there. On the boards of one or two columns these
                // points lie off the board, so the handlers must cope with a position that has no
                // tile.
                w.onMouseEvent(cellLeft(9) + 16, cellTop(9) + 16, 1);
                w.onMouseEvent(cellLeft(9) + 16 + 30, cellTop(9) + 16, 1);
                w.onMouseEvent(cellLeft(9) + 16 + 30, cellTop(9) + 16, 0);
            }
            // This point lies in the 128 x 50 rectangle at (176, 585), the place of the New button
            // in ButtonLabelIsCentred.
            w.onMouseEvent(240, 620, 0);
        });
        EXPECT_EQ(w.m_introFrame, -1) << label;
        EXPECT_EQ(w.m_selectedItem, -1) << label;
    }
}

// The directory holds no game files, so sheets and rules are both absent. The board must still be
// dealt and drawn, with its items invisible, and events must still be processed.
TEST(MissingFiles, GameRunsWithoutPicturesSheetsOrRules)
{
    TempWorkDir dir;
    std::unique_ptr<MyWindow> window;
    std::string out = captureStdout([&] {
        window = std::make_unique<MyWindow>();
        window->setBoardDimensions(6, 6);
    });
    MyWindow& w = *window;
    w.onResize(480, 650);
    ASSERT_EQ(w.m_canvas.m_items.size(), 36u);
    EXPECT_FALSE(w.m_canvas.m_items[0].m_visible) << "no sprite for the tile";
    int selected = 0;
    out += captureStdout([&] {
        for (int n = 0; n < 80; ++n)
            w.onDraw(0, 0, 480, 650);
        w.onMouseEvent(80, 120, 1);
        // Read between press and release because the release may itself clear the selection, which
        // would hide a tile picked by the press. The point (80, 120) is within cell (0, 0), which
        // starts at (57, 105).
        selected = w.m_selectedItem;
        w.onMouseEvent(80, 120, 0);
        BoardEvent added{};
        // A tile entering from above the top row (y = -1), with a value that has no sprite to look
        // up, so the animation must manage without one.
        added.type = Added;
        added.newX = 1;
        added.y = -1;
        added.value = 3;
        w.m_game.m_events.push_back(added);
        for (int n = 0; n < 20; ++n)
            w.onDraw(0, 0, 480, 650);
    });
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(w.m_introFrame, -1);
    EXPECT_NE(out.find("Error opening file data/sprites-32x32.txt\n"), std::string::npos);
    // The empty sheets are refused at each drawing and not just reported once: at least two frames
    // in each of twenty draws.
    EXPECT_GE(countOf(out, "not a 9-slice button\n"), 20u * 2);
}

// Each case ruins the rule database under a running game, starts two games, then restores the file
// and ruins it again. The rules in memory must survive, and the message must appear once per loss.
TEST(MissingFiles, RulesThatCannotBeReadWhileTheGameRunsAreKept)
{
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
        bool leavesAFile;
    };
    const Case cases[] = {
        {"the database removed", [] { std::filesystem::remove("build/gameDB.db"); }, false},
        {"the database emptied", [] { writeFile("build/gameDB.db", ""); }, true},
        {"the database written over", [] { writeFile("build/gameDB.db", std::string(4096, 'x')); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameWindow g;
        MyWindow& w = g.m_window;
        // A copy and not a reference: a reference would compare the list with itself after the
        // reload.
        const std::vector<Pattern> rules = w.m_game.m_gameDB.m_patterns;
        ASSERT_FALSE(rules.empty());
        // Taken before spoil runs, since this copy is what the database is restored from later.
        std::filesystem::copy_file("build/gameDB.db", "kept.db");
        c.spoil();
        const std::string printed = captureStdout([&] {
            // Two games on the same ruined database, yet the counts below expect one message, so
            // the loss is remembered between games.
            w.newGame();
            w.newGame();
        });
        EXPECT_EQ(countOf(printed, "swapgrid: rule database build/gameDB.db: "), 1u) << printed;
        EXPECT_EQ(countOf(printed, ": playing on with the rules read before\n"), 1u) << printed;
        EXPECT_EQ(printed.find("SQL error"), std::string::npos) << printed;
        EXPECT_EQ(w.m_game.m_gameDB.m_patterns.size(), rules.size());
        // Opening a database can create an empty file where there was none; in the "removed" case
        // the path must therefore still not exist.
        EXPECT_EQ(std::filesystem::exists("build/gameDB.db"), c.leavesAFile) << "no empty database is made";
        // Once the database is back, new games read it again, and a later loss is said again.
        std::filesystem::copy_file("kept.db", "build/gameDB.db", std::filesystem::copy_options::overwrite_existing);
        // A successful read prints nothing and also re-arms the message, which the removal that
        // follows then relies on.
        EXPECT_EQ(captureStdout([&] { w.newGame(); }).find("swapgrid: rule database"), std::string::npos);
        std::filesystem::remove("build/gameDB.db");
        EXPECT_EQ(countOf(captureStdout([&] { w.newGame(); }), "playing on with the rules read before"), 1u);
    }
}

TEST(MissingFiles, AFolderOrFIFOWhereAFileShouldBeIsSaidAndNeverWaitedFor)
{
    // The game from the build tree: one line, status 1, before any window.
    struct Case
    {
        const char* path;
        bool fifo;
        const char* said;
    };
    const Case cases[] = {
        {"data/title.png", true, "swapgrid: data file data/title.png is not a regular file\n"},
        {"data/dialog.txt", true, "swapgrid: data file data/dialog.txt is not a regular file\n"},
        {"data/grid.png", false, "swapgrid: data file data/grid.png is not a regular file\n"},
        {"build/gameDB.db", true, "rule database build/gameDB.db: not a regular file\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        std::filesystem::remove(c.path);
        if (c.fifo)
            ASSERT_EQ(mkfifo(c.path, 0600), 0);
        else
            std::filesystem::create_directory(c.path);
        // Opening a FIFO for reading blocks until there is a writer, so a program that simply
        // opened it would hang. timeout then ends it with status 124, which makes the expected
        // status 1 also proof that it did not wait. The dummy SDL drivers let it run without a
        // display or a sound device.
        const int status = commandStatus("timeout 10 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                         binaryPath("swapgrid") + " >out.txt 2>&1");
        EXPECT_EQ(status, 1);
        // Standard output and error are captured together and compared whole, so nothing else may
        // be printed on the way out.
        EXPECT_EQ(readFile("out.txt"), c.said);
    }
}

// A sheet of solid 1 x 1 or larger pieces in colours that tell them apart.
struct TestSheet
{
    // Lays the pieces side by side in one image, piece k starting at x = k * a_pieceWidth. The
    // sprites point at m_image inside this object, so copies of m_sprites are valid only while the
    // sheet lives, and a copied sheet would still refer to the image of the first.
    TestSheet(int a_count, int a_pieceWidth, int a_pieceHeight)
    {
        m_image.m_width = uint32_t(a_pieceWidth * a_count);
        m_image.m_height = uint32_t(a_pieceHeight);
        m_image.m_pixels.resize(size_t(m_image.m_width) * m_image.m_height);
        for (int k = 0; k < a_count; ++k)
        {
            for (int y = 0; y < a_pieceHeight; ++y)
                for (int x = 0; x < a_pieceWidth; ++x)
                    m_image.m_pixels[size_t(y) * m_image.m_width + size_t(k * a_pieceWidth + x)] = colour(k);
            m_sprites.push_back(Sprite{&m_image, uint32_t(k * a_pieceWidth), 0, uint32_t(a_pieceWidth),
                                       uint32_t(a_pieceHeight)});
        }
    }

    // The 20 + k channel alone differs for every piece in the sheets used here (at most 81), so a
    // pixel identifies its piece. Piece 26 gives 46, 105 and 174. No channel gets near 0, so a
    // drawn piece cannot be taken for the black background.
    static uint32_t colour(int a_k) { return pixelVal(255, uint8_t(20 + a_k), uint8_t(100 + a_k % 7), uint8_t(200 - a_k)); }

    Image m_image;
    std::vector<Sprite> m_sprites;
};

// An opaque colour drawn with a constant alpha over black: each channel (c x w) >> 8.
uint32_t overBlack(uint32_t a_colour, int a_weight)
{
    // Weight 255 does not keep a channel whole: 46 * 255 = 11730, and >> 8 gives 45. A masked
    // pixel thus differs from a copied one, which the nine-slice test uses to tell the two ways of
    // drawing apart.
    auto channel = [&](int a_shift) { return uint8_t(((a_colour >> a_shift & 0xff) * uint32_t(a_weight)) >> 8); };
    return pixelVal(255, channel(0), channel(8), channel(16));
}

const uint32_t c_black = 0xff000000u;

// A game window whose back buffer is wiped to black once the base class has been built, so
// whatever differs from black afterwards was drawn by the widget under test.
struct WidgetWindow : GameWindow
{
    WidgetWindow() { clear(); }

    void clear() { std::fill(m_window.m_backBuffer.m_pixels.begin(), m_window.m_backBuffer.m_pixels.end(), c_black); }

    // The row stride 480 is the buffer's width. There is no range check, so callers must stay
    // within the window.
    uint32_t at(int a_x, int a_y) const { return m_window.m_backBuffer.m_pixels[size_t(a_y) * 480 + size_t(a_x)]; }

    bool untouched() const
    {
        for (uint32_t p : m_window.m_backBuffer.m_pixels)
            if (p != c_black)
                return false;
        return true;
    }
};

TEST(Widgets, LetterIndexMapsDigitsSignsAndBothCases)
{
    // The first and last character of each range fix the layout: digits from 13, lower case from
    // 26, upper case from 52. Characters without a glyph give 0. '\xe9' is negative where char is
    // signed, and must also give 0 and not a wild index.
    const std::pair<char, int> cases[] = {{'0', 13}, {'9', 22}, {'@', 23}, {'$', 24}, {'%', 25}, {'a', 26},
                                          {'z', 51}, {'A', 52}, {'Z', 77}, {' ', 0},  {'-', 0},  {'\xe9', 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(letterIndex(c.first), c.second) << c.first;
        EXPECT_EQ(MyWindow::letterIndex(c.first), c.second) << c.first;
    }
}

TEST(Widgets, TextAdvances14PixelsAndSkipsWhiteSpace)
{
    WidgetWindow g;
    MyWindow& w = g.m_window;
    TestSheet sheet(81, 2, 2);
    w.m_spriteSheet.m_sprites = sheet.m_sprites;
    // Five characters at x 100, 114, 128, 142 and 156. Both the space and '-' map to index 0, yet
    // only '-' is drawn, so drawText has to decide on white space by the character and not by its
    // index.
    w.drawText(100, 50, "a b\t-");
    const int weight = 255;  // sprite mode 1: mask with the constant alpha 255
    EXPECT_EQ(g.at(100, 50), overBlack(TestSheet::colour(26), weight));
    EXPECT_EQ(g.at(101, 51), overBlack(TestSheet::colour(26), weight));
    EXPECT_EQ(g.at(114, 50), c_black) << "the space draws nothing";
    EXPECT_EQ(g.at(128, 50), overBlack(TestSheet::colour(27), weight));
    EXPECT_EQ(g.at(142, 50), c_black) << "the tab draws nothing";
    EXPECT_EQ(g.at(156, 50), overBlack(TestSheet::colour(0), weight)) << "unmapped: tile 0";
    EXPECT_EQ(g.at(102, 50), c_black);
}

TEST(Widgets, SpritesOutsideTheSheetAreNotDrawn)
{
    WidgetWindow g;
    MyWindow& w = g.m_window;
    // With 30 sprites the indices of 'Z' (77), 'z' (51) and the sparkles (78 to 80) are all past
    // the end, so the drawing code must compare them with the sheet's size before using them.
    TestSheet sheet(30, 2, 2);
    w.m_spriteSheet.m_sprites = sheet.m_sprites;
    w.drawText(10, 10, "Zz");
    w.drawSparkles(100, 100, 3, 0, 10.0f);
    EXPECT_TRUE(g.untouched());
}

TEST(Widgets, ButtonLabelIsCentred)
{
    struct Case
    {
        const char* label;
        int top;  // of the 128 x 50 button at x 176
        int x, y;
    };
    // A label is 14 pixels per character wide: "Play" takes 56, leaving (128 - 56) / 2 = 36, so x
    // = 176 + 36 = 212. "New" takes 42, leaving 43, so x = 219. Both labels start 14 pixels below
    // the button's top.
    const Case cases[] = {{"Play", 245, 212, 259}, {"New", 585, 219, 599}};
    for (const Case& c : cases)
    {
        WidgetWindow g;
        MyWindow& w = g.m_window;
        TestSheet glyphs(81, 1, 1);
        w.m_spriteSheet.m_sprites = glyphs.m_sprites;
        w.m_buttonSheet.m_sprites.clear();  // no frame: only the label is drawn
        // The emptied sheet makes the frame's drawing print its refusal, which is captured to keep
        // the test's output quiet. The label must be drawn all the same.
        captureStdout([&] { w.drawButton(176, c.top, 128, 50, c.label); });
        for (int i = 0; c.label[i]; ++i)
            EXPECT_EQ(g.at(c.x + 14 * i, c.y), overBlack(TestSheet::colour(letterIndex(c.label[i])), 255)) << c.label;
        EXPECT_EQ(g.at(c.x - 1, c.y), c_black);
    }
}

TEST(Widgets, NineSliceStretchesEdgesAndCentreBetweenFixedCorners)
{
    struct Case
    {
        int w, h;
    };
    // Exactly as wide and high as the three pieces: every piece at its own size.
    const Case cases[] = {{21, 17}, {12, 12}, {12, 30}};
    for (const Case& c : cases)
    {
        WidgetWindow g;
        MyWindow& w = g.m_window;
        TestSheet pieces(9, 4, 4);
        SpriteSheet sheet;
        sheet.m_sprites = pieces.m_sprites;
        const int x0 = 20, y0 = 30;
        EXPECT_EQ(captureStdout([&] { w.drawNineSlice(x0, y0, c.w, c.h, sheet); }), "");
        // For a width of 21 the edges are 20, 24, 37 and 41: corners of 4 pixels with a stretched
        // middle of 13. At a width of 12 the middle is 4, the piece's own size.
        const int columnEdges[] = {x0, x0 + 4, x0 + c.w - 4, x0 + c.w};
        const int rowEdges[] = {y0, y0 + 4, y0 + c.h - 4, y0 + c.h};
        // The loops run one pixel beyond the rectangle on each side, so drawing that spills over
        // its border is caught too.
        for (int y = y0 - 1; y <= y0 + c.h; ++y)
            for (int x = x0 - 1; x <= x0 + c.w; ++x)
            {
                uint32_t expected = c_black;
                if (x >= x0 && x < x0 + c.w && y >= y0 && y < y0 + c.h)
                {
                    const int i = x < columnEdges[1] ? 0 : x < columnEdges[2] ? 1 : 2;
                    const int j = y < rowEdges[1] ? 0 : y < rowEdges[2] ? 1 : 2;
                    // The sheet's pieces are in row order: 0 to 2 are the top row, 4 is the centre
                    // and 8 the bottom right corner.
                    const uint32_t colour = TestSheet::colour(3 * j + i);
                    // Corners are masked with alpha 255; edges and centre are copied whole.
                    expected = (i == 1 || j == 1) ? colour : overBlack(colour, 255);
                }
                ASSERT_EQ(g.at(x, y), expected) << c.w << "x" << c.h << " at (" << x << ", " << y << ")";
            }
    }
}

TEST(Widgets, NineSliceRefusesWrongSheetsAndSmallRectangles)
{
    struct Case
    {
        int pieces, w, h;
        const char* message;
        uint32_t hugeWidth = 0, hugeHeight = 0;  // given to every piece when not 0
    };
    // Three pieces of 4 need 12 pixels each way, so 11 is refused. The 11 x 5 case is too small
    // both ways but expects just the width message, so width is checked first.
    const Case cases[] = {
        {8, 50, 50, "not a 9-slice button\n"},   {10, 50, 50, "not a 9-slice button\n"},
        {9, 11, 5, "width not wide enough\n"},   {9, 12, 11, "height not high enough\n"},
        {9, -1, 50, "width not wide enough\n"},
        // Sizes whose sum passes int's range, or that are negative read as int.
        {9, INT_MAX, 50, "width not wide enough\n", 0x7FFFFFFFu},
        {9, INT_MAX, 50, "width not wide enough\n", 0x80000000u},
        {9, 50, INT_MAX, "height not high enough\n", 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        WidgetWindow g;
        MyWindow& w = g.m_window;
        TestSheet pieces(c.pieces, 4, 4);
        SpriteSheet sheet;
        sheet.m_sprites = pieces.m_sprites;
        // Three widths of 0x7FFFFFFF add up to 2147483645 in 32 bits, just below INT_MAX, so a
        // 32-bit sum would wrongly fit. Three heights of 0xFFFFFFFF read as int add up to -3. The
        // comparison therefore needs a wider type.
        for (Sprite& piece : sheet.m_sprites)
        {
            piece.m_width = c.hugeWidth ? c.hugeWidth : piece.m_width;
            piece.m_height = c.hugeHeight ? c.hugeHeight : piece.m_height;
        }
        // Called twice to show that the message is given for each call and that a refusal leaves
        // nothing drawn.
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(captureStdout([&] { w.drawNineSlice(20, 30, c.w, c.h, sheet); }), c.message);
        EXPECT_TRUE(g.untouched()) << c.message;
    }
}

TEST(Widgets, SparklesCircleThePointOneStepApartAndFade)
{
    struct Spot
    {
        int x, y, sprite, weight;
    };
    struct Case
    {
        int count, frame;
        std::vector<Spot> spots;
    };
    // Around (100, 100) with radius 100: a circle of 10 pixels about (105, 92). Frame 7 of
    // one sparkle is back at angle 0 with sprite 79; the alpha wraps from frame 11 on.
    const Case cases[] = {
        {1, 7, {{115, 92, 79, (255 * 80) >> 8}}},
        {3, 0, {{115, 92, 78, 254}, {114, 94, 79, 254}, {113, 97, 80, 254}}},
        {1, 11, {{95, 87, 80, (255 * 236) >> 8}}},
    };
    for (const Case& c : cases)
    {
        WidgetWindow g;
        MyWindow& w = g.m_window;
        TestSheet sheet(81, 1, 1);
        w.m_spriteSheet.m_sprites = sheet.m_sprites;
        w.drawSparkles(100, 100, c.count, c.frame, 100.0f);
        // Counting the changed pixels catches stray sparkles that checks at the expected spots
        // would miss. It works because the sprites are 1 x 1 and the spots do not overlap.
        size_t drawn = 0;
        for (uint32_t p : w.m_backBuffer.m_pixels)
            drawn += p != c_black;
        EXPECT_EQ(drawn, c.spots.size()) << "frame " << c.frame;
        for (const Spot& s : c.spots)
            EXPECT_EQ(g.at(s.x, s.y), overBlack(TestSheet::colour(s.sprite), s.weight))
                << "frame " << c.frame << " at (" << s.x << ", " << s.y << ")";
    }
}

}  // namespace

// The options screen: opened by O or Escape from the title and the board, used by keys and
// by the pointer, the game under it waiting, each change written to the settings file; the
// tile kinds with their own record, and what each option leaves alone while off.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paths.h"
#include "platform.h"
#include "window_fixture.h"

namespace
{
void press(MyWindow& a_window, int a_key)
{
    captureStdout([&] { dispatchWindowOnKeyEvent(&a_window, a_key, 0); });
}

std::string click(MyWindow& a_window, const Rect& a_rect)
{
    const int x = a_rect.x + a_rect.w / 2, y = a_rect.y + a_rect.h / 2;
    return captureStdout([&] {
        a_window.onMouseEvent(x, y, 1);
        a_window.onMouseEvent(x, y, 0);
    });
}

Rect valueButton(int a_row)
{
    return optionsValueRect(c_windowWidth, c_windowHeight, a_row);
}

const int c_freshDealRow = 0, c_tileKindsRow = 1, c_volumeRow = 4, c_closeRow = 7;

bool hasLine(const std::string& a_text, const std::string& a_line)
{
    return ("\n" + a_text).find("\n" + a_line + "\n") != std::string::npos;
}

TEST(OptionsOpen, OAndEscapeFromTheTitleAndTheBoardButEscapeDropsAPickFirst)
{
    struct Case
    {
        const char* name;
        int introFrame;
        int key;
        bool picked;
        bool opens;
    };
    const Case cases[] = {
        {"O on the title", 10, 'o', false, true},
        {"Escape on the title", 70, KeyEscape, false, true},
        {"O on the board", -1, 'o', false, true},
        {"Escape on the board", -1, KeyEscape, false, true},
        {"Escape with a tile picked", -1, KeyEscape, true, false},
        {"O with a tile picked", -1, 'o', true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayingWindow g;
        MyWindow& w = g.m_window;
        w.m_introFrame = c.introFrame;
        if (c.picked)
            pickUp(w, 12);
        press(w, c.key);
        EXPECT_EQ(w.m_options.m_shown, c.opens);
        EXPECT_EQ(w.m_keys.m_picked, c.picked && c.key != KeyEscape);
        if (!c.opens)
            continue;
        // Escape closes it again, back where it was opened.
        press(w, KeyEscape);
        EXPECT_FALSE(w.m_options.m_shown);
        EXPECT_EQ(w.m_introFrame, c.introFrame);
    }
}

TEST(OptionsKeys, UpDownChooseTheRowSpaceAndArrowsChangeItEachChangeKept)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    press(w, 'o');
    ASSERT_TRUE(w.m_options.m_shown);
    EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "opening changes nothing";
    press(w, ' ');
    EXPECT_TRUE(w.m_settings.m_freshDeal);
    EXPECT_TRUE(hasLine(readFile(settingsPath()), "freshDeal = 1"));
    press(w, KeyDown);
    press(w, KeyRight);
    EXPECT_EQ(w.m_settings.m_tileKinds, 9);
    press(w, KeyRight);
    press(w, KeyRight);
    EXPECT_EQ(w.m_settings.m_tileKinds, 7);
    press(w, KeyRight);
    EXPECT_EQ(w.m_settings.m_tileKinds, 12) << "round again";
    press(w, KeyLeft);
    EXPECT_EQ(w.m_settings.m_tileKinds, 7);
    EXPECT_TRUE(hasLine(readFile(settingsPath()), "tileKinds = 7"));
    // Up from the first row is the Close button; Enter there closes.
    press(w, KeyUp);
    press(w, KeyUp);
    EXPECT_EQ(w.m_options.m_focus, c_closeRow);
    press(w, KeyEnter);
    EXPECT_FALSE(w.m_options.m_shown);
}

TEST(OptionsKeys, TheGameUnderItTakesNoKey)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    press(w, 'o');
    const std::string out = captureStdout([&] { dispatchWindowOnKeyEvent(&w, 'n', 0); });
    EXPECT_EQ(out.find("New match3 board"), std::string::npos);
    press(w, 'm');
    press(w, 'h');
    EXPECT_FALSE(mixerMuted(w.m_audio.m_mixer));
    EXPECT_EQ(w.m_hint.m_framesLeft, 0);
}

TEST(OptionsPointer, AButtonStepsOnAReleaseOverItselfAndCloseCloses)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    press(w, 'o');
    click(w, valueButton(c_volumeRow));
    EXPECT_EQ(w.m_settings.m_volume, 1) << "from 5 round to 1";
    EXPECT_EQ(w.m_options.m_focus, c_volumeRow);
    click(w, valueButton(c_volumeRow));
    EXPECT_EQ(w.m_settings.m_volume, 2);
    // Pressed on one button, released on another: nothing.
    const Rect fresh = valueButton(c_freshDealRow);
    const Rect kinds = valueButton(c_tileKindsRow);
    captureStdout([&] {
        w.onMouseEvent(fresh.x + 10, fresh.y + 10, 1);
        w.onMouseEvent(kinds.x + 10, kinds.y + 10, 1);
        w.onMouseEvent(kinds.x + 10, kinds.y + 10, 0);
    });
    EXPECT_FALSE(w.m_settings.m_freshDeal);
    EXPECT_EQ(w.m_settings.m_tileKinds, 12);
    // The board's New button under the dialog is not pressed through it.
    EXPECT_EQ(click(w, newButtonPressRect(c_windowWidth, c_windowHeight)).find("New match3 board"), std::string::npos);
    click(w, optionsCloseRect(c_windowWidth, c_windowHeight));
    EXPECT_FALSE(w.m_options.m_shown);
}

TEST(OptionsPointer, APressHeldFromTheBoardCountsForNothing)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    const Rect fresh = valueButton(c_freshDealRow);
    captureStdout([&] { w.onMouseEvent(fresh.x + 10, fresh.y + 10, 1); });
    press(w, 'o');
    captureStdout([&] { w.onMouseEvent(fresh.x + 10, fresh.y + 10, 0); });
    EXPECT_FALSE(w.m_settings.m_freshDeal);
    EXPECT_EQ(w.m_selectedItem, -1) << "the drag under it ended";
}

// Nothing of the title or the board advances while the options show, and nothing is lost.
TEST(OptionsPause, FramesUnderItStandStill)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    w.m_boardSlideFrame = 5;
    BoardEvent moved{};
    moved.type = Moved;
    moved.itemIndex = 3;
    moved.x = 3;
    moved.newX = 3;
    moved.newY = 1;
    w.m_game.m_events.push_back(moved);
    frame(w);
    ASSERT_EQ(w.m_game.m_events[0].frame, 1);
    press(w, 'o');
    for (int n = 0; n < 30; ++n)
        frame(w);
    EXPECT_EQ(w.m_game.m_events.size(), 1u);
    EXPECT_EQ(w.m_game.m_events[0].frame, 1);
    EXPECT_EQ(w.m_boardSlideFrame, 6);
    press(w, KeyEscape);
    frame(w);
    EXPECT_EQ(w.m_game.m_events[0].frame, 2);

    GameWindow title;
    title.m_window.m_introFrame = 30;
    press(title.m_window, 'o');
    for (int n = 0; n < 10; ++n)
        frame(title.m_window);
    EXPECT_EQ(title.m_window.m_introFrame, 30);
}

// A frame of the options that cannot differ from the last is not drawn again; a change is.
TEST(OptionsFrames, DrawnOnceUntilSomethingChanges)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    frame(w);
    press(w, 'o');
    frame(w);
    const std::vector<uint32_t> shown = w.m_backBuffer.m_pixels;
    fakePlatform().m_log.clear();
    w.m_changed = PixelRect();
    frame(w);
    EXPECT_EQ(w.m_changed.width, 0) << "an unchanged frame reports nothing";
    press(w, KeyDown);
    frame(w);
    EXPECT_GT(w.m_changed.width, 0);
    EXPECT_NE(w.m_backBuffer.m_pixels, shown) << "the keys' row moved";
}

// Closing with other tile kinds deals a game of them at once; each count keeps its record
// in records.txt, and save.txt keeps the twelve's in its own format.
TEST(OptionsTileKinds, ANewGameOfThemWithTheirOwnRecord)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    w.m_savedState.m_highestScore = 300;
    captureStdout([&] { w.save(); });
    const std::string twelve = readFile(saveFileName);
    w.m_game.m_score = 120;
    press(w, 'o');
    press(w, KeyDown);
    press(w, KeyRight);
    const std::string out = captureStdout([&] { dispatchWindowOnKeyEvent(&w, KeyEscape, 0); });
    EXPECT_NE(out.find("New match3 board [10x10] 9\n"), std::string::npos) << out;
    EXPECT_EQ(w.m_numTileTypes, 9);
    EXPECT_EQ(w.m_savedState.m_highestScore, 0) << "nine kinds have no record yet";
    EXPECT_EQ(readFile(saveFileName), twelve) << "the twelve's game was not better";

    w.m_game.m_score = 450;
    captureStdout([&] { w.newGame(); });
    EXPECT_EQ(w.m_savedState.m_highestScore, 450);
    EXPECT_EQ(readFile(recordPath("records.txt")), "9 = 450\n");
    EXPECT_EQ(readFile(saveFileName), twelve);

    // Back to twelve: their record again, the nine's kept apart.
    press(w, 'o');
    press(w, KeyDown);
    press(w, KeyLeft);
    captureStdout([&] { dispatchWindowOnKeyEvent(&w, KeyEscape, 0); });
    EXPECT_EQ(w.m_numTileTypes, 12);
    EXPECT_EQ(w.m_savedState.m_highestScore, 300);
    EXPECT_EQ(tileKindsRecord(9), 450);
}

TEST(OptionsTileKinds, AStartWithThemInTheSettingsDealsThemWithTheirRecord)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    ASSERT_TRUE(writeFile("settings.txt", "tileKinds = 8\n"));
    ASSERT_TRUE(writeFile("records.txt", "8 = 777\n9 = 5\n"));
    ASSERT_TRUE(writeFile("save.txt", "highestScore = 40\nplayerName = \n"));
    resetFakePlatform();
    MyWindow w;
    const std::string out = captureStdout([&] { w.setBoardDimensions(10, 10); });
    EXPECT_NE(out.find("New match3 board [10x10] 8\n"), std::string::npos) << out;
    EXPECT_EQ(w.m_savedState.m_highestScore, 777);
    EXPECT_EQ(readFile("save.txt"), "highestScore = 40\nplayerName = \n");
}

// Off (no settings file), a run writes no records.txt and deals twelve kinds, whatever
// m_numTileTypes a caller set.
TEST(OptionsTileKinds, OffTheSaveFileAloneAsEver)
{
    PlayingWindow g;
    MyWindow& w = g.m_window;
    w.m_numTileTypes = 6;
    w.m_game.m_score = 50;
    captureStdout([&] { w.newGame(); });
    EXPECT_FALSE(std::filesystem::exists(recordPath("records.txt")));
    EXPECT_NE(readFile(saveFileName).find("highestScore = 50\n"), std::string::npos);
}
}  // namespace

namespace
{
using Files = std::vector<std::pair<std::string, std::string>>;

// A window started in a folder that holds a_files (name, bytes) before it is made.
struct StartedWindow
{
    explicit StartedWindow(const Files& a_files)
    {
        for (const auto& file : a_files)
            writeFile(file.first, file.second);
        resetFakePlatform();
        m_printed = captureStdout([&] {
            m_window = std::make_unique<MyWindow>();
            m_window->setBoardDimensions(4, 4);
        });
    }
    TempWorkDir m_dir{TempWorkDir::WithGameFiles};
    std::unique_ptr<MyWindow> m_window;
    std::string m_printed;
};

const char c_keptGame[] =
    "swapgrid kept game 1\nwidth = 4\nheight = 4\ntileKinds = 12\nscore = 75\ntime = 0.000\n"
    "row = 0 1 0 0\nrow = 2 3 1 3\nrow = 3 2 3 2\nrow = 2 3 2 3\n";

TEST(KeepGame, AKeptGameIsOfferedAndContinuedWithItsBoardAndScore)
{
    StartedWindow s(Files{{"settings.txt", "keepGame = 1\n"}, {"game.txt", c_keptGame}});
    MyWindow& w = *s.m_window;
    EXPECT_EQ(readFile("game.txt"), c_keptGame) << "the deal at start does not write over the offer";
    ASSERT_TRUE(keptGameOffered(w));
    EXPECT_TRUE(continueKeptGame(w));
    EXPECT_EQ(w.m_game.m_score, 75);
    EXPECT_EQ(w.m_game.m_board.m_board[1], 1);
    EXPECT_EQ(w.m_canvas.m_items.size(), 16u);
    EXPECT_FALSE(keptGameOffered(w));
    // Once the game goes on, it is the one kept; a finished game is not offered again.
    w.m_game.m_score = 100;
    keepRunningGame(w);
    EXPECT_NE(readFile("game.txt").find("score = 100\n"), std::string::npos);
    w.m_noMoreMoves = true;
    keepRunningGame(w);
    EXPECT_FALSE(std::filesystem::exists("game.txt"));
}

TEST(KeepGame, ABadFileIsKeptAsideAndTheStartIsTheUsualOne)
{
    const std::string bad[] = {
        "swapgrid kept game 1\nwidth = 4\n",
        std::string(c_keptGame).replace(std::string(c_keptGame).find("row = 0 1"), 9, "row = 0 12"),
        std::string(c_keptGame) + "row = 1 1 1 1\n",
        "nothing",
    };
    for (const std::string& bytes : bad)
    {
        SCOPED_TRACE(bytes);
        StartedWindow s(Files{{"settings.txt", "keepGame = 1\n"}, {"game.txt", bytes}});
        EXPECT_FALSE(keptGameOffered(*s.m_window));
        EXPECT_NE(s.m_printed.find("game.txt could not be read as a kept game: kept as game.txt.unreadable"),
                  std::string::npos)
            << s.m_printed;
        EXPECT_EQ(readFile("game.txt.unreadable"), bytes);
    }
}

TEST(KeepGame, OffNothingIsReadOfferedOrWritten)
{
    StartedWindow s(Files{{"game.txt", c_keptGame}});
    MyWindow& w = *s.m_window;
    EXPECT_FALSE(keptGameOffered(w));
    w.m_game.m_score = 10;
    keepRunningGame(w);
    EXPECT_EQ(readFile("game.txt"), c_keptGame);
    EXPECT_FALSE(std::filesystem::exists("game.txt.unreadable"));
}

// Another board size than the kept game's: not offered, and the new game is kept instead.
TEST(KeepGame, AnotherSizeIsNotOffered)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    writeFile("settings.txt", "keepGame = 1\n");
    writeFile("game.txt", c_keptGame);
    resetFakePlatform();
    MyWindow w;
    captureStdout([&] { w.setBoardDimensions(5, 5); });
    EXPECT_FALSE(keptGameOffered(w));
    EXPECT_NE(readFile("game.txt").find("width = 5\n"), std::string::npos);
}
}  // namespace

// The game's view: the zoom keys and F11, what they write to the settings file, and the
// settings (and the command line's zoom) applied once the window exists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform.h"
#include "window_fixture.h"

namespace
{

using ::testing::Contains;

// A created 480 x 650 game window.
struct CreatedWindow : GameWindow
{
    CreatedWindow()
    {
        m_window.create(480, 650);
        // Creating the window logs platform calls of its own. Clearing them here lets a test count
        // only the calls it causes itself.
        fakePlatform().m_log.clear();
    }
};

// The view's three lines at the head of the settings file (the player's other options follow).
std::string viewLines()
{
    // Each pass moves end to one past the next newline, so with three lines written the substring
    // holds those lines, each with its newline, and none of the options after them.
    const std::string bytes = readFile("settings.txt");
    size_t end = 0;
    for (int line = 0; line < 3 && end != std::string::npos; ++line)
        end = bytes.find('\n', end) + 1;
    return bytes.substr(0, end);
}

// Goes in through the platform's key dispatch rather than calling onKeyEvent, and drops whatever
// the window prints.
void press(MyWindow& a_window, int a_key, int a_modifiers = 0)
{
    captureStdout([&] { dispatchWindowOnKeyEvent(&a_window, a_key, a_modifiers); });
}

TEST(ViewKeys, StepThroughTheZoomsAndBack)
{
    struct Case
    {
        const char* name;
        int from;
        int key, modifiers;
        int zoom;
    };
    // A row holds the zoom before the key, the key with its modifiers, and the zoom expected after
    // it. Rows with equal zooms are keys that must do nothing: those at either limit, those
    // without a modifier, and a held key that repeats.
    const Case cases[] = {
        {"Ctrl+=", 1, '=', KeyControl, 2},
        {"Ctrl++", 2, '+', KeyControl | KeyShift, 3},
        {"Command+=", 1, '=', KeyCommand, 2},
        {"keypad +", 3, KeyPadPlus, 0, 4},
        {"Ctrl+keypad +", 1, KeyPadPlus, KeyControl, 2},
        {"no further than 4", 4, '=', KeyControl, 4},
        {"Ctrl+-", 3, '-', KeyControl, 2},
        {"keypad -", 2, KeyPadMinus, 0, 1},
        {"no lower than 1", 1, '-', KeyControl, 1},
        {"Ctrl+0", 4, '0', KeyControl, 1},
        {"= alone is not a zoom key", 1, '=', 0, 1},
        {"- alone", 2, '-', 0, 2},
        {"0 alone", 2, '0', 0, 2},
        {"held down", 1, '=', KeyControl | KeyRepeat, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rows that change nothing expect no settings file at all, so the fixture is made anew for
        // each row instead of being shared.
        CreatedWindow g;
        MyWindow& w = g.m_window;
        w.setZoom(c.from);
        // setZoom asks the platform for a size too, so its call is cleared. Otherwise the row that
        // stays at 4 would find one "1920 2600" where it expects none.
        fakePlatform().m_log.clear();
        press(w, c.key, c.modifiers);
        EXPECT_EQ(w.m_geometry.m_zoom, c.zoom);
        EXPECT_EQ(w.getWidth(), 480) << "the back buffer keeps its size";
        const bool changed = c.zoom != c.from;
        EXPECT_EQ(fakePlatformCount("platformSetWindowSize " + std::to_string(480 * c.zoom) + " " +
                                    std::to_string(650 * c.zoom)),
                  changed ? 1 : 0);
        // Only a key that changes the zoom saves. setZoom above already moved the zoom without
        // writing a file, which the other branch relies on.
        if (changed)
            EXPECT_EQ(viewLines(), "zoom = " + std::to_string(c.zoom) + "\nfullScreen = 0\nmute = 0\n");
        else
            EXPECT_FALSE(std::filesystem::exists("settings.txt"));
        EXPECT_EQ(w.m_introFrame, 0) << "zoom keys are not the game's";
    }
}

TEST(ViewKeys, F11TogglesFullScreenAndRemembersIt)
{
    CreatedWindow g;
    MyWindow& w = g.m_window;
    press(w, KeyF11);
    EXPECT_TRUE(w.m_geometry.m_fullScreen);
    EXPECT_EQ(fakePlatformCount("platformSetFullScreen 1"), 1);
    EXPECT_EQ(viewLines(), "zoom = 1\nfullScreen = 1\nmute = 0\n");
    // A repeat of F11 is ignored, or holding the key would flip the mode over and over.
    press(w, KeyF11, KeyRepeat);
    EXPECT_TRUE(w.m_geometry.m_fullScreen);
    press(w, KeyF11);
    EXPECT_FALSE(w.m_geometry.m_fullScreen);
    EXPECT_EQ(fakePlatformCount("platformSetFullScreen 0"), 1);
    EXPECT_EQ(viewLines(), "zoom = 1\nfullScreen = 0\nmute = 0\n");
}

// A game window whose working directory holds a_settings before the window is made.
struct WindowWithSettings
{
    // The order matters: the file must be in the working directory before MyWindow is constructed,
    // because the constructor reads it and prints its complaints, which m_printed keeps.
    explicit WindowWithSettings(const std::string& a_settings)
    {
        resetFakePlatform();
        writeFile("settings.txt", a_settings);
        m_printed = captureStdout([&] { m_window = std::make_unique<MyWindow>(); });
        captureStdout([&] { m_window->setBoardDimensions(10, 10); });
        m_window->create(480, 650);
        fakePlatform().m_log.clear();
    }

    // Declared before m_window, so the directory is set up before the constructor's body writes to
    // it and outlives the window on destruction.
    TempWorkDir m_dir{TempWorkDir::WithGameFiles};
    std::unique_ptr<MyWindow> m_window;
    std::string m_printed;
};

TEST(ViewStart, SettingsApplyOnceTheWindowExistsAndTheCommandLineZoomComesFirst)
{
    struct Case
    {
        const char* settings;
        int commandLineZoom;
        int zoom;
        bool fullScreen;
    };
    // A command line zoom of 1 gives way to the file's zoom, while 2 overrides the file's 3. A
    // file zoom of 7 is out of range and leaves 1; it is not lowered to the maximum.
    const Case cases[] = {
        {"", 1, 1, false},
        {"zoom = 3\n", 1, 3, false},
        {"zoom = 3\n", 2, 2, false},
        {"zoom = 2\nfullScreen = 1\n", 1, 2, true},
        {"zoom = 7\n", 1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        WindowWithSettings g(c.settings);
        MyWindow& w = *g.m_window;
        startView(w, c.commandLineZoom);
        EXPECT_EQ(w.m_geometry.m_zoom, c.zoom);
        EXPECT_EQ(w.m_geometry.m_fullScreen, c.fullScreen);
        // At zoom 1 the window already has its created size, so no resize is asked for. For "zoom
        // = 2, fullScreen = 1" one resize is still expected, so the zoom has to go in before full
        // screen, where it would wait.
        EXPECT_EQ(fakePlatformCount("platformSetWindowSize " + std::to_string(480 * c.zoom) + " " +
                                    std::to_string(650 * c.zoom)),
                  c.zoom > 1 ? 1 : 0);
        EXPECT_EQ(fakePlatformCount("platformSetFullScreen 1"), c.fullScreen ? 1 : 0);
        EXPECT_EQ(readFile("settings.txt"), c.settings) << "starting never rewrites the settings";
    }
}

TEST(ViewStart, ABadSettingsLineIsReportedOnceAtStart)
{
    WindowWithSettings g("zoom = 2\nsize = big\n");
    EXPECT_THAT(g.m_printed, ::testing::HasSubstr("settings.txt:2: ignored, unknown setting \"size\"\n"));
    // The bad second line does not cost the good first one. The value is already in m_settings
    // although startView has not run.
    EXPECT_EQ(g.m_window->m_settings.m_zoom, 2);
}

TEST(ViewStart, AMouseOnlyPlayerGetsNoSettingsFile)
{
    CreatedWindow g;
    MyWindow& w = g.m_window;
    startView(w, 1);
    // Frames are drawn and a button pressed and released with no key event at all, so nothing here
    // may cause a save.
    captureStdout([&] {
        for (int frame = 0; frame < 80; ++frame)
            w.onDraw(0, 0, 480, 650);
        w.onMouseEvent(240, 270, 1);
        w.onMouseEvent(240, 270, 0);
    });
    EXPECT_FALSE(std::filesystem::exists("settings.txt"));
    EXPECT_EQ(w.m_geometry.m_scale, 1);
}

}  // namespace

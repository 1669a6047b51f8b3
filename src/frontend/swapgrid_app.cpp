// Start-up of the game: the application object (the command line's game, the view and the
// sound once the window exists) and the window's resources, settings and saved state.
#include "swapgrid.h"

#include <cstdio>
#include <utility>

#include "paths.h"

// The dimensions were never checked here, and a non-number reads as 0.
MyApp::MyApp(int argc, char** argv) : MyApp(argc, argv, uncheckedCommandLine(argc, argv))
{
}

// m_window is declared before m_commandLine, so its constructor has loaded the record, settings
// and pictures before this body deals a board.
MyApp::MyApp(int argc, char** argv, const CommandLine& a_accepted) : m_commandLine(a_accepted)
{
    printArguments(argc, argv);
    MoveScript script;
    std::string error;
    // A script that cannot be read falls through to an ordinary deal of the command line's size.
    if (!m_commandLine.m_replay.empty() && readMoveScript(m_commandLine.m_replay, script, error))
        startMoveScript(m_window, script);
    else
        m_window.setBoardDimensions(m_commandLine.m_width, m_commandLine.m_height);
}

void MyApp::onStart()
{
    // The constructor has already set the board's size, which decides the window's.
    m_window.create(windowWidthFor(m_window.m_boardWidth), windowHeightFor(m_window.m_boardHeight));
    startView(m_window, m_commandLine.m_zoom);
    openGameAudioAfterFirstFrame(m_window, m_commandLine.m_mute || m_window.m_settings.m_mute);
}

MyWindow::MyWindow()
{
    // Each load below is one step of the start-up's progress, after main's first.
    int done = 1;
    m_tracksChanges = true;
    m_savedState.m_highestScore = 0;
    if (!loadState(m_savedState))
        printf("error loading state\n");
    // Runs before applyStartOptions, while m_recordKinds is still the default, so this goes
    // through keepRecord.
    save();
    // Reports 2 here, 3 after the empty game, 4 to 7 for the pictures and 8 to 10 for the sheets;
    // another load must also raise c_startUpSteps.
    startUpProgress(++done, c_startUpSteps);
    // A 0 by 0 game holds the place until newGame destroys it and deals the real one.
    createNewGame(m_game, 0, 0, 0);
    startUpProgress(++done, c_startUpSteps);
    loadSettings(m_settings, settingsPath());
    // Copied before applyStartOptions, so the base holds the settings as loaded.
    m_playerFiles.m_settingsBase = m_settings;
    applyStartOptions(*this);

    const std::pair<Image*, const char*> pictures[] = {{&m_gridImage, "data/grid.png"},
                                                       {&m_backgroundImage, "data/background.png"},
                                                       {&m_titleImage, "data/title.png"},
                                                       {&m_splashImage, "data/splash.png"}};
    for (const auto& picture : pictures)
    {
        loadPngImage(*picture.first, dataPath(picture.second).c_str());
        startUpProgress(++done, c_startUpSteps);
    }
    const std::pair<SpriteSheet*, const char*> sheets[] = {{&m_spriteSheet, "data/sprites-32x32.txt"},
                                                           {&m_buttonSheet, "data/button.txt"},
                                                           {&m_dialogSheet, "data/dialog.txt"}};
    for (const auto& sheet : sheets)
    {
        loadSpriteSheet(*sheet.first, dataPath(sheet.second).c_str());
        startUpProgress(++done, c_startUpSteps);
    }
}

MyWindow::~MyWindow()
{
    // Frees only the last game, as newGame destroys each earlier one before dealing.
    destroyGame(m_game);
}

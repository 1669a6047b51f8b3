// Start-up of the game: the application object, the window's resources and saved state, new
// games and the rebuild of the canvas from the board.
#include "swapgrid.h"

#include <cstdio>

#include "paths.h"
#include "swapgrid_files.h"
#include "swapgrid_record.h"

MyApp::MyApp(int argc, char** argv) : MyApp(argc, argv, uncheckedCommandLine(argc, argv))
{
}

MyApp::MyApp(int argc, char** argv, const CommandLine& a_accepted) : m_commandLine(a_accepted)
{
    printArguments(argc, argv);
    MoveScript script;
    std::string error;
    if (!m_commandLine.m_replay.empty() && readMoveScript(m_commandLine.m_replay, script, error))
        startMoveScript(m_window, script);
    else
        m_window.setBoardDimensions(m_commandLine.m_width, m_commandLine.m_height);
}

void MyApp::onStart()
{
    m_window.create(windowWidthFor(m_window.m_boardWidth), windowHeightFor(m_window.m_boardHeight));
    startView(m_window, m_commandLine.m_zoom);
    openGameAudioAfterFirstFrame(m_window, m_commandLine.m_mute || m_window.m_settings.m_mute);
}

MyWindow::MyWindow()
{
    m_tracksChanges = true;
    m_savedState.m_highestScore = 0;
    if (!loadState(m_savedState))
        printf("error loading state\n");
    save();
    createNewGame(m_game, 0, 0, 0);
    loadSettings(m_settings, settingsPath());
    m_playerFiles.m_settingsBase = m_settings;
    applyStartOptions(*this);

    loadPngImage(m_gridImage, dataPath("data/grid.png").c_str());
    loadPngImage(m_backgroundImage, dataPath("data/background.png").c_str());
    loadPngImage(m_titleImage, dataPath("data/title.png").c_str());
    loadPngImage(m_splashImage, dataPath("data/splash.png").c_str());

    loadSpriteSheet(m_spriteSheet, dataPath("data/sprites-32x32.txt").c_str());
    loadSpriteSheet(m_buttonSheet, dataPath("data/button.txt").c_str());
    loadSpriteSheet(m_dialogSheet, dataPath("data/dialog.txt").c_str());
}

MyWindow::~MyWindow()
{
    destroyGame(m_game);
}

void MyWindow::setBoardDimensions(int width, int height)
{
    m_boardWidth = width;
    m_boardHeight = height;
    newGame();
}

void MyWindow::newGame()
{
    raiseRecord(m_savedState, m_game.m_score);
    printf("New match3 board [%ix%i] %i\n", m_boardWidth, m_boardHeight, m_numTileTypes);
    destroyGame(m_game);
    dealKeepingRules(m_game, m_boardWidth, m_boardHeight, m_numTileTypes, m_rulesKeptSaid);
    // Events still playing belong to the old board: they must not touch the new canvas,
    // nor sound.
    m_game.m_events.clear();
    m_audio.m_swapRefused = false;
    populateCanvasItems();
    m_noMoreMoves = false;
    m_keys.m_picked = false;
    m_hint = Hint();
    save();
    keepRunningGame(*this);
    playGameSound(*this, GameSound::NewGame);
}

void MyWindow::save()
{
    // Games of fewer tile kinds keep their records apart: save.txt stays the twelve's.
    if (m_recordKinds != c_numTileTypes)
    {
        if (!saveTileKindsRecord(m_recordKinds, m_savedState))
            printf("error saving state\n");
        else
            recordSaved();
        return;
    }
    keepRecord(m_playerFiles, m_savedState);
}

void MyWindow::populateCanvasItems()
{
    const int columns = m_game.width(), rows = m_game.height();
    if ((columns != 10 || rows != 10) && (columns != m_boardFrameColumns || rows != m_boardFrameRows))
    {
        m_boardFrameColumns = m_boardFrameRows = 0;
        if (fitBoardFrame(m_gridImage, columns, rows, m_cellSize, c_gridFrameMargin, m_boardFrame))
        {
            m_boardFrameColumns = columns;
            m_boardFrameRows = rows;
        }
    }
    updateTiles(m_game);
    m_canvas.m_items.clear();
    for (const Tile& tile : m_game.m_tiles)
        canvasAddTile(m_canvas, m_boardX + tile.x * m_cellSize, m_boardY + tile.y * m_cellSize, m_spriteSheet,
                      tile.tileTypeId);
    // A drag held across a rebuild that lost its tile or neighbour (a smaller board, a failed
    // deal) would name cells the board lacks: it ends here instead.
    const int count = int(m_canvas.m_items.size());
    if (m_selectedItem >= count || m_targetItem >= count)
    {
        m_selectedItem = -1;
        m_targetItem = -1;
    }
}

int canvasAddTile(Canvas& a_canvas, int a_x, int a_y, const SpriteSheet& a_sheet, int a_tileType)
{
    if (const Sprite* sprite = sheetSprite(a_sheet, a_tileType))
    {
        canvasAddSprite(a_canvas, a_x, a_y, *sprite);
    }
    else
    {
        canvasAddSprite(a_canvas, a_x, a_y, blankSprite());
        a_canvas.m_items.back().m_visible = false;
    }
    return int(a_canvas.m_items.size()) - 1;
}

CanvasItem* canvasItem(Canvas& a_canvas, int a_index)
{
    if (a_index < 0 || a_index >= int(a_canvas.m_items.size()))
        return nullptr;
    return &a_canvas.m_items[a_index];
}

const Sprite& blankSprite()
{
    static const Image s_blankImage;
    static const Sprite s_blankSprite{&s_blankImage, 0, 0, 0, 0};
    return s_blankSprite;
}

const Image& boardFrameImage(const MyWindow& a_window)
{
    const int columns = a_window.m_game.width(), rows = a_window.m_game.height();
    if ((columns == 10 && rows == 10) || a_window.m_boardFrameColumns == 0 || columns != a_window.m_boardFrameColumns ||
        rows != a_window.m_boardFrameRows)
        return a_window.m_gridImage;
    return a_window.m_boardFrame;
}

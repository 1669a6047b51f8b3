// New games: the record rule for the game that ends, the deal, the fresh canvas, the kept
// game and the new game's sound.
#include "swapgrid.h"

#include <cstdio>

#include "swapgrid_files.h"

void MyWindow::setBoardDimensions(int width, int height)
{
    m_boardWidth = width;
    m_boardHeight = height;
    newGame();
}

void MyWindow::newGame()
{
    raiseRecord(m_savedState, recordedScore(*this));
    dealtForMoveScript(*this);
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

// The state of one game of the rules and the board events through which every change of
// the board is reported: new games, the tile list, the event makers, a player's swap and
// the cascade steps (pattern search, removal, fall, refill, score, end of moves).
#pragma once

#include <cstdint>
#include <vector>

#include "board.h"
#include "gameDB.h"

enum BoardEventType : uint32_t
{
    None = 0,
    Removed = 1,
    Added = 2,
    Moved = 3,
    Swapped = 4,
    NoMoreMoves = 5,
    ScoredPoints = 6,
};

struct BoardEvent
{
    BoardEventType type;
    int itemIndex;
    int newItemIndex;
    int x, y;
    int newX, newY;
    int delay;
    int value;
    int points;
    bool userInit;
    int frame;
    int frames;
};

struct Tile
{
    TileTypeID tileTypeId;
    int x, y;
    int newX, newY;
    BoardEventType type;
    bool userInit;
    int frame, frames;
};

struct Input
{
    int startTileX, startTileY;
    int endTileX, endTileY;
};

struct Game
{
    GameDB m_gameDB;
    float m_time;
    int m_score;
    int m_tileTypes;
    Board m_board;
    std::vector<BoardEvent> m_events;
    std::vector<Tile> m_tiles;
    std::vector<int> m_boardTileMap;

    int width() const { return m_board.m_width; }
    int height() const { return m_board.m_height; }
};

bool createNewGame(Game& a_game, int a_width, int a_height, int a_numTileTypes);
void destroyGame(Game& a_game);
void updateTiles(Game& a_game);
void addTile(Game& a_game, int idx, int x1, int y1, int x2, int y2, int value);
void removeTile(Game& a_game, int idx, int x, int y, int delay);
void moveTile(Game& a_game, int idx, int x, int y, int x2, int y2, int delay);
void swapTile(Game& a_game, int idx, int idx2, int x1, int y1, int x2, int y2);

bool swapTiles(Game& a_game, int x1, int y1, int x2, int y2);
bool processInput(Game& a_game, const Input& a_input);
bool checkForMoreMatches(Game& a_game);
void handleMatch(Game& a_game, const Pattern& a_pattern, int a_boardX, int a_boardY);

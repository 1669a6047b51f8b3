// The state of one game of the rules and the board events through which every change of
// the board is reported: new games, the tile list, the event makers, a player's swap and
// the cascade steps (pattern search, removal, fall, refill, score, end of moves).
//
// Headless: diagnostics go to standard output (none in a simulated game), new tile types
// come from rand(), never seeded, or from the game's own draws when it has them. One
// occurrence of one pattern is handled per cascade step; the caller plays the events, clears
// the list and asks for the next step. A pattern whose leftmost box column is empty is never
// matched. Event fields that an event kind does not use are 0, and a value read from a cell
// off the board (or from a board without cells) is -1.
#pragma once

#include <cstdint>
#include <vector>

#include "board.h"
#include "draws.h"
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

// The rule data's patterns compiled for the search on the board's rows of each tile type,
// and those rows. Built on the first cascade step and again whenever the patterns' shapes
// change; internal to the rules.
struct PatternSearch
{
    std::vector<uint64_t> m_shapes;  // m_offsets, m_lengths of each pattern it was built from
    // Per usable pattern: index, right, bottom, its line's kind and row, tiles, then each
    // tile's column and row.
    std::vector<int> m_program;
    TypeRows m_types;                // the rows of the board the step looks at
    bool m_needsRun = false;         // every usable pattern holds a line of three tiles
};

// Starts without a board (no cells), so destroyGame and updateTiles are safe before the
// first createNewGame.
struct Game
{
    GameDB m_gameDB;
    float m_time = 0.0f;
    int m_score = 0;
    int m_tileTypes = 0;
    Board m_board = {0, 0, nullptr};
    std::vector<BoardEvent> m_events;
    std::vector<Tile> m_tiles;
    std::vector<int> m_boardTileMap;
    // Index into m_gameDB.m_patterns of the pattern the last cascade step handled; -1 when
    // that step found none.
    int m_lastPattern = -1;
    PatternSearch m_search;
    // A game a simulator plays and never draws: no tile list is built (m_tiles and
    // m_boardTileMap stay empty) and nothing is printed; board, score, events and the draws
    // from rand() are those of a drawn game.
    bool m_simulated = false;
    // In a simulated game, the legal swaps of the board as its last cascade step left it,
    // worked out by the step's own check for a move left (m_legalSwapsKnown while current).
    std::vector<BoardSwap> m_legalSwaps;
    bool m_legalSwapsKnown = false;
    // When set, the deals and refills draw from m_draws (seeded by seedGameDraws) instead of
    // rand(): the numbers glibc's rand() gives, on every system, and nothing shared.
    bool m_ownDraws = false;
    RandomDraws m_draws;

    int width() const { return m_board.m_width; }
    int height() const { return m_board.m_height; }
};

// A size or tile count of 0 makes an empty 0 x 0 board. Does not release the previous
// board (destroyGame first) and leaves the event list alone. False when no board could be
// made (nothing else changes) or when the rule data failed to load.
bool createNewGame(Game& a_game, int a_width, int a_height, int a_numTileTypes);
// createNewGame without the load of the rule data: deals the board and resets the game,
// keeping m_gameDB as it is, for callers that play many games on rule data loaded once.
bool dealNewGame(Game& a_game, int a_width, int a_height, int a_numTileTypes);
void destroyGame(Game& a_game);
void updateTiles(Game& a_game);
// The event makers append one event each; only addTile changes the board (it writes value
// into the cell (x2, y2) when that cell is on the board).
void addTile(Game& a_game, int idx, int x1, int y1, int x2, int y2, int value);
void removeTile(Game& a_game, int idx, int x, int y, int delay);
void moveTile(Game& a_game, int idx, int x, int y, int x2, int y2, int delay);
void swapTile(Game& a_game, int idx, int idx2, int x1, int y1, int x2, int y2);

// Applies a player's swap when the board rules allow it, then runs the first cascade step.
bool swapTiles(Game& a_game, int x1, int y1, int x2, int y2);
bool processInput(Game& a_game, const Input& a_input);
// One cascade step: true when a pattern was found and handled. Otherwise appends
// NoMoreMoves when no move is left, and returns false. A game without tile types (which
// could not refill a match) finds no pattern.
bool checkForMoreMatches(Game& a_game);
// The same step with the plain search (every pattern tried cell by cell at every anchor, and
// the plain move scan): the reference the fast one is checked and measured against.
bool checkForMoreMatchesReference(Game& a_game);
// Removes the pattern's tiles at the anchor, lets the tiles above fall and refills from the
// top. A pattern that does not lie wholly on the board there, or a game without tile
// types, is refused with a diagnostic and changes nothing.
void handleMatch(Game& a_game, const Pattern& a_pattern, int a_boardX, int a_boardY);

// Driving a game without a window. playMove does what the front end does for one swap, with
// the animations taken as played at once: the swap through swapTiles (which runs the first
// cascade step), then, while a step found a pattern, the step's events are cleared, the tile
// list rebuilt and the next step run. The observer, when given, sees every step with its
// events still in m_events, before they are cleared; the events of the last step (nothing,
// or NoMoreMoves) are cleared too, so the list is empty on return. Expects an empty event
// list, as the front end takes a swap only once every event has played. A rule set whose
// cascade never ends (a one-tile pattern) is cut after c_maxCascadeSteps steps.
struct CascadeStep
{
    int m_depth;        // 0 for the step swapTiles runs, then 1, 2, ...
    int m_pattern;      // index into m_gameDB.m_patterns; -1 when the step found none
    uint32_t m_points;  // the pattern's score; 0 when none
    int m_removed;      // tiles removed by the step
};

typedef void (*CascadeObserver)(void* a_context, const Game& a_game, const CascadeStep& a_step);

struct MoveResult
{
    bool m_accepted;  // the rules took the swap
    bool m_ended;     // the last step reported NoMoreMoves
    int m_steps;      // cascade steps that found a pattern
    bool m_cut;       // the cascade was still going after c_maxCascadeSteps steps
};

const int c_maxCascadeSteps = 10000;

MoveResult playMove(Game& a_game, int x1, int y1, int x2, int y2, CascadeObserver a_observer = nullptr,
                    void* a_context = nullptr);
// legalSwaps of the game's board; a simulated game whose last cascade step found no pattern
// gives the swaps that step already found. A caller that writes the board's cells itself
// (copyBoard into a scratch game) clears m_legalSwapsKnown.
void gameLegalSwaps(const Game& a_game, std::vector<BoardSwap>& a_swaps);
// Starts the game's draws from a_seed: its own (m_ownDraws), else srand.
void seedGameDraws(Game& a_game, unsigned a_seed);

// The rules' mask search against the plain one it replaces: on random boards of every shape
// from 1 x 1 to 64 x 64, several tile counts and random rule sets, the move check, the list
// of legal swaps and whole cascades give the same answers, events, random draws and output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game.h"
#include "testdir.h"

namespace
{

struct Shape
{
    int width, height;
};

// Edges of the mask search (2 and 64 cells, one word of columns, halves of odd sizes) and
// a few ordinary sizes.
const std::vector<Shape> c_shapes = {
    {1, 1},  {1, 2},  {2, 1},   {1, 7},   {6, 1},   {2, 2},   {2, 3},   {3, 2},   {3, 3},   {4, 5},
    {5, 4},  {7, 7},  {10, 10}, {9, 11},  {12, 3},  {3, 12},  {16, 16}, {31, 17}, {33, 40}, {63, 64},
    {64, 63}, {64, 64}, {65, 5}, {5, 65}, {64, 2}, {2, 64},
};

const std::vector<int> c_typeCounts = {1, 2, 3, 5, 12, 40};

// Random cells; with a_noRuns every cell is redrawn until it ends no run of three to its
// left or above, which is what the mask search is for (boards of few types always hold one).
void fillRandom(Board& a_board, const Shape& a_shape, int a_types, bool a_noRuns, std::mt19937& a_random)
{
    ASSERT_TRUE(createBoard(a_board, a_shape.width, a_shape.height));
    int w = a_shape.width;
    TileTypeID* cells = a_board.m_board;
    for (int y = 0; y < a_shape.height; ++y)
        for (int x = 0; x < w; ++x)
        {
            int value = 0;
            for (int tries = 0; tries < 50; ++tries)
            {
                value = int(a_random() % unsigned(a_types));
                bool across = x >= 2 && cells[y * w + x - 1] == value && cells[y * w + x - 2] == value;
                bool down = y >= 2 && cells[(y - 1) * w + x] == value && cells[(y - 2) * w + x] == value;
                if (!a_noRuns || !(across || down))
                    break;
            }
            cells[y * w + x] = value;
        }
}

std::string describe(const Shape& a_shape, int a_types, bool a_noRuns)
{
    return std::to_string(a_shape.width) + "x" + std::to_string(a_shape.height) + ", " + std::to_string(a_types) +
           " types" + (a_noRuns ? ", no runs" : "");
}

// The legal swaps as the plain pair tests give them.
std::vector<BoardSwap> plainLegalSwaps(const Board& a_board)
{
    std::vector<BoardSwap> swaps;
    for (int y = 0; y < a_board.m_height; ++y)
        for (int x = 0; x < a_board.m_width; ++x)
        {
            if (x + 1 < a_board.m_width && trySwapH(x, y, x + 1, y, a_board))
                swaps.push_back({x, y, x + 1, y});
            if (y + 1 < a_board.m_height && trySwapV(x, y, x, y + 1, a_board))
                swaps.push_back({x, y, x, y + 1});
        }
    return swaps;
}

bool sameSwaps(const std::vector<BoardSwap>& a_first, const std::vector<BoardSwap>& a_second)
{
    if (a_first.size() != a_second.size())
        return false;
    for (size_t k = 0; k < a_first.size(); ++k)
        if (a_first[k].x1 != a_second[k].x1 || a_first[k].y1 != a_second[k].y1 || a_first[k].x2 != a_second[k].x2 ||
            a_first[k].y2 != a_second[k].y2)
            return false;
    return true;
}

}  // namespace

TEST(RulesSearch, MoveCheckAndLegalSwapsAgreeWithThePlainScan)
{
    std::mt19937 random(7);
    for (const Shape& shape : c_shapes)
        for (int types : c_typeCounts)
            for (bool noRuns : {false, true})
            {
                SCOPED_TRACE(describe(shape, types, noRuns));
                Board board{0, 0, nullptr};
                fillRandom(board, shape, types, noRuns, random);
                bool fast = false, plain = false;
                std::string fastOut = captureStdout([&] { fast = hasMoveAvailable(board); });
                std::string plainOut = captureStdout([&] { plain = hasMoveAvailableReference(board); });
                EXPECT_EQ(fast, plain);
                EXPECT_EQ(fastOut, plainOut);
                // The plain list costs a whole-board scan per pair; big boards are covered above.
                if (shape.width * shape.height <= 40 * 40)
                {
                    std::vector<BoardSwap> swaps;
                    std::string listOut = captureStdout([&] { legalSwaps(board, swaps); });
                    EXPECT_TRUE(sameSwaps(swaps, plainLegalSwaps(board)));
                    EXPECT_EQ(listOut, "");
                }
                destroyBoard(board);
            }
}

namespace
{

// A random rule set: up to a dozen shapes of up to 5 columns, some with an empty leftmost
// column, gaps, columns that do not touch, and now and then one too tall for any board.
std::vector<Pattern> randomRules(std::mt19937& a_random)
{
    std::vector<Pattern> patterns;
    int count = 1 + int(a_random() % 12);
    for (int k = 0; k < count; ++k)
    {
        Pattern pattern{k + 1, 0, uint32_t(a_random() % 500), 0, 0};
        int columns = 1 + int(a_random() % 5);
        for (int col = 0; col < columns; ++col)
        {
            uint64_t offset = a_random() % 4;
            uint64_t length = a_random() % 5;
            if (a_random() % 40 == 0)
                offset = 200;
            pattern.m_offsets |= offset << (8 * (4 - col));
            pattern.m_lengths |= length << (8 * (4 - col));
            pattern.m_tiles = uint8_t(pattern.m_tiles + length);
        }
        patterns.push_back(pattern);
    }
    return patterns;
}

void expectSameEvents(const std::vector<BoardEvent>& a_fast, const std::vector<BoardEvent>& a_plain)
{
    ASSERT_EQ(a_fast.size(), a_plain.size());
    for (size_t k = 0; k < a_fast.size(); ++k)
    {
        const BoardEvent& f = a_fast[k];
        const BoardEvent& p = a_plain[k];
        SCOPED_TRACE("event " + std::to_string(k));
        EXPECT_EQ(f.type, p.type);
        EXPECT_EQ(f.itemIndex, p.itemIndex);
        EXPECT_EQ(f.newItemIndex, p.newItemIndex);
        EXPECT_EQ(f.x, p.x);
        EXPECT_EQ(f.y, p.y);
        EXPECT_EQ(f.newX, p.newX);
        EXPECT_EQ(f.newY, p.newY);
        EXPECT_EQ(f.delay, p.delay);
        EXPECT_EQ(f.value, p.value);
        EXPECT_EQ(f.points, p.points);
        EXPECT_EQ(f.userInit, p.userInit);
    }
}

struct GamePair
{
    Game m_fast;
    Game m_plain;
    ~GamePair()
    {
        destroyGame(m_fast);
        destroyGame(m_plain);
    }
};

// Runs a cascade on both games, step by step from the same random state, and compares.
void expectSameCascade(GamePair& a_pair, int a_steps)
{
    for (int step = 0; step < a_steps; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        unsigned seed = unsigned(step) * 7919u + 1u;
        bool fast = false, plain = false;
        int fastDraw = 0, plainDraw = 0;
        srand(seed);
        std::string fastOut = captureStdout([&] { fast = checkForMoreMatches(a_pair.m_fast); });
        fastDraw = rand();
        srand(seed);
        std::string plainOut = captureStdout([&] { plain = checkForMoreMatchesReference(a_pair.m_plain); });
        plainDraw = rand();
        ASSERT_EQ(fast, plain);
        EXPECT_EQ(fastOut, plainOut);
        EXPECT_EQ(fastDraw, plainDraw);
        EXPECT_EQ(a_pair.m_fast.m_score, a_pair.m_plain.m_score);
        EXPECT_EQ(a_pair.m_fast.m_lastPattern, a_pair.m_plain.m_lastPattern);
        expectSameEvents(a_pair.m_fast.m_events, a_pair.m_plain.m_events);
        const Board& f = a_pair.m_fast.m_board;
        const Board& p = a_pair.m_plain.m_board;
        ASSERT_TRUE(std::equal(f.m_board, f.m_board + f.m_width * f.m_height, p.m_board));
        if (::testing::Test::HasFailure() || !fast)
            return;
        a_pair.m_fast.m_events.clear();
        a_pair.m_plain.m_events.clear();
    }
}

void startPair(GamePair& a_pair, const Board& a_board, int a_types, const std::vector<Pattern>& a_rules)
{
    for (Game* game : {&a_pair.m_fast, &a_pair.m_plain})
    {
        ASSERT_TRUE(copyBoard(game->m_board, a_board));
        game->m_tileTypes = a_types;
        game->m_gameDB.m_patterns = a_rules;
    }
}

}  // namespace

TEST(RulesSearch, CascadesAgreeWithThePlainSearchOnRandomRuleSets)
{
    std::mt19937 random(11);
    for (const Shape& shape : c_shapes)
        for (int types : c_typeCounts)
            for (int round = 0; round < 3; ++round)
            {
                bool noRuns = round == 2;
                SCOPED_TRACE(describe(shape, types, noRuns) + ", round " + std::to_string(round));
                Board board{0, 0, nullptr};
                fillRandom(board, shape, types, noRuns, random);
                GamePair pair;
                startPair(pair, board, types, randomRules(random));
                destroyBoard(board);
                expectSameCascade(pair, 20);
                if (HasFailure())
                    return;
            }
}

TEST(RulesSearch, CascadesAgreeOnTheShippedRules)
{
    GameDB shipped;
    {
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        ASSERT_TRUE(loadGameDB(shipped));
    }
    std::mt19937 random(13);
    for (const Shape& shape : c_shapes)
        for (int types : {3, 6, 12})
        {
            SCOPED_TRACE(describe(shape, types, false));
            Board board{0, 0, nullptr};
            fillRandom(board, shape, types, false, random);
            GamePair pair;
            startPair(pair, board, types, shipped.m_patterns);
            destroyBoard(board);
            expectSameCascade(pair, 30);
            if (HasFailure())
                return;
        }
}

TEST(RulesSearch, ValuesOutsideTheTypeRangeAndChangedRulesAgree)
{
    // Cells a test or a broken caller may plant (negative, beyond 63) go the plain way in the
    // move check and still compare equal in the pattern search; rules changed between steps
    // are compiled again.
    std::mt19937 random(17);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        Board board{0, 0, nullptr};
        fillRandom(board, {8, 8}, 3, false, random);
        for (int k = 0; k < 64; ++k)
            board.m_board[k] = board.m_board[k] == 0 ? -4 : board.m_board[k] == 1 ? 100 : board.m_board[k];
        GamePair pair;
        startPair(pair, board, 3, randomRules(random));
        destroyBoard(board);
        expectSameCascade(pair, 1);
        std::vector<Pattern> other = randomRules(random);
        pair.m_fast.m_gameDB.m_patterns = other;
        pair.m_plain.m_gameDB.m_patterns = other;
        pair.m_fast.m_events.clear();
        pair.m_plain.m_events.clear();
        expectSameCascade(pair, 5);
        if (HasFailure())
            return;
    }
}

TEST(RulesSearch, SimulatedGamesPlayAsDrawnOnesWithoutTilesOrLines)
{
    // The same deals and moves in a drawn game and a simulated one: the same boards, scores,
    // events, results and draws from rand(); the simulated one prints nothing and keeps no
    // tile list.
    GameDB shipped;
    {
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        ASSERT_TRUE(loadGameDB(shipped));
    }
    for (int types : {3, 5, 12})
        for (unsigned seed = 1; seed <= 6; ++seed)
        {
            SCOPED_TRACE("types " + std::to_string(types) + ", seed " + std::to_string(seed));
            GamePair pair;
            pair.m_plain.m_simulated = true;  // here the plain member is the simulated game
            std::vector<BoardEvent> seen[2];
            std::string out[2];
            int draw[2] = {0, 0};
            Game* games[2] = {&pair.m_fast, &pair.m_plain};
            for (int g = 0; g < 2; ++g)
            {
                Game& game = *games[g];
                game.m_gameDB = shipped;
                srand(seed);
                out[g] = captureStdout([&] {
                    ASSERT_TRUE(dealNewGame(game, 9, 8, types));
                    std::vector<BoardSwap> swaps, known;
                    for (int move = 0; move < 40; ++move)
                    {
                        // The swaps the simulated game's last step found are the board's own.
                        legalSwaps(game.m_board, swaps);
                        gameLegalSwaps(game, known);
                        EXPECT_TRUE(sameSwaps(known, swaps)) << "move " << move;
                        if (swaps.empty())
                            break;
                        // A neighbour pair that is no legal swap is refused, either way round.
                        for (int x = 0; x + 1 < game.width(); ++x)
                        {
                            const BoardSwap pair{x, move % game.height(), x + 1, move % game.height()};
                            if (std::none_of(swaps.begin(), swaps.end(), [&](const BoardSwap& s) {
                                    return s.x1 == pair.x1 && s.y1 == pair.y1 && s.x2 == pair.x2 && s.y2 == pair.y2;
                                }))
                            {
                                EXPECT_FALSE(swapTiles(game, pair.x2, pair.y2, pair.x1, pair.y1)) << "move " << move;
                                break;
                            }
                        }
                        const BoardSwap& swap = swaps[size_t(move * 7) % swaps.size()];
                        MoveResult result = playMove(
                            game, swap.x1, swap.y1, swap.x2, swap.y2,
                            [](void* a_seen, const Game& a_game, const CascadeStep&) {
                                auto& list = *static_cast<std::vector<BoardEvent>*>(a_seen);
                                list.insert(list.end(), a_game.m_events.begin(), a_game.m_events.end());
                            },
                            &seen[g]);
                        seen[g].push_back(BoardEvent{None, result.m_steps, result.m_ended, game.m_score, 0, 0, 0,
                                                     0, 0, 0, result.m_cut, 0, 0});
                    }
                });
                draw[g] = rand();
            }
            EXPECT_EQ(draw[0], draw[1]);
            EXPECT_EQ(pair.m_fast.m_score, pair.m_plain.m_score);
            expectSameEvents(seen[0], seen[1]);
            const Board& f = pair.m_fast.m_board;
            const Board& s = pair.m_plain.m_board;
            ASSERT_TRUE(std::equal(f.m_board, f.m_board + f.m_width * f.m_height, s.m_board));
            EXPECT_NE(out[0].find("new score"), std::string::npos);
            EXPECT_EQ(out[1], "");
            EXPECT_EQ(pair.m_fast.m_tiles.size(), 72u);
            EXPECT_TRUE(pair.m_plain.m_tiles.empty() && pair.m_plain.m_boardTileMap.empty());
            if (HasFailure())
                return;
        }
}

TEST(RulesSearch, OwnDrawsPlayAsRandDoesAndLeaveRandAlone)
{
    // A game with its own draws, drawn or simulated, against a simulated game on rand(), each
    // reseeded before every move as playtest does: where the C library is glibc, the same
    // boards, events and scores; everywhere, the drawn and simulated own-draws games agree
    // and never move rand()'s sequence.
    GameDB shipped;
    {
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        ASSERT_TRUE(loadGameDB(shipped));
    }
    struct Way
    {
        bool simulated, ownDraws;
    };
    const Way ways[] = {{true, false}, {true, true}, {false, true}};
    for (int types : {3, 5, 12})
        for (unsigned seed = 1; seed <= 6; ++seed)
        {
            SCOPED_TRACE("types " + std::to_string(types) + ", seed " + std::to_string(seed));
            Game games[3];
            std::vector<BoardEvent> seen[3];
            for (int g = 0; g < 3; ++g)
            {
                Game& game = games[g];
                game.m_gameDB = shipped;
                game.m_simulated = ways[g].simulated;
                game.m_ownDraws = ways[g].ownDraws;
                srand(99);
                captureStdout([&] {
                    seedGameDraws(game, seed);
                    ASSERT_TRUE(dealNewGame(game, 9, 8, types));
                    std::vector<BoardSwap> swaps;
                    for (int move = 0; move < 40; ++move)
                    {
                        legalSwaps(game.m_board, swaps);
                        if (swaps.empty())
                            break;
                        const BoardSwap& swap = swaps[size_t(move * 5) % swaps.size()];
                        seedGameDraws(game, seed * 1000u + unsigned(move));
                        playMove(
                            game, swap.x1, swap.y1, swap.x2, swap.y2,
                            [](void* a_seen, const Game& a_game, const CascadeStep&) {
                                auto& list = *static_cast<std::vector<BoardEvent>*>(a_seen);
                                list.insert(list.end(), a_game.m_events.begin(), a_game.m_events.end());
                            },
                            &seen[g]);
                    }
                });
                if (ways[g].ownDraws)
                {
                    int untouched = rand();
                    srand(99);
                    EXPECT_EQ(untouched, rand()) << "way " << g;
                }
            }
            for (int g = 0; g < 3; ++g)
            {
#ifndef __GLIBC__
                if (g == 0)
                    continue;
#endif
                SCOPED_TRACE("way " + std::to_string(g));
                EXPECT_EQ(games[g].m_score, games[2].m_score);
                expectSameEvents(seen[g], seen[2]);
                const Board& a = games[g].m_board;
                const Board& b = games[2].m_board;
                ASSERT_TRUE(std::equal(a.m_board, a.m_board + a.m_width * a.m_height, b.m_board));
            }
            for (Game& game : games)
                destroyGame(game);
            if (HasFailure())
                return;
        }
}

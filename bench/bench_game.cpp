// Cost of one cascade step and of the move search on a 10 x 10 board with the shipped rule
// data, the mask search beside the plain one it replaced (the *Reference cases), what
// a player that looks ahead pays per candidate swap, and the game window's frames in
// continuous play (a swap every half second at least, as scripts/measure.sh plays) beside
// a copy of the back buffer. The rules print a line per step and per move found; that
// output is discarded and the report goes to standard error.
#include <benchmark/benchmark.h>

#include "bench_baseline.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

#include "fake_platform.h"
#include "game.h"
#include "swapgrid.h"
#include "testdir.h"

namespace
{

const GameDB& shippedRules()
{
    static GameDB s_rules = [] {
        GameDB rules;
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        if (!loadGameDB(rules))
            fprintf(stderr, "cannot load the rule database of this build\n");
        return rules;
    }();
    return s_rules;
}

// Cells (x + 3y) % 10 + 2: no run of three and no move anywhere.
std::vector<int> quietBoard()
{
    std::vector<int> cells(100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            cells[y * 10 + x] = (x + 3 * y) % 10 + 2;
    return cells;
}

struct BenchGame
{
    Game m_game;
    std::vector<int> m_start;

    explicit BenchGame(const std::vector<int>& a_cells) : m_start(a_cells)
    {
        m_game.m_gameDB = shippedRules();
        m_game.m_tileTypes = 12;
        createBoard(m_game.m_board, 10, 10);
        restore();
    }
    ~BenchGame() { destroyGame(m_game); }

    void restore()
    {
        memcpy(m_game.m_board.m_board, m_start.data(), m_start.size() * sizeof(int));
        m_game.m_events.clear();
    }
};

typedef bool (*Step)(Game&);

void runCascadeStep(benchmark::State& a_state, const std::vector<int>& a_cells, bool a_expectMatch, Step a_step)
{
    BenchGame bench(a_cells);
    for (auto _ : a_state)
    {
        bench.restore();
        bool found = a_step(bench.m_game);
        benchmark::DoNotOptimize(found);
        if (found != a_expectMatch)
        {
            a_state.SkipWithError("the board does not behave as the benchmark expects");
            break;
        }
    }
}

// What every iteration of the step benchmarks spends on putting the board back.
void BM_RestoreOnly(benchmark::State& a_state)
{
    BenchGame bench(quietBoard());
    for (auto _ : a_state)
    {
        bench.restore();
        benchmark::DoNotOptimize(bench.m_game.m_board.m_board[0]);
    }
}
BENCHMARK(BM_RestoreOnly);

// A line of five across the top row: the first pattern matches at the first anchor.
void BM_CascadeStepFirstPattern(benchmark::State& a_state, Step a_step)
{
    std::vector<int> cells = quietBoard();
    for (int x = 0; x < 5; ++x)
        cells[x] = 1;
    runCascadeStep(a_state, cells, true, a_step);
}
BENCHMARK_CAPTURE(BM_CascadeStepFirstPattern, Reference, checkForMoreMatchesReference);
BENCHMARK_CAPTURE(BM_CascadeStepFirstPattern, Mask, checkForMoreMatches);

// A column of three in the bottom-right corner: every larger pattern is tried at every
// anchor before the last one matches near the end of its scan.
void BM_CascadeStepLastPattern(benchmark::State& a_state, Step a_step)
{
    std::vector<int> cells = quietBoard();
    for (int y = 7; y < 10; ++y)
        cells[y * 10 + 9] = 1;
    runCascadeStep(a_state, cells, true, a_step);
}
BENCHMARK_CAPTURE(BM_CascadeStepLastPattern, Reference, checkForMoreMatchesReference);
BENCHMARK_CAPTURE(BM_CascadeStepLastPattern, Mask, checkForMoreMatches);

// No pattern and no move: the whole search, then the whole move scan, then NoMoreMoves.
void BM_CascadeStepNoMatchNoMove(benchmark::State& a_state, Step a_step)
{
    runCascadeStep(a_state, quietBoard(), false, a_step);
}
BENCHMARK_CAPTURE(BM_CascadeStepNoMatchNoMove, Reference, checkForMoreMatchesReference);
BENCHMARK_CAPTURE(BM_CascadeStepNoMatchNoMove, Mask, checkForMoreMatches);

typedef bool (*MoveCheck)(const Board&);

// Every neighbour pair tested; the plain scan rescans the board for each.
void BM_HasMoveAvailableNoMove(benchmark::State& a_state, MoveCheck a_check)
{
    BenchGame bench(quietBoard());
    for (auto _ : a_state)
        benchmark::DoNotOptimize(a_check(bench.m_game.m_board));
}
BENCHMARK_CAPTURE(BM_HasMoveAvailableNoMove, Reference, hasMoveAvailableReference);
BENCHMARK_CAPTURE(BM_HasMoveAvailableNoMove, Mask, hasMoveAvailable);

// The first board dealt after start-up: srand(1) restores the generator's initial state,
// so every run of this benchmark measures the same board.
bool dealBoard(Board& a_board)
{
    srand(1);
    return generatePlayableBoard(a_board, 10, 10, 12);
}

void BM_HasMoveAvailableDealtBoard(benchmark::State& a_state, MoveCheck a_check)
{
    Board dealt{0, 0, nullptr};
    if (!dealBoard(dealt))
    {
        a_state.SkipWithError("no playable board dealt");
        return;
    }
    for (auto _ : a_state)
        benchmark::DoNotOptimize(a_check(dealt));
    destroyBoard(dealt);
}
BENCHMARK_CAPTURE(BM_HasMoveAvailableDealtBoard, Reference, hasMoveAvailableReference);
BENCHMARK_CAPTURE(BM_HasMoveAvailableDealtBoard, Mask, hasMoveAvailable);

// The legal swaps of the dealt board, as a player looking ahead lists them once per move.
void BM_LegalSwapsDealtBoard(benchmark::State& a_state)
{
    Board dealt{0, 0, nullptr};
    if (!dealBoard(dealt))
    {
        a_state.SkipWithError("no playable board dealt");
        return;
    }
    std::vector<BoardSwap> swaps;
    for (auto _ : a_state)
    {
        legalSwaps(dealt, swaps);
        benchmark::DoNotOptimize(swaps.data());
    }
    a_state.counters["swaps"] = double(swaps.size());
    destroyBoard(dealt);
}
BENCHMARK(BM_LegalSwapsDealtBoard);

// One candidate of a greedy player: copy the position, make the swap (which runs its first
// cascade step), read the points. Averaged over every legal swap of the dealt board.
void BM_GreedyCandidateDealtBoard(benchmark::State& a_state)
{
    BenchGame bench(quietBoard());
    Board dealt{0, 0, nullptr};
    if (!dealBoard(dealt))
    {
        a_state.SkipWithError("no playable board dealt");
        return;
    }
    std::vector<BoardSwap> swaps;
    legalSwaps(dealt, swaps);
    size_t next = 0;
    for (auto _ : a_state)
    {
        const BoardSwap& swap = swaps[next];
        next = next + 1 == swaps.size() ? 0 : next + 1;
        copyBoard(bench.m_game.m_board, dealt);
        bench.m_game.m_events.clear();
        bench.m_game.m_score = 0;
        swapTiles(bench.m_game, swap.x1, swap.y1, swap.x2, swap.y2);
        benchmark::DoNotOptimize(bench.m_game.m_score);
    }
    destroyBoard(dealt);
}
BENCHMARK(BM_GreedyCandidateDealtBoard);

// One move of a random player on 10 x 10 with the shipped rules: the legal swaps, a uniform
// pick, the reseed, the swap and its cascade; a fresh deal when no move is left (its cost
// spread over the game's moves). Drawn: the game as a window would keep it (tile list,
// printed lines); simulated: the rules' mode for players that never draw; own draws: a
// simulated game that draws from its own generator instead of rand(), as playtest plays.
enum class Keeping
{
    Drawn,
    Simulated,
    OwnDraws,
};

void BM_RandomPersonaMove(benchmark::State& a_state, Keeping a_keeping)
{
    Game game;
    game.m_gameDB = shippedRules();
    game.m_simulated = a_keeping != Keeping::Drawn;
    game.m_ownDraws = a_keeping == Keeping::OwnDraws;
    std::mt19937_64 random(7);
    std::vector<BoardSwap> swaps;
    unsigned seed = 1;
    seedGameDraws(game, seed);
    dealNewGame(game, 10, 10, 12);
    for (auto _ : a_state)
    {
        gameLegalSwaps(game, swaps);
        if (swaps.empty())
        {
            destroyGame(game);
            seedGameDraws(game, ++seed);
            dealNewGame(game, 10, 10, 12);
            continue;
        }
        const BoardSwap& swap = swaps[size_t(random() % swaps.size())];
        seedGameDraws(game, unsigned(random()));
        MoveResult result = playMove(game, swap.x1, swap.y1, swap.x2, swap.y2);
        benchmark::DoNotOptimize(result);
    }
    destroyGame(game);
}
BENCHMARK_CAPTURE(BM_RandomPersonaMove, Drawn, Keeping::Drawn);
BENCHMARK_CAPTURE(BM_RandomPersonaMove, Simulated, Keeping::Simulated);
BENCHMARK_CAPTURE(BM_RandomPersonaMove, OwnDraws, Keeping::OwnDraws);

// The reseed every move pays: the C library's and the rules' own.
void BM_Reseed(benchmark::State& a_state, bool a_own)
{
    RandomDraws draws;
    unsigned seed = 1;
    for (auto _ : a_state)
    {
        if (a_own)
            seedDraws(draws, ++seed);
        else
            srand(++seed);
        benchmark::DoNotOptimize(a_own ? nextDraw(draws) : rand());
    }
}
BENCHMARK_CAPTURE(BM_Reseed, Library, false);
BENCHMARK_CAPTURE(BM_Reseed, Own, true);

// The game window on its first board, past the title and the slide-in. A game that sleeps
// between frames finds little of its data in the caches (the X server and other programs ran
// meanwhile): before each cold frame more memory than a core's caches hold is written over.
struct PlayWindow
{
    explicit PlayWindow(bool a_cold) : m_evict(a_cold ? c_evictBytes / sizeof(uint64_t) : 0)
    {
        resetFakePlatform();
        m_window = std::make_unique<MyWindow>();
        m_window->setBoardDimensions(10, 10);
        m_window->onResize(480, 650);
        m_window->m_introFrame = -1;
        m_window->m_boardSlideFrame = -1;
        for (int warm = 0; warm < 30; ++warm)
            frame();
    }
    // One frame; the time of its onDraw alone.
    double frame()
    {
        for (size_t i = 0; i < m_evict.size(); i += 8)
            m_evict[i] += 1;
        benchmark::ClobberMemory();
        const auto begin = std::chrono::steady_clock::now();
        m_window->onDraw(0, 0, 480, 650);
        const auto end = std::chrono::steady_clock::now();
        // What a present takes: the binding clears these once it has shown them.
        m_window->m_changed = PixelRect();
        m_window->m_changedBoxes.clear();
        // The fake platform logs every redraw request; keep its log from growing.
        if (++m_frames % 4096 == 0)
            resetFakePlatform();
        return std::chrono::duration<double>(end - begin).count();
    }

    static const size_t c_evictBytes = size_t(4) << 20;
    TempWorkDir m_dir{TempWorkDir::WithGameFiles};
    std::unique_ptr<MyWindow> m_window;
    std::vector<uint64_t> m_evict;
    int64_t m_frames = 0;
};

// Continuous play as scripts/measure.sh plays it: from the first board (and the same random
// sequence) each time, moves of the first legal swap, each followed by its cascade and then
// by idle frames, 0.45 s (50 frames) at least and until half a second (55 frames) since the
// swap; hot (0) or cold (1). Only the frames are timed; "per_frame_us" is the average of
// one, and "idle_share" the part of the frames that came after a cascade. The moves stop
// before the game ends (the save at its end writes a file). The idle sparkle's place is
// drawn from the same random sequence, so only a fixed number of iterations plays the same
// frames in every run.
void BM_ContinuousPlay(benchmark::State& a_state)
{
    PlayWindow play(a_state.range(0) != 0);
    MyWindow& w = *play.m_window;
    const int c_moves = 6;
    const int c_framesPerMove = 55;
    const int c_idleFrames = 50;
    const Board& board = w.m_game.m_board;
    const std::vector<TileTypeID> start(board.m_board, board.m_board + board.m_width * board.m_height);
    std::vector<BoardSwap> swaps;
    int64_t frames = 0, idleFrames = 0, ended = 0;
    double seconds = 0;
    for (auto _ : a_state)
    {
        std::copy(start.begin(), start.end(), board.m_board);
        w.m_game.m_events.clear();
        w.m_noMoreMoves = false;
        w.populateCanvasItems();
        srand(1);
        play.frame();
        double elapsed = 0;
        for (int move = 0; move < c_moves; ++move)
        {
            legalSwaps(board, swaps);
            if (swaps.empty())
                break;
            swapTiles(w.m_game, swaps[0].x1, swaps[0].y1, swaps[0].x2, swaps[0].y2);
            int idle = 0;
            for (int f = 0; f < c_framesPerMove || idle < c_idleFrames; ++f)
            {
                idle += w.m_game.m_events.empty() ? 1 : 0;
                elapsed += play.frame();
                ++frames;
            }
            idleFrames += idle;
            ended += w.m_noMoreMoves ? 1 : 0;
        }
        a_state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    a_state.counters["per_frame_us"] = frames > 0 ? 1e6 * seconds / double(frames) : 0.0;
    a_state.counters["idle_share"] = frames > 0 ? double(idleFrames) / double(frames) : 0.0;
    if (ended > 0)
        a_state.SetLabel("a game ended");
}
BENCHMARK(BM_ContinuousPlay)->Arg(0)->Iterations(1000)->UseManualTime();
BENCHMARK(BM_ContinuousPlay)->Arg(1)->Iterations(25)->UseManualTime();

// The idle board alone, hot (0) or cold (1): nothing moves but the idle sparkle, and most
// frames cannot differ from the last one.
void BM_IdleBoard(benchmark::State& a_state)
{
    PlayWindow play(a_state.range(0) != 0);
    for (auto _ : a_state)
        a_state.SetIterationTime(play.frame());
}
// Cold frames pay their writing over the caches untimed: a fixed number of them.
BENCHMARK(BM_IdleBoard)->Arg(0)->UseManualTime();
BENCHMARK(BM_IdleBoard)->Arg(1)->Iterations(4000)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    shippedRules();

    // The rules' diagnostics go to standard output; send them nowhere.
    if (!freopen("/dev/null", "w", stdout))
        fprintf(stderr, "cannot discard standard output\n");
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_None);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

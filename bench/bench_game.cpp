// Cost of one cascade step and of the move search on a 10 x 10 board with the shipped rule
// data. The rules print a line per step and per move found; that output is discarded and
// the report goes to standard error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "game.h"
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

void runCascadeStep(benchmark::State& a_state, const std::vector<int>& a_cells, bool a_expectMatch)
{
    BenchGame bench(a_cells);
    for (auto _ : a_state)
    {
        bench.restore();
        bool found = checkForMoreMatches(bench.m_game);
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
void BM_CascadeStepFirstPattern(benchmark::State& a_state)
{
    std::vector<int> cells = quietBoard();
    for (int x = 0; x < 5; ++x)
        cells[x] = 1;
    runCascadeStep(a_state, cells, true);
}
BENCHMARK(BM_CascadeStepFirstPattern);

// A column of three in the bottom-right corner: every larger pattern is tried at every
// anchor before the last one matches near the end of its scan.
void BM_CascadeStepLastPattern(benchmark::State& a_state)
{
    std::vector<int> cells = quietBoard();
    for (int y = 7; y < 10; ++y)
        cells[y * 10 + 9] = 1;
    runCascadeStep(a_state, cells, true);
}
BENCHMARK(BM_CascadeStepLastPattern);

// No pattern and no move: the whole search, then the whole move scan, then NoMoreMoves.
void BM_CascadeStepNoMatchNoMove(benchmark::State& a_state)
{
    runCascadeStep(a_state, quietBoard(), false);
}
BENCHMARK(BM_CascadeStepNoMatchNoMove);

// Every neighbour pair tested, each test rescanning the board.
void BM_HasMoveAvailableNoMove(benchmark::State& a_state)
{
    BenchGame bench(quietBoard());
    for (auto _ : a_state)
        benchmark::DoNotOptimize(hasMoveAvailable(bench.m_game.m_board));
}
BENCHMARK(BM_HasMoveAvailableNoMove);

// The first board dealt after start-up: srand(1) restores the generator's initial state,
// so every run of this benchmark measures the same board.
void BM_HasMoveAvailableDealtBoard(benchmark::State& a_state)
{
    Board dealt{0, 0, nullptr};
    srand(1);
    if (!generatePlayableBoard(dealt, 10, 10, 12))
    {
        a_state.SkipWithError("no playable board dealt");
        return;
    }
    for (auto _ : a_state)
        benchmark::DoNotOptimize(hasMoveAvailable(dealt));
    destroyBoard(dealt);
}
BENCHMARK(BM_HasMoveAvailableDealtBoard);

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

// playtest: simulated players play many games on a rule database and report how it plays.
// --version and --help, alone, answer with one line each.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "databases.h"
#include "options.h"
#include "merge.h"
#include "outputs.h"
#include "paths.h"
#include "replay.h"
#include "results.h"
#include "runner.h"
#include "stopping.h"
#include "sweep.h"
#include "workers.h"
#include "version.h"

namespace
{

// The exit status for a request or input that is refused; a run or an output that fails ends with
// 1 instead.
const int c_badInput = 2;

// Returns the status so that a caller can report and leave in one statement.
int refuse(const std::string& a_reason)
{
    fprintf(stderr, "playtest: %s\n", a_reason.c_str());
    return c_badInput;
}

// An output that was not asked for stays in the list with an empty path.
std::vector<OutputFile> outputFiles(const Options& a_options)
{
    return {{"--csv", a_options.m_csv},
            {"--json", a_options.m_json},
            {"--html", a_options.m_html},
            {"--moves", a_options.m_moves}};
}

// Every file a run reads, which no output may replace.
std::vector<InputFile> inputFiles(const Options& a_options)
{
    // Asks for the file actually played, so the default database is protected even when neither
    // option names it.
    std::vector<InputFile> inputs = {{a_options.m_sheet.empty() ? "--db" : "--sheet", playedDatabaseFile(a_options)},
                                     {"--against", a_options.m_against}};
    for (const std::string& input : a_options.m_inputs)
        inputs.push_back({"merge", input});
    return inputs;
}

// The checks of a run's files before anything is played: the outputs, and --against not
// the database played.
bool checkRunFiles(const Options& a_options, std::string& a_error)
{
    // Compared as files before either is loaded, so a mistaken comparison costs no loading time.
    if (!a_options.m_against.empty() && sameFile(a_options.m_against, playedDatabaseFile(a_options)))
    {
        a_error = "--against " + a_options.m_against + " is the database played: a comparison needs another";
        return false;
    }
    return checkOutputs(outputFiles(a_options), inputFiles(a_options), a_error);
}

// Refuses a run whose rows would not fit in memory before a game is played.
bool checkMemory(const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings, std::string& a_error)
{
    const uint64_t needed = runMemoryBytes(a_ruleSets, a_settings);
    const uint64_t available = availableMemoryBytes();
    // Exactly half still passes: with 8 GB available, a need of 4 GB is accepted and anything
    // above it refused.
    if (needed <= available / 2)
        return true;
    char text[200];
    snprintf(text, sizeof text,
             "--games %i would need about %.1f GB for its rows, more than half the %.1f GB this process may use: "
             "give fewer games or split them with --shard K/N",
             a_settings.m_games, double(needed) / 1e9, double(available) / 1e9);
    a_error = text;
    return false;
}

// The rows of a run one at a time, in order: a_got false after the last.
struct RowSource
{
    // Returns false with a_error set when a row cannot be read; the end of the rows is true with
    // a_got false. A plain function and its context let writeOutputs take rows from memory or from
    // merged shards alike.
    bool (*m_next)(void* a_context, GameRecord& a_record, bool& a_got, std::string& a_error);
    void* m_context;
};

// The context pairs the records with the index of the next one. The index advances in the caller's
// own pair, so one pair serves for a single pass.
bool nextHeldRow(void* a_context, GameRecord& a_record, bool& a_got, std::string&)
{
    auto& rows = *static_cast<std::pair<const std::vector<GameRecord>*, size_t>*>(a_context);
    a_got = rows.second < rows.first->size();
    if (a_got)
        a_record = (*rows.first)[rows.second++];
    return true;
}

// Gives nextMergedRow the shape RowSource needs; the context must point to a Merge.
bool nextMergeRow(void* a_context, GameRecord& a_record, bool& a_got, std::string& a_error)
{
    return nextMergedRow(*static_cast<Merge*>(a_context), a_record, a_got, a_error);
}

// Writes the outputs asked for, the CSV and JSON a row at a time as a_rows gives them.
// Exit status 1 when one cannot be written, 2 when a row cannot be read.
int writeOutputs(const Options& a_options, const Results& a_results, const Figures& a_figures, RowSource a_rows)
{
    // These values index both paths and outputs below, so the order here must match the order of
    // the paths.
    enum
    {
        Csv,
        Json,
        Html,
        Count,
    };
    const std::string* paths[Count] = {&a_options.m_csv, &a_options.m_json, &a_options.m_html};
    OutputStream outputs[Count];
    std::string error;
    bool ok = true;
    // Stands for an output that cannot be written; only a failed row read changes it.
    int status = 1;
    // An interrupt waits until the files are whole, so no temporary is ever left half written.
    holdInterrupts(true);
    // Stops at the first file that cannot be opened. The closing loop still abandons the later
    // ones, so abandonOutput has to accept a stream that was never opened.
    for (int i = 0; i < Count && ok; ++i)
        ok = paths[i]->empty() || openOutput(outputs[i], *paths[i], error);
    const RowLayout layout = rowLayout(a_results);
    if (ok && !paths[Csv]->empty())
        writeToOutput(outputs[Csv], csvHead(a_results, layout));
    if (ok && !paths[Json]->empty())
        writeToOutput(outputs[Json], jsonHead(a_results, a_figures));
    if (ok && !paths[Html]->empty())
        writeToOutput(outputs[Html], formatHtml(a_results, a_figures));
    GameRecord record;
    bool first = true;
    // The rows matter only to the CSV and the JSON, so a run that wants HTML alone reads none. The
    // break skips the step that clears first, so with no rows it stays true and jsonTail is told
    // that none were written.
    for (bool got = ok && (!paths[Csv]->empty() || !paths[Json]->empty()); got; first = false)
    {
        ok = a_rows.m_next(a_rows.m_context, record, got, error);
        status = ok ? status : c_badInput;
        if (!ok || !got)
            break;
        if (!paths[Csv]->empty())
            writeToOutput(outputs[Csv], csvRow(a_results, layout, record));
        if (!paths[Json]->empty())
            writeToOutput(outputs[Json], jsonRow(a_results, record, first));
    }
    if (ok && !paths[Json]->empty())
        writeToOutput(outputs[Json], jsonTail(!first));
    for (int i = 0; i < Count; ++i)
    {
        if (paths[i]->empty())
            continue;
        // Once a close fails, the remaining files are abandoned, while those already closed stay:
        // if the JSON fails, the CSV is kept and the HTML dropped.
        if (ok)
            ok = closeOutput(outputs[i], error);
        else
            abandonOutput(outputs[i]);
    }
    holdInterrupts(false);
    if (ok)
        return 0;
    fprintf(stderr, "playtest: %s\n", error.c_str());
    return status;
}

// On standard error, so that the summary and every output stay what they are.
void warnAboutRules(const Results& a_results, const Figures& a_figures)
{
    for (const std::string& warning : rulesWarnings(a_results, a_figures))
        fprintf(stderr, "playtest: warning: %s\n", warning.c_str());
}

// The summary, the warnings and the outputs of a run.
int reportRun(const Options& a_options, const Results& a_results, const Figures& a_figures, RowSource a_rows)
{
    // Printed before any file is written, so the summary is still seen when an output fails.
    fputs(formatSummary(a_results, a_figures).c_str(), stdout);
    // Standard output may be buffered; flushing here keeps the summary ahead of the warnings when
    // both go to the same place.
    fflush(stdout);
    warnAboutRules(a_results, a_figures);
    return writeOutputs(a_options, a_results, a_figures, a_rows);
}

int merge(const Options& a_options)
{
    std::string error;
    if (!checkOutputs(outputFiles(a_options), inputFiles(a_options), error))
        return refuse(error);
    Merge merged;
    // The shards are tallied first because the summary and the head of each output need figures
    // over all rows. The rows are then opened to be read one at a time for writing.
    if (!tallyShards(merged, a_options.m_inputs, error) || !openMergedRows(merged, error))
        return refuse(error);
    // merged is the context of the row source, so it has to live until reportRun returns.
    return reportRun(a_options, merged.m_run, computeFigures(merged.m_run, merged.m_tally), {nextMergeRow, &merged});
}

int sweep(const std::vector<std::string>& a_args)
{
    Sweep sweep;
    std::vector<std::string> rest;
    Options options;
    std::string error;
    // The grid parser takes its own arguments and leaves the others in rest, which are then read
    // as ordinary run options.
    if (!parseSweepGrid(a_args, sweep.m_grid, rest, error) || !parseOptions(rest, options, error))
        return refuse(error);
    // Rejected after parsing because the ordinary option parser accepts all of these.
    if (options.m_merge || options.m_replay || !options.m_against.empty() || options.m_settings.m_shards > 1)
        return refuse("sweep plays one database whole: no merge, --replay, --against or --shard");
    sweep.m_settings = options.m_settings;
    if (!checkRunFiles(options, error) || !loadPlayedRuleSet(options, sweep.m_ruleSet, error))
        return refuse(error);
    if (!runSweep(sweep, workerCount(options.m_jobs), error))
    {
        fprintf(stderr, "playtest: %s\n", error.c_str());
        return 1;
    }
    fputs(formatSweepText(sweep).c_str(), stdout);
    fflush(stdout);
    // Pairs each path with its formatter, so a format is built only when its file was asked for.
    const std::pair<const std::string*, std::string (*)(const Sweep&)> outputs[] = {
        {&options.m_csv, formatSweepCsv}, {&options.m_json, formatSweepJson}, {&options.m_html, formatSweepHtml}};
    // Stops at the first file that cannot be written; those written before it remain.
    for (const auto& output : outputs)
        if (!output.first->empty() && !writeOutput(*output.first, output.second(sweep), error))
        {
            fprintf(stderr, "playtest: %s\n", error.c_str());
            return 1;
        }
    return 0;
}

}  // namespace

int main(int a_argc, char** a_argv)
{
    // Installed, the default database is the installed one; in the build tree, build/gameDB.db.
    FileLayout layout;
    // Has to come before anything asks for a default path, as the default database is looked up
    // through this layout.
    if (installedLayout(executableFolder(a_argv[0]), getenv("XDG_DATA_HOME"), getenv("HOME"), layout))
        setFileLayout(layout);
    // Recognised only as the sole argument; beside others it goes to the option parser.
    if (a_argc == 2 && strcmp(a_argv[1], "--help") == 0)
    {
        printf("usage: playtest [--db FILE | --sheet FILE] [--allow-stale] [--size WxH] [--games N] [--persona LIST] "
               "[--seed S] [--jobs N] [--max-moves N] [--budget N] [--shard K/N] [--csv FILE] [--json FILE] "
               "[--html FILE] [--tiles N] [--against OTHER.db] [--replay PERSONA:GAME [--verbose] [--moves FILE]] "
               "| playtest merge A.json B.json ... "
               "[--json OUT] [--csv OUT] [--html OUT] | playtest sweep --size WxH..WxH --tiles A..B [run options]\n");
        return 0;
    }
    if (a_argc == 2 && strcmp(a_argv[1], "--version") == 0)
    {
        printf("playtest %s\n", SWAPGRID_VERSION);
        return 0;
    }
    // Tested before the options are parsed, since the size and tile ranges of a sweep are read by
    // its own parser.
    if (a_argc >= 2 && strcmp(a_argv[1], "sweep") == 0)
        return sweep(std::vector<std::string>(a_argv + 2, a_argv + a_argc));
    Options options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(a_argv + 1, a_argv + a_argc), options, error))
        return refuse(error);
    if (options.m_merge)
        return merge(options);

    Results results;
    results.m_settings = options.m_settings;
    // A reference and not a copy, so the settings used here and those reported with the results
    // cannot drift apart.
    const PlaytestSettings& settings = results.m_settings;
    // Comes before the loading, so an unusable output path is refused without reading a database
    // or playing a game.
    if (!checkRunFiles(options, error))
        return refuse(error);
    RuleSet played;
    if (!loadPlayedRuleSet(options, played, error))
        return refuse(error);
    // The played set is always index 0 and the one from --against index 1; the replay below passes
    // these indexes to playGame.
    results.m_ruleSets.push_back(played);
    if (!options.m_against.empty())
    {
        RuleSet against;
        if (!loadRuleSet(options.m_against, against, error))
            return refuse(error);
        results.m_ruleSets.push_back(against);
    }

    // Some sizes can never be dealt a board with a move (2x2, for one).
    if (!isPlayableSize(settings.m_width, settings.m_height))
        return refuse("no playable board can be dealt at " + std::to_string(settings.m_width) + "x" +
                      std::to_string(settings.m_height));

    if (options.m_replay)
    {
        Session session;
        initSession(session, results.m_ruleSets, settings);
        // With --against, the same game on both databases, side by side.
        size_t games = results.m_ruleSets.size();
        // Sized once here and not grown afterwards, because shown keeps pointers to the elements
        // of both vectors.
        std::vector<GameRecord> records(games);
        std::vector<Replay> replays(games);
        std::vector<ReplayedGame> shown;
        for (size_t r = 0; r < games; ++r)
        {
            replays[r].m_rulesLines = options.m_verbose;
            // Only the rule set index differs between the rounds; persona and game number are the
            // same, which makes the two replays comparable.
            playGame(session, settings, int(r), options.m_replayPersona, options.m_replayGame, records[r], &replays[r]);
            fflush(stdout);
        }
        for (size_t r = 0; r < games; ++r)
            shown.push_back({results.m_ruleSets[r].m_path + ", " + settings.m_personas[0], &results.m_ruleSets[r],
                             &records[r], &replays[r]});
        releaseSession(session);
        fputs(formatReplay(settings, shown).c_str(), stdout);
        fflush(stdout);
        // The moves file holds the game on the played database alone, even when --against replayed
        // a second one.
        if (!options.m_moves.empty() &&
            !writeOutput(options.m_moves, formatMovesFile(settings, records[0], replays[0]), error))
        {
            fprintf(stderr, "playtest: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    // Only full runs get this far: a replay has returned above, and merge and sweep have left
    // earlier.
    if (!checkMemory(results.m_ruleSets, settings, error))
        return refuse(error);
    if ((options.m_timeLimit > 0 || settings.m_untilCi > 0) && settings.m_shards > 1)
        return refuse("--until-ci and --time-limit keep the first games of a whole run: not with --shard");
    RunPlan plan;
    plan.m_timeLimit = options.m_timeLimit;
    // Shown only when standard error is a terminal, so output redirected to a file does not
    // collect progress estimates.
    plan.m_showEstimate = isatty(STDERR_FILENO);
    std::string note;
    if (!playRun(results.m_ruleSets, results.m_settings, workerCount(options.m_jobs), plan, results.m_records, note,
                 error))
    {
        fprintf(stderr, "playtest: %s\n", error.c_str());
        return 1;
    }
    // A note is not a failure: it is printed and the run still goes on to its report.
    if (!note.empty())
        fprintf(stderr, "playtest: %s\n", note.c_str());
    // Starts at row 0 and points at the records without copying them, so results must stay
    // unchanged until reportRun returns.
    std::pair<const std::vector<GameRecord>*, size_t> rows(&results.m_records, 0);
    return reportRun(options, results, computeFigures(results, tallyResults(results)), {nextHeldRow, &rows});
}

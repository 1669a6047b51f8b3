// playtest: simulated players play many games on a rule database and report how it plays.
// --version and --help, alone, answer with one line each.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "databases.h"
#include "options.h"
#include "outputs.h"
#include "paths.h"
#include "replay.h"
#include "results.h"
#include "runner.h"
#include "shardcheck.h"
#include "stopping.h"
#include "sweep.h"
#include "version.h"

namespace
{

const int c_badInput = 2;

int refuse(const std::string& a_reason)
{
    fprintf(stderr, "playtest: %s\n", a_reason.c_str());
    return c_badInput;
}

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

int writeOutputs(const Options& a_options, const Results& a_results, const Figures& a_figures)
{
    std::string error;
    struct Output
    {
        const std::string& m_path;
        std::string m_text;
    };
    const Output outputs[] = {{a_options.m_csv, a_options.m_csv.empty() ? std::string() : formatCsv(a_results)},
                              {a_options.m_json, a_options.m_json.empty() ? std::string() : formatJson(a_results)},
                              {a_options.m_html, a_options.m_html.empty() ? std::string() : formatHtml(a_results, a_figures)}};
    for (const Output& output : outputs)
    {
        if (output.m_path.empty())
            continue;
        if (!writeOutput(output.m_path, output.m_text, error))
        {
            fprintf(stderr, "playtest: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

// Whether two shards list the same patterns, so each row's counts mean the same ones.
bool samePatterns(const Results& a_a, const Results& a_b)
{
    for (size_t r = 0; r < a_a.m_ruleSets.size() && r < a_b.m_ruleSets.size(); ++r)
    {
        const RuleSet& a = a_a.m_ruleSets[r];
        const RuleSet& b = a_b.m_ruleSets[r];
        if (a.m_names != b.m_names || a.m_gameDB.m_patterns.size() != b.m_gameDB.m_patterns.size())
            return false;
        for (size_t i = 0; i < a.m_gameDB.m_patterns.size(); ++i)
        {
            const Pattern& p = a.m_gameDB.m_patterns[i];
            const Pattern& q = b.m_gameDB.m_patterns[i];
            if (p.m_id != q.m_id || p.m_tiles != q.m_tiles || p.m_score != q.m_score || p.m_offsets != q.m_offsets ||
                p.m_lengths != q.m_lengths)
                return false;
        }
    }
    return true;
}

// On standard error, so that the summary and every output stay what they are.
void warnAboutRules(const Results& a_results, const Figures& a_figures)
{
    for (const std::string& warning : rulesWarnings(a_results, a_figures))
        fprintf(stderr, "playtest: warning: %s\n", warning.c_str());
}

// The summary, the warnings and the outputs of a run's rows.
int report(const Options& a_options, const Results& a_results)
{
    const Figures figures = computeFigures(a_results, tallyResults(a_results));
    fputs(formatSummary(a_results, figures).c_str(), stdout);
    fflush(stdout);
    warnAboutRules(a_results, figures);
    return writeOutputs(a_options, a_results, figures);
}

int merge(const Options& a_options)
{
    std::string error;
    if (!checkOutputs(outputFiles(a_options), inputFiles(a_options), error))
        return refuse(error);
    Results merged;
    std::set<int> shards;
    for (size_t i = 0; i < a_options.m_inputs.size(); ++i)
    {
        Results part;
        if (!readResults(a_options.m_inputs[i], part, error))
            return refuse(error);
        if (!checkShard(part, error))
            return refuse(a_options.m_inputs[i] + ": " + error);
        int shard = part.m_settings.m_shard;
        if (i > 0 && !samePatterns(merged, part))
            return refuse("cannot merge " + a_options.m_inputs[i] + " with " + a_options.m_inputs[0] +
                          ": the databases' pattern lists differ");
        if (i == 0)
            merged = std::move(part);
        else if (!sameRun(merged, part, error))
            return refuse("cannot merge " + a_options.m_inputs[i] + " with " + a_options.m_inputs[0] + ": " + error);
        else
            merged.m_records.insert(merged.m_records.end(), std::make_move_iterator(part.m_records.begin()),
                                    std::make_move_iterator(part.m_records.end()));
        if (!shards.insert(shard).second)
            return refuse("shard " + std::to_string(shard) + "/" + std::to_string(merged.m_settings.m_shards) +
                          " given twice");
    }
    int total = merged.m_settings.m_shards;
    for (int k = 1; k <= total; ++k)
        if (!shards.count(k))
            return refuse("shard " + std::to_string(k) + "/" + std::to_string(total) + " is missing");
    std::sort(merged.m_records.begin(), merged.m_records.end(), [](const GameRecord& a, const GameRecord& b) {
        if (a.m_ruleSet != b.m_ruleSet)
            return a.m_ruleSet < b.m_ruleSet;
        if (a.m_persona != b.m_persona)
            return a.m_persona < b.m_persona;
        return a.m_game < b.m_game;
    });
    merged.m_settings.m_shard = 1;
    merged.m_settings.m_shards = 1;
    return report(a_options, merged);
}

int sweep(const std::vector<std::string>& a_args)
{
    Sweep sweep;
    std::vector<std::string> rest;
    Options options;
    std::string error;
    if (!parseSweepGrid(a_args, sweep.m_grid, rest, error) || !parseOptions(rest, options, error))
        return refuse(error);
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
    const std::pair<const std::string*, std::string (*)(const Sweep&)> outputs[] = {
        {&options.m_csv, formatSweepCsv}, {&options.m_json, formatSweepJson}, {&options.m_html, formatSweepHtml}};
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
    if (installedLayout(executableFolder(a_argv[0]), getenv("XDG_DATA_HOME"), getenv("HOME"), layout))
        setFileLayout(layout);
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
    const PlaytestSettings& settings = results.m_settings;
    if (!checkRunFiles(options, error))
        return refuse(error);
    RuleSet played;
    if (!loadPlayedRuleSet(options, played, error))
        return refuse(error);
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
        std::vector<GameRecord> records(games);
        std::vector<Replay> replays(games);
        std::vector<ReplayedGame> shown;
        for (size_t r = 0; r < games; ++r)
        {
            replays[r].m_rulesLines = options.m_verbose;
            playGame(session, settings, int(r), options.m_replayPersona, options.m_replayGame, records[r], &replays[r]);
            fflush(stdout);
        }
        for (size_t r = 0; r < games; ++r)
            shown.push_back({results.m_ruleSets[r].m_path + ", " + settings.m_personas[0], &results.m_ruleSets[r],
                             &records[r], &replays[r]});
        releaseSession(session);
        fputs(formatReplay(settings, shown).c_str(), stdout);
        fflush(stdout);
        if (!options.m_moves.empty() &&
            !writeOutput(options.m_moves, formatMovesFile(settings, records[0], replays[0]), error))
        {
            fprintf(stderr, "playtest: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    if (!checkMemory(results.m_ruleSets, settings, error))
        return refuse(error);
    if ((options.m_timeLimit > 0 || settings.m_untilCi > 0) && settings.m_shards > 1)
        return refuse("--until-ci and --time-limit keep the first games of a whole run: not with --shard");
    RunPlan plan;
    plan.m_timeLimit = options.m_timeLimit;
    plan.m_showEstimate = isatty(STDERR_FILENO);
    std::string note;
    if (!playRun(results.m_ruleSets, results.m_settings, workerCount(options.m_jobs), plan, results.m_records, note,
                 error))
    {
        fprintf(stderr, "playtest: %s\n", error.c_str());
        return 1;
    }
    if (!note.empty())
        fprintf(stderr, "playtest: %s\n", note.c_str());
    return report(options, results);
}

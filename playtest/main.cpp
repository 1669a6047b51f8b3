// playtest: simulated players play many games on a rule database and report how it plays.
// --version and --help, alone, answer with one line each.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "options.h"
#include "paths.h"
#include "quiet.h"
#include "replay.h"
#include "results.h"
#include "ruledb.h"
#include "runner.h"
#include "sha256.h"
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

bool loadRuleSet(const std::string& a_path, RuleSet& a_ruleSet, std::string& a_error)
{
    a_ruleSet.m_path = a_path;
    // Judged before anything opens it: a missing file would be created empty by the load,
    // and the read of a FIFO would wait for ever.
    std::string problem;
    if (!checkGameDB(a_path.c_str(), problem))
    {
        a_error = "rule database " + a_path + ": " + problem;
        return false;
    }
    if (!sha256File(a_path, a_ruleSet.m_sha256))
    {
        a_error = "cannot read the rule database " + a_path;
        return false;
    }
    bool loaded = silenced(STDERR_FILENO, [&] { return loadGameDB(a_ruleSet.m_gameDB, a_path.c_str()); });
    if (!loaded)
    {
        a_error = a_path + " is not a rule database";
        return false;
    }
    SheetLooks looks;
    if (!readPatternLooks(a_path.c_str(), looks, problem))
    {
        a_error = "rule database " + a_path + ": " + problem;
        return false;
    }
    a_ruleSet.m_names.clear();
    if (!looks.m_looks.empty())
        for (const Pattern& pattern : a_ruleSet.m_gameDB.m_patterns)
        {
            const PatternLook* look = findLook(looks, pattern.m_id);
            a_ruleSet.m_names.push_back(look ? look->m_name : std::string());
        }
    return true;
}

// Whether the directory an output goes to exists, so that a long run never ends unable
// to write its results.
bool outputPlace(const std::string& a_path, const char* a_option, std::string& a_error)
{
    if (a_path.empty())
        return true;
    size_t slash = a_path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : a_path.substr(0, slash));
    if (access(folder.c_str(), W_OK) == 0)
        return true;
    a_error = std::string("cannot write ") + a_option + " " + a_path + " (no writable folder " + folder + ")";
    return false;
}

// The cores this process may run on (a batch system's allocation, not the whole machine).
int usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

int writeOutputs(const Options& a_options, const Results& a_results)
{
    std::string error;
    struct Output
    {
        const std::string& m_path;
        std::string (*m_format)(const Results&);
    };
    const Output outputs[] = {{a_options.m_csv, formatCsv}, {a_options.m_json, formatJson},
                              {a_options.m_html, formatHtml}};
    for (const Output& output : outputs)
    {
        if (output.m_path.empty())
            continue;
        if (!writeFileAtomically(output.m_path, output.m_format(a_results), error))
        {
            fprintf(stderr, "playtest: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

int merge(const Options& a_options)
{
    Results merged;
    std::set<int> shards;
    for (size_t i = 0; i < a_options.m_inputs.size(); ++i)
    {
        Results part;
        std::string error;
        if (!readResults(a_options.m_inputs[i], part, error))
            return refuse(error);
        if (i == 0)
            merged = part;
        else if (!sameRun(merged, part, error))
            return refuse("cannot merge " + a_options.m_inputs[i] + " with " + a_options.m_inputs[0] + ": " + error);
        else
            merged.m_records.insert(merged.m_records.end(), part.m_records.begin(), part.m_records.end());
        if (!shards.insert(part.m_settings.m_shard).second)
            return refuse("shard " + std::to_string(part.m_settings.m_shard) + "/" +
                          std::to_string(part.m_settings.m_shards) + " given twice");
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
    std::string error;
    if (!outputPlace(a_options.m_csv, "--csv", error) || !outputPlace(a_options.m_json, "--json", error) ||
        !outputPlace(a_options.m_html, "--html", error))
        return refuse(error);
    fputs(formatSummary(merged).c_str(), stdout);
    fflush(stdout);
    return writeOutputs(a_options, merged);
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
    if (!loadRuleSet(options.m_db.empty() ? databasePath() : options.m_db, sweep.m_ruleSet, error))
        return refuse(error);
    if (!outputPlace(options.m_csv, "--csv", error) || !outputPlace(options.m_json, "--json", error) ||
        !outputPlace(options.m_html, "--html", error))
        return refuse(error);
    if (!runSweep(sweep, options.m_jobs > 0 ? options.m_jobs : usableCores(), error))
    {
        fprintf(stderr, "playtest: %s\n", error.c_str());
        return 1;
    }
    fputs(formatSweepText(sweep).c_str(), stdout);
    fflush(stdout);
    const std::pair<const std::string*, std::string (*)(const Sweep&)> outputs[] = {
        {&options.m_csv, formatSweepCsv}, {&options.m_json, formatSweepJson}, {&options.m_html, formatSweepHtml}};
    for (const auto& output : outputs)
        if (!output.first->empty() && !writeFileAtomically(*output.first, output.second(sweep), error))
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
        printf("usage: playtest [--db FILE] [--size WxH] [--games N] [--persona LIST] [--seed S] [--jobs N] "
               "[--max-moves N] [--budget N] [--shard K/N] [--csv FILE] [--json FILE] [--html FILE] "
               "[--tiles N] [--against OTHER.db] [--replay PERSONA:GAME] | playtest merge A.json B.json ... "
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
    std::vector<std::string> databases = {options.m_db.empty() ? databasePath() : options.m_db};
    if (!options.m_against.empty())
        databases.push_back(options.m_against);
    for (const std::string& path : databases)
    {
        RuleSet ruleSet;
        if (!loadRuleSet(path, ruleSet, error))
            return refuse(error);
        results.m_ruleSets.push_back(ruleSet);
    }
    if (!outputPlace(options.m_csv, "--csv", error) || !outputPlace(options.m_json, "--json", error) ||
        !outputPlace(options.m_html, "--html", error))
        return refuse(error);

    // Some sizes can never be dealt a board with a move (2x2, for one).
    if (!isPlayableSize(settings.m_width, settings.m_height))
        return refuse("no playable board can be dealt at " + std::to_string(settings.m_width) + "x" +
                      std::to_string(settings.m_height));

    if (options.m_replay)
    {
        if (!outputPlace(options.m_moves, "--moves", error))
            return refuse(error);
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
            !writeFileAtomically(options.m_moves, formatMovesFile(settings, records[0], replays[0]), error))
        {
            fprintf(stderr, "playtest: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    int jobs = options.m_jobs > 0 ? options.m_jobs : usableCores();
    if (!runGames(results.m_ruleSets, settings, jobs, results.m_records, error))
    {
        fprintf(stderr, "playtest: %s\n", error.c_str());
        return 1;
    }
    fputs(formatSummary(results).c_str(), stdout);
    fflush(stdout);
    return writeOutputs(options, results);
}

/*
 * Turns the command line into an Options value, driven by a table in which each option carries the
 * commands it serves and a function that reads its value. parseOptions walks the arguments, looks
 * each option up, refuses repeats and lets the table's function store the value. Only after the
 * last argument does it settle which command was asked for and check every given option against
 * it, so options may come in any order. The small parsers at the top do the number, pair and
 * persona reading for the table, and failures travel back as false with a message.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "board.h"
#include "personas.h"
#include "shardenv.h"

namespace
{

// A whole decimal number within [a_min, a_max].
bool parseInt(const std::string& a_text, long long a_min, long long a_max, long long& a_value)
{
    // strtoll would skip a leading space and accept a plus sign, so both are turned away before it
    // runs.
    if (a_text.empty() || a_text[0] == ' ' || a_text[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(a_text.c_str(), &end, 10);
    // errno catches a number too large for long long, and the end check catches trailing text such
    // as "12x" as well as text with no digits. a_value is written only on success.
    if (errno != 0 || *end != '\0' || value < a_min || value > a_max)
        return false;
    a_value = value;
    return true;
}

// A plain decimal number above 0 (digits with at most one point).
bool positiveNumber(const std::string& a_text, const char* a_option, const char* a_what, double& a_value,
                    std::string& a_error)
{
    // Limiting the characters keeps out forms strtod would accept, such as "1e3", "inf", "nan",
    // hexadecimal and signs. "2.5" and ".5" pass, while "1.2.3" does not.
    bool ok = !a_text.empty() && a_text.size() <= 15 && a_text.find_first_not_of("0123456789.") == std::string::npos &&
              std::count(a_text.begin(), a_text.end(), '.') <= 1 && a_text != ".";
    double value = ok ? strtod(a_text.c_str(), nullptr) : 0.0;
    // Zero is well formed but still refused, so "0.00" ends here.
    if (!ok || !(value > 0))
    {
        a_error = std::string("bad ") + a_option + " '" + a_text + "' (" + a_what + ", a number above 0)";
        return false;
    }
    a_value = value;
    return true;
}

bool parseCount(const std::string& a_text, int a_min, int& a_value)
{
    long long value;
    // INT_MAX as the upper bound makes the narrowing to int below lossless.
    if (!parseInt(a_text, a_min, INT_MAX, value))
        return false;
    a_value = int(value);
    return true;
}

bool parsePair(const std::string& a_text, char a_separator, long long a_max, long long& a_first, long long& a_second)
{
    // The text is split at the first separator: "8x6" gives 8 and 6, while "8x6x2" fails because
    // "6x2" is no whole number. Both halves start from 1. The first output may already be written
    // when the second half fails, so callers pass locals and use them only on success.
    size_t at = a_text.find(a_separator);
    return at != std::string::npos && parseInt(a_text.substr(0, at), 1, a_max, a_first) &&
           parseInt(a_text.substr(at + 1), 1, a_max, a_second);
}

bool parsePersonas(const std::string& a_text, std::vector<std::string>& a_personas, std::string& a_error)
{
    // Clearing first makes the given list replace the default personas rather than add to them.
    a_personas.clear();
    if (a_text == "all")
    {
        a_personas = personaNames();
        return true;
    }
    size_t start = 0;
    while (true)
    {
        size_t comma = a_text.find(',', start);
        std::string name = a_text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The kind and budget are parsed only to prove the name valid; the list keeps the name as
        // text.
        PersonaKind kind;
        int budget = 0;
        if (!parsePersona(name, kind, budget))
        {
            std::string known;
            for (const std::string& n : personaNames())
                known += (known.empty() ? "" : ", ") + n;
            a_error = "unknown persona '" + name + "' (known: " + known + ", search:N for N rollouts, or all)";
            return false;
        }
        // Names are compared as they were typed.
        for (const std::string& seen : a_personas)
        {
            if (seen == name)
            {
                a_error = "persona '" + name + "' given twice";
                return false;
            }
        }
        a_personas.push_back(name);
        // No further comma means this was the last name. Otherwise the next one begins just past
        // the comma.
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Which command an option means something to: the others refuse it rather than leave it
// unused.
const unsigned c_run = 1;
// Each command is a separate bit, so an option's entry can combine several with | and parseOptions
// can test them with one &.
const unsigned c_replay = 2;
const unsigned c_merge = 4;

// One option: its name, the commands it serves, whether it takes a value, and how that
// value is read into the options (false with the reason).
struct OptionSpec
{
    const char* m_name;
    // The bits of the commands that accept the option.
    unsigned m_commands;
    // When false, the next argument is left alone and the reader gets an empty string.
    bool m_takesValue;
    // A plain function pointer, so the lambdas in the table can't capture anything and work only
    // through their parameters.
    bool (*m_read)(const std::string& a_value, Options& a_options, std::string& a_error);
};

bool countOption(const std::string& a_value, const char* a_name, int& a_count, std::string& a_error)
{
    // Zero is refused here, which keeps it free as a default that can't be typed, as with m_jobs.
    if (parseCount(a_value, 1, a_count))
        return true;
    a_error = std::string("bad ") + a_name + " '" + a_value + "' (a count from 1)";
    return false;
}

// Add an option here and in the usage line of main.cpp; its value is read into Options.
const OptionSpec c_options[] = {
    {"--db", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string&) { return a_options.m_db = a_value, true; }},
    {"--sheet", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string&) { return a_options.m_sheet = a_value, true; }},
    {"--allow-stale", c_run | c_replay, false,
     [](const std::string&, Options& a_options, std::string&) { return a_options.m_allowStale = true; }},
    {"--against", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string&) {
         // The comma operator stores the text and then yields true, so the reader accepts any
         // value; nothing is opened or checked at this point.
         return a_options.m_against = a_value, true;
     }},
    {"--csv", c_run | c_merge, true,
     [](const std::string& a_value, Options& a_options, std::string&) { return a_options.m_csv = a_value, true; }},
    {"--json", c_run | c_merge, true,
     [](const std::string& a_value, Options& a_options, std::string&) { return a_options.m_json = a_value, true; }},
    {"--html", c_run | c_merge, true,
     [](const std::string& a_value, Options& a_options, std::string&) { return a_options.m_html = a_value, true; }},
    {"--replay", c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string&) {
         // Only the text is kept for now. parseOptions takes it apart after the loop, and a text
         // that isn't empty is also what makes the command a replay.
         return a_options.m_replayText = a_value, true;
     }},
    {"--verbose", c_replay, false,
     [](const std::string&, Options& a_options, std::string&) { return a_options.m_verbose = true; }},
    {"--moves", c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string&) { return a_options.m_moves = a_value, true; }},
    {"--size", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         long long width = 0, height = 0;
         // Width and height go through locals, so the settings change only when both halves are
         // within range, and the casts to int below follow that check.
         if (!parsePair(a_value, 'x', c_maxBoardDimension, width, height))
         {
             a_error = "bad --size '" + a_value + "' (WxH, each 1 to " + std::to_string(c_maxBoardDimension) + ")";
             return false;
         }
         a_options.m_settings.m_width = int(width);
         a_options.m_settings.m_height = int(height);
         return true;
     }},
    {"--games", c_run, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         return countOption(a_value, "--games", a_options.m_settings.m_games, a_error);
     }},
    {"--jobs", c_run, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         return countOption(a_value, "--jobs", a_options.m_jobs, a_error);
     }},
    {"--max-moves", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         return countOption(a_value, "--max-moves", a_options.m_settings.m_maxMoves, a_error);
     }},
    {"--budget", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         return countOption(a_value, "--budget", a_options.m_settings.m_budget, a_error);
     }},
    {"--tiles", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         long long tiles = 0;
         // The limits come from the board's own constants, and the message prints the same ones,
         // so the two can't drift apart.
         if (!parseInt(a_value, c_minTileTypes, c_maxTileTypes, tiles))
         {
             a_error = "bad --tiles '" + a_value + "' (" + std::to_string(c_minTileTypes) + " to " +
                       std::to_string(c_maxTileTypes) + " tile types)";
             return false;
         }
         a_options.m_settings.m_tileTypes = int(tiles);
         return true;
     }},
    {"--until-ci", c_run, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         return positiveNumber(a_value, "--until-ci", "a score interval width", a_options.m_settings.m_untilCi,
                               a_error);
     }},
    {"--time-limit", c_run, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         // Leaving the option out keeps the default 0, which means no limit; a typed 0 is refused.
         return positiveNumber(a_value, "--time-limit", "seconds", a_options.m_timeLimit, a_error);
     }},
    {"--seed", c_run | c_replay, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         char* end = nullptr;
         errno = 0;
         unsigned long long seed = strtoull(a_value.c_str(), &end, 10);
         // The first character must be a digit because strtoull also accepts a minus sign and
         // wraps the result: "-1" would become the largest seed. errno reports a number that
         // doesn't fit.
         if (a_value.empty() || a_value[0] < '0' || a_value[0] > '9' || errno != 0 || *end != '\0')
         {
             a_error = "bad --seed '" + a_value + "' (a whole number from 0)";
             return false;
         }
         a_options.m_settings.m_seed = seed;
         return true;
     }},
    {"--shard", c_run, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         PlaytestSettings& s = a_options.m_settings;
         // Any value beginning with "auto" is passed on whole, so "auto/4" keeps its count for
         // shardFromEnvironment to read. The environment lookup is handed over as a function.
         if (a_value.compare(0, 4, "auto") == 0)
             return shardFromEnvironment(
                 a_value, [](const char* a_name) -> const char* { return getenv(a_name); }, s.m_shard, s.m_shards,
                 a_error);
         long long shard = 0, shards = 0;
         // parsePair already ensures both numbers are at least 1, so only K > N is left to test:
         // 3/3 is accepted and 4/3 is not.
         if (!parsePair(a_value, '/', INT_MAX, shard, shards) || shard > shards)
         {
             a_error = "bad --shard '" + a_value + "' (K/N with 1 <= K <= N, auto or auto/N)";
             return false;
         }
         a_options.m_settings.m_shard = int(shard);
         a_options.m_settings.m_shards = int(shards);
         return true;
     }},
    {"--persona", c_run, true,
     [](const std::string& a_value, Options& a_options, std::string& a_error) {
         return parsePersonas(a_value, a_options.m_settings.m_personas, a_error);
     }},
};

// Names must match in full, with no abbreviations. The result points into the constant table, so
// the same option yields the same pointer each time, and null means there is no such option.
const OptionSpec* findOption(const std::string& a_name)
{
    for (const OptionSpec& spec : c_options)
        if (a_name == spec.m_name)
            return &spec;
    return nullptr;
}

// Expects a single command bit, not a combination, and words it to fit after "is not for" in a
// message.
const char* commandName(unsigned a_command)
{
    return a_command == c_merge ? "merge" : a_command == c_replay ? "--replay" : "a run";
}

}  // namespace

// Everything is gathered in a local Options and copied out at the end, so on failure the caller's
// value stays as it was and only a_error is set.
bool parseOptions(const std::vector<std::string>& a_args, Options& a_options, std::string& a_error)
{
    Options options;
    // The default is every listed persona; --persona replaces the list, and a replay narrows it to
    // one.
    options.m_settings.m_personas = personaNames();
    size_t i = 0;
    // The word counts as the command only when it comes first. Later on it is an ordinary
    // argument: an input file for a merge, an error otherwise.
    if (!a_args.empty() && a_args[0] == "merge")
    {
        options.m_merge = true;
        i = 1;
    }
    std::vector<const OptionSpec*> given;
    for (; i < a_args.size(); ++i)
    {
        const std::string& arg = a_args[i];
        // Anything that doesn't begin with two dashes is a file name for a merge, even "-x".
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0)
        {
            if (!options.m_merge)
            {
                a_error = "unexpected argument '" + arg + "'";
                return false;
            }
            options.m_inputs.push_back(arg);
            continue;
        }
        const OptionSpec* spec = findOption(arg);
        if (!spec)
        {
            a_error = "unknown option '" + arg + "'";
            return false;
        }
        // Comparing table entries is enough to spot a repeat, since findOption returns the same
        // pointer for the same name.
        if (std::find(given.begin(), given.end(), spec) != given.end())
        {
            a_error = "option " + arg + " given twice";
            return false;
        }
        given.push_back(spec);
        std::string value;
        if (spec->m_takesValue)
        {
            if (i + 1 >= a_args.size())
            {
                a_error = "option " + arg + " needs a value";
                return false;
            }
            // The next argument is taken as it is, even if it looks like an option, and the loop
            // then steps past it: "--csv --json" writes to a file named "--json".
            value = a_args[++i];
        }
        if (!spec->m_read(value, options, a_error))
            return false;
    }
    // Decided after the loop, because --replay may come after options whose use depends on it.
    const unsigned command = options.m_merge ? c_merge : options.m_replayText.empty() ? c_run : c_replay;
    // This case gets its own message ahead of the table check, which would otherwise tell the user
    // that --replay goes with --replay.
    if (options.m_merge && !options.m_replayText.empty())
    {
        a_error = "option --replay is not for merge";
        return false;
    }
    for (const OptionSpec* spec : given)
        if (!(spec->m_commands & command))
        {
            // An option that serves only a replay names what it lacks, as --verbose does in a run.
            // Others name the command that can't use them: --games with a replay is "not for
            // --replay", and --db with merge is "not for merge".
            if (spec->m_commands == c_replay)
                a_error = std::string("option ") + spec->m_name + " goes with --replay";
            else
                a_error = std::string("option ") + spec->m_name + " is not for " + commandName(command) +
                          (command == c_replay ? " (it plays one game and writes no file)" : "");
            return false;
        }
    if (!options.m_db.empty() && !options.m_sheet.empty())
    {
        a_error = "--db and --sheet both name the database to play: give one";
        return false;
    }
    if (!options.m_replayText.empty())
    {
        const std::string& replay = options.m_replayText;
        // The last colon is the separator because a persona name may hold one itself:
        // "search:200:7" is persona "search:200", game 7.
        size_t colon = replay.rfind(':');
        long long game = 0;
        std::vector<std::string>& personas = options.m_settings.m_personas;
        std::string name = colon == std::string::npos ? replay : replay.substr(0, colon);
        PersonaKind kind;
        int budget = 0;
        // The missing colon is tested first, so the substr after it never works from npos. Games
        // count from 0, and the INT_MAX - 1 limit leaves room for the game's number plus one in an
        // int.
        if (colon == std::string::npos || !parsePersona(name, kind, budget) ||
            !parseInt(replay.substr(colon + 1), 0, INT_MAX - 1, game))
        {
            a_error = "bad --replay '" + replay + "' (PERSONA:GAME, the game counted from 0)";
            return false;
        }
        options.m_replay = true;
        options.m_replayGame = int(game);
        // The list shrinks to the replayed persona alone, which is why its index is 0.
        personas = {name};
        options.m_replayPersona = 0;
    }
    if (!options.m_replay && (options.m_verbose || !options.m_moves.empty()))
    {
        a_error = std::string(options.m_verbose ? "--verbose" : "--moves") + " goes with --replay";
        return false;
    }
    if (options.m_merge && options.m_inputs.empty())
    {
        a_error = "merge needs the JSON results of the runs to merge";
        return false;
    }
    a_options = options;
    return true;
}

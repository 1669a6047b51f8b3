#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "board.h"
#include "personas.h"

namespace
{

// A whole decimal number within [a_min, a_max].
bool parseInt(const std::string& a_text, long long a_min, long long a_max, long long& a_value)
{
    if (a_text.empty() || a_text[0] == ' ' || a_text[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(a_text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < a_min || value > a_max)
        return false;
    a_value = value;
    return true;
}

bool parseCount(const std::string& a_text, int a_min, int& a_value)
{
    long long value;
    if (!parseInt(a_text, a_min, INT_MAX, value))
        return false;
    a_value = int(value);
    return true;
}

bool parsePair(const std::string& a_text, char a_separator, long long a_max, long long& a_first, long long& a_second)
{
    size_t at = a_text.find(a_separator);
    return at != std::string::npos && parseInt(a_text.substr(0, at), 1, a_max, a_first) &&
           parseInt(a_text.substr(at + 1), 1, a_max, a_second);
}

bool parsePersonas(const std::string& a_text, std::vector<std::string>& a_personas, std::string& a_error)
{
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
        for (const std::string& seen : a_personas)
        {
            if (seen == name)
            {
                a_error = "persona '" + name + "' given twice";
                return false;
            }
        }
        a_personas.push_back(name);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

}  // namespace

bool parseOptions(const std::vector<std::string>& a_args, Options& a_options, std::string& a_error)
{
    Options options;
    options.m_settings.m_personas = personaNames();
    size_t i = 0;
    if (!a_args.empty() && a_args[0] == "merge")
    {
        options.m_merge = true;
        i = 1;
    }
    std::string replay;
    for (; i < a_args.size(); ++i)
    {
        const std::string& arg = a_args[i];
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
        if (arg == "--verbose" && !options.m_merge)
        {
            options.m_verbose = true;
            continue;
        }
        bool mergeOption = arg == "--json" || arg == "--csv" || arg == "--html";
        bool runOption = arg == "--db" || arg == "--size" || arg == "--games" || arg == "--persona" ||
                         arg == "--seed" || arg == "--jobs" || arg == "--max-moves" || arg == "--budget" ||
                         arg == "--shard" || arg == "--against" || arg == "--replay" || arg == "--tiles" ||
                         arg == "--moves";
        if (!mergeOption && !(runOption && !options.m_merge))
        {
            a_error = "unknown option '" + arg + "'" + (options.m_merge && runOption ? " for merge" : "");
            return false;
        }
        if (i + 1 >= a_args.size())
        {
            a_error = "option " + arg + " needs a value";
            return false;
        }
        const std::string& value = a_args[++i];
        PlaytestSettings& s = options.m_settings;
        long long first = 0, second = 0;
        bool ok = true;
        if (arg == "--db")
            options.m_db = value;
        else if (arg == "--against")
            options.m_against = value;
        else if (arg == "--csv")
            options.m_csv = value;
        else if (arg == "--json")
            options.m_json = value;
        else if (arg == "--html")
            options.m_html = value;
        else if (arg == "--replay")
            replay = value;
        else if (arg == "--moves")
            options.m_moves = value;
        else if (arg == "--size")
        {
            ok = parsePair(value, 'x', c_maxBoardDimension, first, second);
            s.m_width = int(first);
            s.m_height = int(second);
            if (!ok)
                a_error = "bad --size '" + value + "' (WxH, each 1 to 64)";
        }
        else if (arg == "--games")
            ok = parseCount(value, 1, s.m_games) || (a_error = "bad --games '" + value + "' (a count from 1)", false);
        else if (arg == "--jobs")
            ok = parseCount(value, 1, options.m_jobs) || (a_error = "bad --jobs '" + value + "' (a count from 1)", false);
        else if (arg == "--max-moves")
            ok = parseCount(value, 1, s.m_maxMoves) ||
                 (a_error = "bad --max-moves '" + value + "' (a count from 1)", false);
        else if (arg == "--budget")
            ok = parseCount(value, 1, s.m_budget) || (a_error = "bad --budget '" + value + "' (a count from 1)", false);
        else if (arg == "--tiles")
        {
            long long tiles = 0;
            ok = parseInt(value, c_minTileTypes, c_maxTileTypes, tiles);
            s.m_tileTypes = int(tiles);
            if (!ok)
                a_error = "bad --tiles '" + value + "' (3 to 64 tile types)";
        }
        else if (arg == "--seed")
        {
            char* end = nullptr;
            errno = 0;
            unsigned long long seed = strtoull(value.c_str(), &end, 10);
            ok = !value.empty() && value[0] >= '0' && value[0] <= '9' && errno == 0 && *end == '\0';
            s.m_seed = seed;
            if (!ok)
                a_error = "bad --seed '" + value + "' (a whole number from 0)";
        }
        else if (arg == "--shard")
        {
            ok = parsePair(value, '/', INT_MAX, first, second) && first <= second;
            s.m_shard = int(first);
            s.m_shards = int(second);
            if (!ok)
                a_error = "bad --shard '" + value + "' (K/N with 1 <= K <= N)";
        }
        else if (arg == "--persona")
            ok = parsePersonas(value, s.m_personas, a_error);
        if (!ok)
            return false;
    }
    if (!replay.empty())
    {
        size_t colon = replay.rfind(':');
        long long game = 0;
        std::vector<std::string>& personas = options.m_settings.m_personas;
        std::string name = colon == std::string::npos ? replay : replay.substr(0, colon);
        PersonaKind kind;
        int budget = 0;
        if (colon == std::string::npos || !parsePersona(name, kind, budget) ||
            !parseInt(replay.substr(colon + 1), 0, INT_MAX - 1, game))
        {
            a_error = "bad --replay '" + replay + "' (PERSONA:GAME, the game counted from 0)";
            return false;
        }
        options.m_replay = true;
        options.m_replayGame = int(game);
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

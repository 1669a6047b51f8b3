/*
 * Plays the same rule set over a grid of board sizes and tile type counts and writes the results
 * as text, CSV, JSON or HTML heat maps. parseSweepGrid takes the grid's options out of the command
 * line, runSweep plays and summarizes each point, and the format functions then only read the
 * Sweep it filled. The points are stored by width, then height, then tile count, an order the HTML
 * tables are built on. A size that cannot be played keeps its point but has no summaries, so
 * m_playable must be checked before a persona is looked up in them.
 */
#include "sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board.h"
#include "json.h"
#include "runner.h"
#include "text.h"

namespace
{

// Accepts plain digits only, so signs, blanks and decimals are refused, and at most six of them,
// so atoi cannot overflow. Leading zeros pass within that length. a_value is also written when the
// number is out of range, so callers must use it only after a true result.
bool parseWhole(const std::string& a_text, int a_min, int a_max, int& a_value)
{
    if (a_text.empty() || a_text.size() > 6 || a_text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    a_value = atoi(a_text.c_str());
    return a_value >= a_min && a_value <= a_max;
}

bool parseSize(const std::string& a_text, int& a_width, int& a_height)
{
    // Splits at the first x: 8x10 gives 8 and 10, while 8x8x8 leaves 8x8 as the height, which
    // parseWhole refuses. The test for npos must come first, before the position is used to cut
    // the text.
    size_t x = a_text.find('x');
    return x != std::string::npos && parseWhole(a_text.substr(0, x), 1, c_maxBoardDimension, a_width) &&
           parseWhole(a_text.substr(x + 1), 1, c_maxBoardDimension, a_height);
}

// "A..B" or a single value "A" (then B is A); the first at most the second.
bool splitRange(const std::string& a_text, std::string& a_first, std::string& a_second)
{
    // Without dots, substr takes the whole text as the first value. An empty second value, as in
    // "3..", passes here and is refused when it is parsed; the order of the two is checked by
    // parseSweepGrid.
    size_t dots = a_text.find("..");
    a_first = a_text.substr(0, dots);
    a_second = dots == std::string::npos ? a_first : a_text.substr(dots + 2);
    return !a_first.empty();
}

// a_scale turns a share into a percentage: 0.25 with a scale of 100 is printed as 25.
std::string intervalText(const Interval& a_interval, int a_decimals, double a_scale = 1.0)
{
    return number(a_scale * a_interval.m_mean, a_decimals) + " [" + number(a_scale * a_interval.m_low, a_decimals) +
           " .. " + number(a_scale * a_interval.m_high, a_decimals) + "]";
}

// Values are not scaled here, so a share stays between 0 and 1 in the JSON, unlike in the text and
// the HTML.
std::string intervalJson(const Interval& a_interval)
{
    return "{\"mean\": " + number(a_interval.m_mean, 3) + ", \"low\": " + number(a_interval.m_low, 3) +
           ", \"high\": " + number(a_interval.m_high, 3) + "}";
}

std::string escapeHtml(const std::string& a_text)
{
    // One pass over the characters, so the & of an entity just written is not escaped again.
    std::string out;
    for (char c : a_text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

std::string sizeText(const SweepPoint& a_point)
{
    return format("%ix%i", a_point.m_width, a_point.m_height);
}

// A heat map's measures: what a cell shows and how it is coloured.
struct Measure
{
    const char* m_title;
    // Picks the interval to show out of a summary. It returns a reference into that summary, which
    // must outlive its use.
    const Interval& (*m_get)(const PersonaSummary&);
    int m_decimals;
    double m_scale;
};

const Interval& movesOf(const PersonaSummary& a_s)
{
    return a_s.m_moves;
}
const Interval& scoreOf(const PersonaSummary& a_s)
{
    return a_s.m_score;
}
const Interval& noMovesOf(const PersonaSummary& a_s)
{
    return a_s.m_noMovesShare;
}

// Each row becomes one heat map per persona in the HTML. The scale applies to the printed numbers
// only, not to the values the colours are worked out from.
const Measure c_measures[] = {
    {"mean moves per game", movesOf, 1, 1.0},
    {"mean score", scoreOf, 0, 1.0},
    {"games ended by no moves (%)", noMovesOf, 1, 100.0},
};

// Light yellow (low) to deep blue (high) over the map's own range.
std::string heatColour(double a_value, double a_low, double a_high)
{
    // Position of the value in the range, 0 to 1. When all cells are equal, or there is just one,
    // the range is empty and the middle colour is used instead of dividing by 0. The ends give
    // rgb(255,247,188) and rgb(33,102,172); t = 0.5 gives rgb(144,175,180).
    double t = a_high > a_low ? (a_value - a_low) / (a_high - a_low) : 0.5;
    int r = int(std::lround(255 - t * (255 - 33)));
    int g = int(std::lround(247 - t * (247 - 102)));
    int b = int(std::lround(188 + t * (172 - 188)));
    // Dark cells get white text. The text colour is a second declaration behind the first, so the
    // result must stand last in the value of a background property within a style attribute.
    return format("rgb(%i,%i,%i)", r, g, b) + (t > 0.6 ? ";color:#fff" : "");
}

}  // namespace

bool parseSweepGrid(const std::vector<std::string>& a_args, SweepGrid& a_grid, std::vector<std::string>& a_rest,
                    std::string& a_error)
{
    // Parsed into a local grid and copied out only at the end, so a bad option leaves a_grid as it
    // was, though a_rest may be partly filled. An option not given keeps the defaults of
    // SweepGrid, and one given twice takes the later value.
    SweepGrid grid;
    a_rest.clear();
    for (size_t i = 0; i < a_args.size(); ++i)
    {
        const std::string& arg = a_args[i];
        if (arg != "--size" && arg != "--tiles")
        {
            a_rest.push_back(arg);
            continue;
        }
        if (i + 1 >= a_args.size())
        {
            a_error = "option " + arg + " needs a value";
            return false;
        }
        // Steps past the value as well, so that it does not end up in a_rest. Whatever follows the
        // option is taken as its value, even another option.
        const std::string& value = a_args[++i];
        std::string first, second;
        bool ok = splitRange(value, first, second);
        if (arg == "--size")
        {
            // Width and height are compared separately: 6x10..8x8 is refused because 10 is more
            // than 8, although the second board has more cells. A single size such as 8x8 gives a
            // grid of one size.
            ok = ok && parseSize(first, grid.m_width1, grid.m_height1) &&
                 parseSize(second, grid.m_width2, grid.m_height2) && grid.m_width1 <= grid.m_width2 &&
                 grid.m_height1 <= grid.m_height2;
            if (!ok)
                a_error = "bad --size '" + value + "' (WxH..WxH, each 1 to 64, the first at most the second)";
        }
        else
        {
            ok = ok && parseWhole(first, c_minTileTypes, c_maxTileTypes, grid.m_tiles1) &&
                 parseWhole(second, c_minTileTypes, c_maxTileTypes, grid.m_tiles2) && grid.m_tiles1 <= grid.m_tiles2;
            if (!ok)
                a_error = "bad --tiles '" + value + "' (A..B, each 3 to 64, the first at most the second)";
        }
        if (!ok)
            return false;
    }
    a_grid = grid;
    return true;
}

bool runSweep(Sweep& a_sweep, int a_jobs, std::string& a_error)
{
    const SweepGrid& grid = a_sweep.m_grid;
    // Cleared so that a sweep can be run again. If a point fails, the function returns at once and
    // the points finished before it stay in the list.
    a_sweep.m_points.clear();
    for (int w = grid.m_width1; w <= grid.m_width2; ++w)
        for (int h = grid.m_height1; h <= grid.m_height2; ++h)
            for (int t = grid.m_tiles1; t <= grid.m_tiles2; ++t)
            {
                // The tile count changes fastest: sizes 6x6..7x7 with tiles 3..4 give 6x6 with 3,
                // 6x6 with 4, 6x7 with 3 and so on, 8 points in all.
                SweepPoint point;
                point.m_width = w;
                point.m_height = h;
                point.m_tiles = t;
                point.m_playable = isPlayableSize(w, h);
                if (point.m_playable)
                {
                    // A copy per point, so the sweep's own settings keep their values. The seed is
                    // copied with the rest and is therefore the same at every point.
                    PlaytestSettings settings = a_sweep.m_settings;
                    settings.m_width = w;
                    settings.m_height = h;
                    settings.m_tileTypes = t;
                    // Lives for one point only: the rows are reduced to summaries and freed before
                    // the next point is played, so memory does not grow with the rows of the whole
                    // grid.
                    std::vector<GameRecord> records;
                    if (!runGames({a_sweep.m_ruleSet}, settings, a_jobs, records, a_error))
                        return false;
                    // One database is passed, so its rule set index is 0 and the tally holds no
                    // comparison.
                    point.m_summaries = summarize(tallyRecords(records, settings.m_personas.size(), {&a_sweep.m_ruleSet.m_gameDB}),
                                                   0, settings, a_sweep.m_ruleSet.m_gameDB);
                }
                a_sweep.m_points.push_back(point);
            }
    return true;
}

std::string formatSweepText(const Sweep& a_sweep)
{
    const PlaytestSettings& s = a_sweep.m_settings;
    std::string out = format("sweep of %s (sha256 %s), %i games per point and persona, seed %llu, cap %i moves\n",
                             a_sweep.m_ruleSet.m_path.c_str(), a_sweep.m_ruleSet.m_sha256.substr(0, 12).c_str(),
                             s.m_games, (unsigned long long)s.m_seed, s.m_maxMoves);
    for (size_t p = 0; p < s.m_personas.size(); ++p)
    {
        out += "== " + s.m_personas[p] + "\n";
        out += "  size   tiles  moves mean [95% CI]       score mean [95% CI]          ended by no moves % [95% CI]\n";
        for (const SweepPoint& point : a_sweep.m_points)
        {
            if (!point.m_playable)
            {
                out += format("  %-6s %5i  (no board of this size has a move)\n", sizeText(point).c_str(), point.m_tiles);
                continue;
            }
            // Summaries stand in the order of the settings' personas, so the same index serves
            // both.
            const PersonaSummary& summary = point.m_summaries[p];
            // The widths are minimums that line the columns up with the header; a longer interval
            // pushes the rest of its row to the right and is not cut.
            out += format("  %-6s %5i  %-25s %-28s %s\n", sizeText(point).c_str(), point.m_tiles,
                          intervalText(summary.m_moves, 1).c_str(), intervalText(summary.m_score, 1).c_str(),
                          intervalText(summary.m_noMovesShare, 1, 100.0).c_str());
        }
    }
    return out;
}

std::string formatSweepCsv(const Sweep& a_sweep)
{
    std::string out = "persona,width,height,tiles,games,moves_mean,moves_low,moves_high,score_mean,score_low,"
                      "score_high,no_moves,cap,no_moves_share_low,no_moves_share_high\n";
    const PlaytestSettings& s = a_sweep.m_settings;
    for (size_t p = 0; p < s.m_personas.size(); ++p)
        for (const SweepPoint& point : a_sweep.m_points)
        {
            // Unplayable points get no row, so the CSV can have fewer rows per persona than the
            // grid has points.
            if (!point.m_playable)
                continue;
            const PersonaSummary& m = point.m_summaries[p];
            // The share of games ended by no moves has only its bounds here, as fractions with six
            // decimals; the share itself is no_moves divided by games.
            out += s.m_personas[p] +
                   format(",%i,%i,%i,%i,", point.m_width, point.m_height, point.m_tiles, m.m_games) +
                   number(m.m_moves.m_mean, 3) + "," + number(m.m_moves.m_low, 3) + "," + number(m.m_moves.m_high, 3) +
                   "," + number(m.m_score.m_mean, 3) + "," + number(m.m_score.m_low, 3) + "," +
                   number(m.m_score.m_high, 3) + format(",%i,%i,", m.m_noMoves, m.m_cap) +
                   number(m.m_noMovesShare.m_low, 6) + "," + number(m.m_noMovesShare.m_high, 6) + "\n";
        }
    return out;
}

std::string formatSweepJson(const Sweep& a_sweep)
{
    const PlaytestSettings& s = a_sweep.m_settings;
    const SweepGrid& g = a_sweep.m_grid;
    std::string out = "{\n  \"playtest_sweep\": 1,\n  \"settings\": {";
    out += format("\"sizes\": \"%ix%i..%ix%i\", \"tile_types\": \"%i..%i\", \"seed\": %llu, \"games\": %i, "
                  "\"max_moves\": %i, \"budget\": %i, \"personas\": [",
                  g.m_width1, g.m_height1, g.m_width2, g.m_height2, g.m_tiles1, g.m_tiles2,
                  (unsigned long long)s.m_seed, s.m_games, s.m_maxMoves, s.m_budget);
    for (size_t p = 0; p < s.m_personas.size(); ++p)
        out += (p ? ", " : "") + jsonQuote(s.m_personas[p]);
    out += "]},\n  \"database\": {\"file\": " + jsonQuote(a_sweep.m_ruleSet.m_path) + ", \"sha256\": \"" +
           a_sweep.m_ruleSet.m_sha256 + "\"},\n  \"points\": [\n";
    for (size_t i = 0; i < a_sweep.m_points.size(); ++i)
    {
        const SweepPoint& point = a_sweep.m_points[i];
        out += format("    {\"width\": %i, \"height\": %i, \"tiles\": %i, \"playable\": %s, \"personas\": {",
                      point.m_width, point.m_height, point.m_tiles, point.m_playable ? "true" : "false");
        // Runs over the point's summaries, not the settings' personas, so an unplayable point gets
        // an empty personas object and remains in the list with playable false.
        for (size_t p = 0; p < point.m_summaries.size(); ++p)
        {
            const PersonaSummary& m = point.m_summaries[p];
            out += std::string(p ? ", " : "") + jsonQuote(m.m_persona) + ": {\"games\": " +
                   std::to_string(m.m_games) + ", \"moves\": " + intervalJson(m.m_moves) +
                   ", \"score\": " + intervalJson(m.m_score) + ", \"no_moves\": " + std::to_string(m.m_noMoves) +
                   ", \"cap\": " + std::to_string(m.m_cap) + ", \"no_moves_share\": " + intervalJson(m.m_noMovesShare) +
                   "}";
        }
        // JSON allows no comma after the last element, so the last point ends with a line break
        // alone.
        out += std::string("}}") + (i + 1 < a_sweep.m_points.size() ? ",\n" : "\n");
    }
    return out + "  ]\n}\n";
}

std::string formatSweepHtml(const Sweep& a_sweep)
{
    const PlaytestSettings& s = a_sweep.m_settings;
    const SweepGrid& g = a_sweep.m_grid;
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>playtest sweep</title>\n<style>"
        "body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse;margin:8px 0 20px}"
        "td,th{border:1px solid #ccc;padding:3px 6px;font-size:12px;text-align:center}th{background:#f0f0f0}"
        "td small{display:block;font-size:10px;opacity:.8}.none{background:#eee;color:#999}"
        ".maps{display:flex;flex-wrap:wrap;gap:18px}"
        "</style></head><body>\n<h1>playtest sweep</h1>\n";
    out += "<p>" + escapeHtml(a_sweep.m_ruleSet.m_path) +
           format(" (sha256 %s): sizes %ix%i to %ix%i, %i to %i tile types, %i games per point and persona, seed "
                  "%llu, cap %i moves. Each cell: the mean and its 95 %% interval.</p>\n",
                  a_sweep.m_ruleSet.m_sha256.substr(0, 12).c_str(), g.m_width1, g.m_height1, g.m_width2,
                  g.m_height2, g.m_tiles1, g.m_tiles2, s.m_games, (unsigned long long)s.m_seed, s.m_maxMoves);
    // Number of columns in a table, which is also how many points in a row share one board size.
    int tiles = g.m_tiles2 - g.m_tiles1 + 1;
    for (size_t p = 0; p < s.m_personas.size(); ++p)
    {
        out += "<h2>" + escapeHtml(s.m_personas[p]) + "</h2><div class=\"maps\">";
        for (const Measure& measure : c_measures)
        {
            // The range is taken anew for each persona and measure, so colours can be compared
            // within one map but not between maps.
            double low = 0, high = 0;
            bool any = false;
            for (const SweepPoint& point : a_sweep.m_points)
                if (point.m_playable)
                {
                    double v = measure.m_get(point.m_summaries[p]).m_mean;
                    // The first playable point sets both ends; starting from 0 would stretch the
                    // range and flatten the colours when the values lie far from 0.
                    low = any ? std::min(low, v) : v;
                    high = any ? std::max(high, v) : v;
                    any = true;
                }
            out += std::string("<div><h3>") + measure.m_title + "</h3><table><tr><th>size \\ tiles</th>";
            for (int t = g.m_tiles1; t <= g.m_tiles2; ++t)
                out += format("<th>%i</th>", t);
            out += "</tr>";
            for (size_t i = 0; i < a_sweep.m_points.size(); ++i)
            {
                const SweepPoint& point = a_sweep.m_points[i];
                // Table rows are cut from the flat list by position. With tiles 3..5 there are 3
                // columns: points 0, 3 and 6 open a row, and 2, 5 and 8 close it. This holds only
                // while runSweep stores a point for every combination, unplayable ones included.
                if (i % size_t(tiles) == 0)
                    out += "<tr><th>" + sizeText(point) + "</th>";
                if (!point.m_playable)
                    out += "<td class=\"none\">no move</td>";
                else
                {
                    // The colour uses the unscaled mean because low and high are unscaled too; a
                    // share of 0.25 is coloured as 0.25 but printed as 25.
                    const Interval& v = measure.m_get(point.m_summaries[p]);
                    out += "<td style=\"background:" + heatColour(v.m_mean, low, high) + "\">" +
                           number(measure.m_scale * v.m_mean, measure.m_decimals) + "<small>" +
                           number(measure.m_scale * v.m_low, measure.m_decimals) + " &ndash; " +
                           number(measure.m_scale * v.m_high, measure.m_decimals) + "</small></td>";
                }
                if (i % size_t(tiles) == size_t(tiles - 1))
                    out += "</tr>";
            }
            out += "</table></div>";
        }
        out += "</div>\n";
    }
    return out + "</body></html>\n";
}

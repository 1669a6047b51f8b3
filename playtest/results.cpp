/*
 * Turns the records of played games into a text summary, CSV, JSON and an HTML page, and reads the
 * JSON back into records. The figures come in two steps, tallyResults and then computeFigures, and
 * the formatters only lay them out; the CSV skips both steps and needs just a RowLayout. CSV and
 * JSON are built as a head followed by one piece per game, and the JSON needs jsonTail to close
 * it. The JSON head holds the settings and databases before the games, because openResults has to
 * load them before nextRow can check a row against them. With two databases, index 0 is the edit
 * and index 1 the base throughout.
 */
#include "results.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>

#include "files.h"
#include "json.h"
#include "shapes.h"
#include "stats.h"
#include "stopping.h"
#include "text.h"

namespace
{

// A lone database is "db"; in a comparison the one played (--db) is the edit and the one
// compared against its base.
const char* role(const Results& a_results, size_t a_ruleSet)
{
    // The role depends on how many databases there are, so the same index 0 is "db" in a run with
    // one and "edit" in a run with two.
    if (a_results.m_ruleSets.size() < 2)
        return "db";
    return a_ruleSet == 0 ? "edit" : "base";
}

// "EDIT − BASE", the files' names as given.
std::string directionText(const Results& a_results)
{
    // Reads both databases, so it may only be called for a comparison. The escaped bytes are the
    // UTF-8 form of the minus sign.
    return a_results.m_ruleSets[0].m_path + " \xe2\x88\x92 " + a_results.m_ruleSets[1].m_path;
}

// The plus comes from the value before rounding, so a small positive difference keeps its sign
// even when its printed digits are all zero. Zero itself gets no sign.
std::string signedNumber(double a_value, int a_decimals)
{
    std::string text = number(a_value, a_decimals);
    return a_value > 0 && text[0] != '-' ? "+" + text : text;
}

std::string sizeText(const PlaytestSettings& a_settings)
{
    return format("%ix%i", a_settings.m_width, a_settings.m_height);
}

// Enough of the digest to recognise a database in a report. A shorter or empty digest comes back
// as it is; sameRun compares the full ones.
std::string shortDigest(const std::string& a_sha256)
{
    return a_sha256.substr(0, 12);
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string csvField(const std::string& a_text)
{
    if (a_text.find_first_of(",\"\r\n") == std::string::npos)
        return a_text;
    // Quotes inside the field are doubled and the whole is wrapped in quotes, so a 5" board, new
    // becomes "a 5"" board, new" with the leading word kept inside the quotes.
    std::string out = "\"";
    for (char c : a_text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string intervalText(const Interval& a_interval, int a_decimals, double a_scale = 1.0)
{
    return signedNumber(a_scale * a_interval.m_mean, a_decimals) + " [" +
           signedNumber(a_scale * a_interval.m_low, a_decimals) + " .. " +
           signedNumber(a_scale * a_interval.m_high, a_decimals) + "]" + (excludesZero(a_interval) ? " *" : "");
}

// ---- the summary table ----

std::string summaryText(const PersonaSummary& a_summary, const std::vector<std::string>& a_labels)
{
    // Labels are matched to patterns by index, so a_labels must have an entry for each of the
    // summary's patterns, in the same order. computeFigures builds both from the same database.
    std::string out;
    out += format("== %s (%i games)\n", a_summary.m_persona.c_str(), a_summary.m_games);
    out += format("  score   mean %s [95%% CI %s .. %s]  median %s  p5 %s  p95 %s  best 5%% mean %s\n",
                  number(a_summary.m_score.m_mean, 1).c_str(), number(a_summary.m_score.m_low, 1).c_str(),
                  number(a_summary.m_score.m_high, 1).c_str(), number(a_summary.m_median, 1).c_str(),
                  number(a_summary.m_p5, 1).c_str(), number(a_summary.m_p95, 1).c_str(),
                  number(a_summary.m_best5, 1).c_str());
    out += format("  moves   mean %s [95%% CI %s .. %s]\n", number(a_summary.m_moves.m_mean, 1).c_str(),
                  number(a_summary.m_moves.m_low, 1).c_str(), number(a_summary.m_moves.m_high, 1).c_str());
    out += format("  end     no moves %i (%s%% [95%% CI %s .. %s]), cap %i\n", a_summary.m_noMoves,
                  number(100 * a_summary.m_noMovesShare.m_mean, 1).c_str(),
                  number(100 * a_summary.m_noMovesShare.m_low, 1).c_str(),
                  number(100 * a_summary.m_noMovesShare.m_high, 1).c_str(), a_summary.m_cap);
    // The depth counts add up to the moves of all games, which is the base for the shares below.
    int64_t moves = 0;
    for (int64_t count : a_summary.m_depths)
        moves += count;
    out += "  cascade depth (share of moves, 0: matched no pattern)";
    // Empty depths are left out, which also protects the division: with no moves at all each count
    // is 0 and nothing is divided. The last bucket gathers its own depth and the deeper ones,
    // hence its plus.
    for (size_t d = 0; d < a_summary.m_depths.size(); ++d)
        if (a_summary.m_depths[d] > 0)
            out += format("  %zu%s: %s%%", d, d + 1 == a_summary.m_depths.size() ? "+" : "",
                          number(100.0 * double(a_summary.m_depths[d]) / double(moves), 1).c_str());
    out += "\n";
    out += format("  tiles removed per move %s\n", number(a_summary.m_tilesPerMove, 2).c_str());
    out += "  pattern                          score     fired  per game  share of points\n";
    for (size_t i = 0; i < a_summary.m_patterns.size(); ++i)
    {
        const PatternStat& stat = a_summary.m_patterns[i];
        // Fires per game falls back to 0 when no games were played, as the division would
        // otherwise be by zero. The note at the end makes a pattern that never fired stand out
        // from one whose rate merely rounds to 0.000.
        out += format("  %-30s %7i %9lld %9s %8s%%%s\n", a_labels[i].c_str(), stat.m_score, (long long)stat.m_fired,
                      number(a_summary.m_games ? double(stat.m_fired) / a_summary.m_games : 0.0, 3).c_str(),
                      number(100 * stat.m_share, 1).c_str(), stat.m_fired == 0 ? "  never fired" : "");
    }
    return out;
}

// A pattern's change of share in percentage points, with whether it starts or stops firing.
std::string patternChangeText(const PatternChange& a_change)
{
    // Shares are fractions, so edit 0.125 against base 0.100 reads as a change of +2.5. The word
    // after it depends on the fired flags and not on the shares, so a pattern that fires in both
    // or in neither gets none.
    std::string text = signedNumber(100 * (a_change.m_shareEdit - a_change.m_shareBase), 1);
    if (a_change.m_firedEdit && !a_change.m_firedBase)
        text += " start";
    else if (a_change.m_firedBase && !a_change.m_firedEdit)
        text += " stop";
    return text;
}

// Writes one block per group of figures and then one pattern list per persona, instead of a single
// wide table. The column widths in the format strings are matched by hand to the header texts, so
// changing one means changing the other.
std::string comparisonText(const std::string& a_direction, const std::vector<PersonaComparison>& a_comparisons)
{
    std::string out = "persona           pairs  score (" + a_direction + ") [95% CI]\n";
    for (const PersonaComparison& c : a_comparisons)
        out += format("%-16s %6i  %s\n", c.m_persona.c_str(), c.m_pairs, intervalText(c.m_score, 1).c_str());
    out += "persona           moves [95% CI]                     ended by no moves, percentage points [95% CI]\n";
    // The moves interval is padded as finished text, since its length varies with its digits and
    // the star. Only the no-moves share is scaled by 100.
    for (const PersonaComparison& c : a_comparisons)
        out += format("%-16s  %-34s %s\n", c.m_persona.c_str(), intervalText(c.m_moves, 1).c_str(),
                      intervalText(c.m_noMoves, 1, 100.0).c_str());
    out += "persona           median edit / base      p95 edit / base\n";
    for (const PersonaComparison& c : a_comparisons)
        out += format("%-16s  %10s / %-10s  %10s / %s\n", c.m_persona.c_str(), number(c.m_medianEdit, 1).c_str(),
                      number(c.m_medianBase, 1).c_str(), number(c.m_p95Edit, 1).c_str(),
                      number(c.m_p95Base, 1).c_str());
    out += "(differences are edit minus base, game by game on the same seeds; * the interval excludes 0)\n";
    for (const PersonaComparison& c : a_comparisons)
    {
        out += "fires per game of each pattern, " + c.m_persona + " (edit, base, difference [95% CI]; share of "
               "points change in percentage points)\n";
        for (const PatternChange& p : c.m_patterns)
            out += format("  %-40s %8s %8s  %-32s %s\n", p.m_label.c_str(), number(p.m_firesEdit.m_mean, 3).c_str(),
                          number(p.m_firesBase.m_mean, 3).c_str(), intervalText(p.m_fires, 3).c_str(),
                          patternChangeText(p).c_str());
    }
    return out;
}

// ---- JSON ----

std::string intervalJson(const Interval& a_interval)
{
    // Uses the default precision of number and not the rounded figures of the text tables.
    return "{\"mean\": " + number(a_interval.m_mean) + ", \"low\": " + number(a_interval.m_low) +
           ", \"high\": " + number(a_interval.m_high) + "}";
}

// The opening brace gets no indent because the caller has already written the key on that line;
// the lines after it start with a_indent. The text ends without a comma or line break, which the
// caller adds depending on whether another persona follows.
std::string summaryJson(const PersonaSummary& a_s, const std::vector<std::string>& a_labels, const char* a_indent)
{
    std::string in = a_indent;
    std::string out = "{\n";
    out += in + "  \"games\": " + std::to_string(a_s.m_games) + ",\n";
    out += in + "  \"score\": " + intervalJson(a_s.m_score) + ",\n";
    out += in + "  \"median\": " + number(a_s.m_median) + ", \"p5\": " + number(a_s.m_p5) +
           ", \"p95\": " + number(a_s.m_p95) + ", \"best5_mean\": " + number(a_s.m_best5) + ",\n";
    out += in + "  \"moves\": " + intervalJson(a_s.m_moves) + ",\n";
    out += in + "  \"end\": {\"no_moves\": " + std::to_string(a_s.m_noMoves) +
           ", \"cap\": " + std::to_string(a_s.m_cap) + ", \"no_moves_share\": " + intervalJson(a_s.m_noMovesShare) +
           "},\n";
    out += in + "  \"cascade_depths\": [";
    for (size_t d = 0; d < a_s.m_depths.size(); ++d)
        out += (d ? ", " : "") + std::to_string(a_s.m_depths[d]);
    out += "],\n";
    out += in + "  \"tiles_per_move\": " + number(a_s.m_tilesPerMove) + ",\n";
    out += in + "  \"patterns\": [\n";
    for (size_t i = 0; i < a_s.m_patterns.size(); ++i)
    {
        const PatternStat& p = a_s.m_patterns[i];
        // The label is looked up by the pattern's index, as in summaryText. The comma depends on
        // the position, because JSON allows none after the last item.
        out += in + "    {\"id\": " + std::to_string(p.m_id) + ", \"pattern\": " + jsonQuote(a_labels[i]) +
               ", \"fired\": " + std::to_string(p.m_fired) +
               ", \"points\": " + std::to_string(p.m_points) + ", \"share\": " + number(p.m_share, 6) +
               ", \"never_fired\": " + (p.m_fired == 0 ? "true" : "false") + "}" +
               (i + 1 < a_s.m_patterns.size() ? ",\n" : "\n");
    }
    out += in + "  ]\n" + in + "}";
    return out;
}

// One game as a single line of JSON. The database is written as its index and the persona as its
// name, and readRow turns the name back into an index; the keys here must therefore stay in step
// with the ones readRow asks for.
std::string recordJson(const Results& a_results, const GameRecord& a_r)
{
    std::string out = "{\"db\": " + std::to_string(a_r.m_ruleSet) +
                      ", \"persona\": " + jsonQuote(a_results.m_settings.m_personas[size_t(a_r.m_persona)]) +
                      ", \"game\": " + std::to_string(a_r.m_game) + ", \"seed\": " + std::to_string(a_r.m_seed) +
                      ", \"score\": " + std::to_string(a_r.m_score) + ", \"moves\": " + std::to_string(a_r.m_moves) +
                      ", \"end\": \"" + (a_r.m_cap ? "cap" : "no_moves") + "\", \"steps\": " +
                      std::to_string(a_r.m_steps) + ", \"max_depth\": " + std::to_string(a_r.m_maxDepth) +
                      ", \"tiles_removed\": " + std::to_string(a_r.m_tilesRemoved) + ", \"depths\": [";
    // These buckets start at depth 1. Moves that matched no pattern are not stored and follow from
    // the move count, as csvRow works them out.
    for (int d = 0; d < c_depthBuckets; ++d)
        out += (d ? "," : "") + std::to_string(a_r.m_depths[d]);
    out += "], \"fired\": [";
    // Fired and points are bare lists in the order of the database's patterns, without ids.
    // readRow refuses a row whose lists differ in length from that database's pattern list.
    for (size_t i = 0; i < a_r.m_fired.size(); ++i)
        out += (i ? "," : "") + std::to_string(a_r.m_fired[i]);
    out += "], \"points\": [";
    for (size_t i = 0; i < a_r.m_points.size(); ++i)
        out += (i ? "," : "") + std::to_string(a_r.m_points[i]);
    return out + "]}";
}

// Accepts a null pointer, so the result of a find can be passed straight in and a missing key
// counts as a failure. a_out is written only on success.
bool readInt(const JsonValue* a_value, int64_t& a_out)
{
    if (!a_value || a_value->m_kind != JsonValue::Number || !a_value->m_isInteger)
        return false;
    a_out = a_value->m_integer;
    return true;
}

// A whole number that fits T: a larger one would wrap into another value that passes.
template <typename T>
bool readField(const JsonValue& a_object, const char* a_name, T& a_out)
{
    int64_t value;
    // The upper bound is compared as unsigned because the largest uint64_t does not fit in int64_t
    // and would turn negative there. For a 32-bit int, 3000000000 is refused; for an unsigned type
    // the lower bound is 0, so -1 is refused. The value is read only after readInt has set it,
    // which the order of the conditions ensures.
    if (!readInt(a_object.find(a_name), value) || value < int64_t(std::numeric_limits<T>::min()) ||
        (value > 0 && uint64_t(value) > uint64_t(std::numeric_limits<T>::max())))
        return false;
    a_out = T(value);
    return true;
}

// A number that older results lack: then a_out stays as it is.
bool readOptionalNumber(const JsonValue& a_object, const char* a_name, double& a_out)
{
    const JsonValue* value = a_object.find(a_name);
    if (!value)
        return true;
    // A key that is present with the wrong kind of value is still an error; only its absence is
    // accepted.
    if (value->m_kind != JsonValue::Number)
        return false;
    a_out = value->m_number;
    return true;
}

bool readString(const JsonValue& a_object, const char* a_name, std::string& a_out)
{
    const JsonValue* value = a_object.find(a_name);
    if (!value || value->m_kind != JsonValue::String)
        return false;
    a_out = value->m_string;
    return true;
}

// Replaces what a_out held. When an item is not a whole number it stops there and leaves the
// earlier items in a_out, so a caller must drop the list on failure, as readRow does with its
// local ones.
bool readIntArray(const JsonValue* a_value, std::vector<int64_t>& a_out)
{
    if (!a_value || a_value->m_kind != JsonValue::Array)
        return false;
    a_out.clear();
    for (const JsonValue& item : a_value->m_items)
    {
        int64_t v;
        if (!readInt(&item, v))
            return false;
        a_out.push_back(v);
    }
    return true;
}

// ---- HTML ----

std::string escapeHtml(const std::string& a_text)
{
    std::string out;
    // Each character is replaced once in a single pass, so the ampersands that the replacements
    // bring in are not escaped again.
    for (char c : a_text)
    {
        switch (c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

const char* const c_colours[] = {"#3b7dd8", "#e8743b", "#19a979", "#ed4a7b", "#945ecf", "#13a4b4", "#b6a123"};

// Starts over after the last colour, so the eighth persona shares the first one's. Legend, bars
// and histograms all pass the persona's index, which keeps a persona's colour the same across a
// database's section.
const char* colour(size_t a_index)
{
    return c_colours[a_index % (sizeof c_colours / sizeof c_colours[0])];
}

// A histogram of the values counted as bars: equal bins from the smallest to the largest value.
std::string histogramSvg(const Histogram& a_counts, const char* a_colour, const std::string& a_title)
{
    const int width = 270, height = 140, left = 34, bottom = 24;
    std::string out = format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%i\" height=\"%i\" role=\"img\">",
                             width, height);
    out += "<title>" + escapeHtml(a_title) + "</title>";
    // Without this the reads of the first and last entry below would have nothing to point at.
    if (a_counts.empty())
        return out + "<text x=\"10\" y=\"20\">no games</text></svg>";
    // The map is ordered by value, so its first and last keys are the smallest and largest values.
    double lo = double(a_counts.begin()->first);
    double hi = double(a_counts.rbegin()->first);
    // Whole bins of the values' own step (scores come in multiples of the pattern scores),
    // so that no bin holds one step more than its neighbours.
    int64_t step = 0;
    // The step is the greatest common divisor of the distances from the smallest value. Starting
    // at 0 works because gcd(0, n) is n: the values 100, 250 and 400 give 0, 150 and 300, hence a
    // step of 150.
    for (const auto& value : a_counts)
        step = std::gcd(step, int64_t(double(value.first) - lo));
    // With a single distinct value there is no distance and the step stays 0, which would make the
    // division below fail.
    if (step == 0)
        step = 1;
    // Aims at 24 bins and rounds the width up to a whole number of steps. Scores from 0 to 2000 in
    // steps of 50 give 2001 / 24 / 50 = 1.67, rounded up to 2 steps, so each bin is 100 wide.
    int64_t binWidth = std::max<int64_t>(1, int64_t(std::ceil((hi - lo + 1) / 24 / double(step)))) * step;
    // Those scores give 2000 / 100 + 1 = 21 bins. As the width is at least (hi - lo + 1) / 24,
    // there are never more than 24, and the extra one makes room for the largest value itself.
    int bins = int(int64_t(hi - lo) / binWidth + 1);
    double span = double(binWidth) * bins;
    std::vector<int64_t> counts(size_t(bins), 0);
    // A value's distance from the smallest, divided by the width, is its bin: 1950 falls in bin 19
    // and 2000 in bin 20, the last of 21. The second part of the entry is how many games had that
    // value, so it is added and not counted as one.
    for (const auto& value : a_counts)
        counts[size_t(int64_t(double(value.first) - lo) / binWidth)] += value.second;
    int64_t most = *std::max_element(counts.begin(), counts.end());
    // The bars share the 226 pixels between the left margin and the right edge, about 10.8 each
    // for 21 bins. They are drawn one pixel narrower to leave a gap.
    double barWidth = double(width - left - 10) / bins;
    int plot = height - bottom - 10;
    for (int b = 0; b < bins; ++b)
    {
        // The fullest bin takes the whole plot height of 106 and the others scale against it; if
        // no bin holds a game the bars are flat instead of dividing by zero.
        double h = most ? double(counts[size_t(b)]) * plot / double(most) : 0.0;
        // In SVG y grows downwards, so a bar's top is the plot's bottom less its height: a
        // half-height bar of 53 starts at y 63 and ends on the axis at 116. The hover text gives
        // the bin's first and last whole value, as in 100 to 199.
        out += format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"><title>%.0f to %.0f: "
                      "%lld</title></rect>",
                      left + b * barWidth, 10 + plot - h, barWidth - 1, h, a_colour, lo + double(b * binWidth),
                      lo + double((b + 1) * binWidth - 1), (long long)counts[size_t(b)]);
    }
    out += format("<line x1=\"%i\" y1=\"%i\" x2=\"%i\" y2=\"%i\" stroke=\"#444\"/>", left, 10 + plot, width - 10,
                  10 + plot);
    out += format("<text x=\"%i\" y=\"%i\" font-size=\"11\">%s</text>", left, height - 8, number(lo, 0).c_str());
    // The right label is the end of the last bin and not the largest value: in the example above
    // it is 0 + 2100 - 1 = 2099 although the highest score is 2000.
    out += format("<text x=\"%i\" y=\"%i\" font-size=\"11\" text-anchor=\"end\">%s</text>", width - 10, height - 8,
                  number(lo + span - 1, 0).c_str());
    out += format("<text x=\"%i\" y=\"%i\" font-size=\"11\" text-anchor=\"end\">%lld</text>", left - 4, 20,
                  (long long)most);
    return out + "</svg>";
}

// Horizontal bars of each pattern's fires per game, one bar per persona, each with its
// figure (rare patterns vanish beside the common ones, their figure does not).
std::string patternBarsSvg(const std::vector<PersonaSummary>& a_summaries, const std::vector<std::string>& a_labels)
{
    if (a_summaries.empty())
        return "";
    // The first persona's pattern list stands for the others, so the summaries must all come from
    // the same database and keep its order.
    size_t patterns = a_summaries[0].m_patterns.size();
    size_t personas = a_summaries.size();
    const int label = 200, barHeight = 11, width = 860, room = 120;
    // Each pattern gets 11 pixels per persona and 8 below as a gap; three personas make rows of 41
    // pixels, starting at y 10, 51, 92 and so on.
    int rowHeight = int(personas) * barHeight + 8;
    int height = int(patterns) * rowHeight + 20;
    double most = 0.0;
    // One maximum over all patterns and personas gives the bars a common scale, so that lengths
    // can be compared across the whole chart.
    for (const PersonaSummary& s : a_summaries)
        for (const PatternStat& p : s.m_patterns)
            most = std::max(most, s.m_games ? double(p.m_fired) / s.m_games : 0.0);
    std::string out = format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%i\" height=\"%i\" role=\"img\">",
                             width, height);
    out += "<title>pattern fires per game</title>";
    for (size_t i = 0; i < patterns; ++i)
    {
        int y = 10 + int(i) * rowHeight;
        const PatternStat& first = a_summaries[0].m_patterns[i];
        out += format("<text x=\"0\" y=\"%i\" font-size=\"11\">%s (%i pts)</text>", y + rowHeight / 2 + 2,
                      escapeHtml(a_labels[i]).c_str(), first.m_score);
        for (size_t p = 0; p < personas; ++p)
        {
            const PersonaSummary& s = a_summaries[p];
            const PatternStat& stat = s.m_patterns[i];
            double perGame = s.m_games ? double(stat.m_fired) / s.m_games : 0.0;
            // The longest bar is 860 - 200 - 120 = 540 pixels, the 200 being kept for the labels
            // and the 120 for the figure behind the bar. A persona with half the highest rate gets
            // 270 pixels, and its figure starts at 474.
            double w = most > 0 ? perGame / most * (width - label - room) : 0.0;
            int by = y + int(p) * barHeight;
            out += format("<rect x=\"%i\" y=\"%i\" width=\"%.1f\" height=\"%i\" fill=\"%s\"><title>%s</title></rect>",
                          label, by, w, barHeight - 2, colour(p), escapeHtml(s.m_persona).c_str());
            out += stat.m_fired == 0
                       ? format("<text x=\"%.1f\" y=\"%i\" font-size=\"9\" fill=\"#b00\">never fired</text>",
                                label + w + 4, by + barHeight - 3)
                       : format("<text x=\"%.1f\" y=\"%i\" font-size=\"9\">%s per game</text>", label + w + 4,
                                by + barHeight - 3, number(perGame, 3).c_str());
        }
    }
    return out + "</svg>";
}

std::string legendHtml(const std::vector<PersonaSummary>& a_summaries)
{
    std::string out = "<p class=\"legend\">";
    for (size_t p = 0; p < a_summaries.size(); ++p)
        out += format("<span><i style=\"background:%s\"></i>%s</span> ", colour(p),
                      escapeHtml(a_summaries[p].m_persona).c_str());
    return out + "</p>";
}

std::string summaryTableHtml(const std::vector<PersonaSummary>& a_summaries)
{
    std::string out = "<table><tr><th>persona</th><th>games</th><th>score mean [95% CI]</th><th>median</th>"
                      "<th>p5</th><th>p95</th><th>best 5% mean</th><th>moves mean [95% CI]</th>"
                      "<th>ended by no moves [95% CI]</th><th>cap</th><th>tiles / move</th></tr>";
    for (const PersonaSummary& s : a_summaries)
        out += "<tr><td>" + escapeHtml(s.m_persona) + "</td><td>" + std::to_string(s.m_games) + "</td><td>" +
               number(s.m_score.m_mean, 1) + " [" + number(s.m_score.m_low, 1) + ", " + number(s.m_score.m_high, 1) +
               "]</td><td>" + number(s.m_median, 1) + "</td><td>" + number(s.m_p5, 1) + "</td><td>" +
               number(s.m_p95, 1) + "</td><td>" + number(s.m_best5, 1) + "</td><td>" + number(s.m_moves.m_mean, 1) +
               " [" + number(s.m_moves.m_low, 1) + ", " + number(s.m_moves.m_high, 1) + "]</td><td>" +
               number(100 * s.m_noMovesShare.m_mean, 1) + "% [" + number(100 * s.m_noMovesShare.m_low, 1) + ", " +
               number(100 * s.m_noMovesShare.m_high, 1) + "]</td><td>" + std::to_string(s.m_cap) + "</td><td>" +
               number(s.m_tilesPerMove, 2) + "</td></tr>";
    return out + "</table>";
}

std::string depthTableHtml(const std::vector<PersonaSummary>& a_summaries)
{
    std::string out = "<table><tr><th>persona</th><th>0 (no pattern)</th>";
    // The header has one column for depth 0 and one per bucket, so a summary's m_depths must hold
    // c_depthBuckets + 1 counts for the cells to stand under their headings. Records hold one
    // count fewer, as theirs begin at depth 1.
    for (int d = 1; d <= c_depthBuckets; ++d)
        out += format("<th>%i%s</th>", d, d == c_depthBuckets ? "+" : "");
    out += "</tr>";
    for (const PersonaSummary& s : a_summaries)
    {
        int64_t moves = 0;
        for (int64_t count : s.m_depths)
            moves += count;
        out += "<tr><td>" + escapeHtml(s.m_persona) + "</td>";
        // A persona without moves shows a dash in each cell, since a share of nothing has no
        // value.
        for (int64_t count : s.m_depths)
            out += "<td>" + (moves ? number(100.0 * double(count) / double(moves), 1) + "%" : "-") + "</td>";
        out += "</tr>";
    }
    return out + "</table>";
}

std::string patternTableHtml(const std::vector<PersonaSummary>& a_summaries, const std::vector<std::string>& a_labels)
{
    if (a_summaries.empty())
        return "";
    std::string out = "<table><tr><th>pattern</th><th>shape</th><th>score</th>";
    for (const PersonaSummary& s : a_summaries)
        out += "<th>" + escapeHtml(s.m_persona) + "<br>fired / share</th>";
    out += "</tr>";
    // Rows follow the first persona's patterns, and the other personas are read at the same index.
    // Shape and score belong to the database and not to the persona, so the first summary can
    // supply them.
    for (size_t i = 0; i < a_summaries[0].m_patterns.size(); ++i)
    {
        const PatternStat& first = a_summaries[0].m_patterns[i];
        out += "<tr><td>" + escapeHtml(a_labels[i]) + "</td><td>" + shapeSvg(first.m_offsets, first.m_lengths, 6) +
               format("</td><td>%i</td>", first.m_score);
        for (const PersonaSummary& s : a_summaries)
        {
            const PatternStat& p = s.m_patterns[i];
            out += p.m_fired == 0 ? std::string("<td class=\"never\">never fired</td>")
                                  : "<td>" + std::to_string(p.m_fired) + " / " + number(100 * p.m_share, 1) + "%</td>";
        }
        out += "</tr>";
    }
    return out + "</table>";
}

std::string comparisonHtml(const Results& a_results, const std::vector<PersonaComparison>& a_comparisons)
{
    std::string edit = escapeHtml(a_results.m_ruleSets[0].m_path), base = escapeHtml(a_results.m_ruleSets[1].m_path);
    // Same rule as intervalText, in table form: the scale touches only the figures, and an
    // interval that excludes zero gets both the highlighted class and the star.
    auto cell = [](const Interval& a_i, int a_decimals, double a_scale) {
        return std::string(excludesZero(a_i) ? "<td class=\"sig\">" : "<td>") +
               signedNumber(a_scale * a_i.m_mean, a_decimals) + " [" + signedNumber(a_scale * a_i.m_low, a_decimals) +
               ", " + signedNumber(a_scale * a_i.m_high, a_decimals) + "]" + (excludesZero(a_i) ? " *" : "") + "</td>";
    };
    std::string out = "<table><tr><th>persona</th><th>pairs</th><th>score: " + edit + " &minus; " + base +
                      " [95% CI]</th><th>moves: edit &minus; base [95% CI]</th><th>ended by no moves: edit "
                      "&minus; base, percentage points [95% CI]</th><th>median<br>edit / base</th>"
                      "<th>p95<br>edit / base</th></tr>";
    for (const PersonaComparison& c : a_comparisons)
        out += "<tr><td>" + escapeHtml(c.m_persona) + "</td><td>" + std::to_string(c.m_pairs) + "</td>" +
               cell(c.m_score, 1, 1.0) + cell(c.m_moves, 1, 1.0) + cell(c.m_noMoves, 1, 100.0) + "<td>" +
               number(c.m_medianEdit, 1) + " / " + number(c.m_medianBase, 1) + "</td><td>" + number(c.m_p95Edit, 1) +
               " / " + number(c.m_p95Base, 1) + "</td></tr>";
    out += "</table><p>Differences are edit (" + edit + ") minus base (" + base +
           "), game by game on the same seeds; * the 95 % interval excludes 0.</p>";
    for (const PersonaComparison& c : a_comparisons)
    {
        out += "<h3>Patterns, " + escapeHtml(c.m_persona) +
               ": fires per game and share of points</h3><table><tr><th>pattern</th><th>shape</th><th>fires per game"
               "<br>edit</th><th>base</th><th>edit &minus; base [95% CI]</th><th>share of points<br>base &rarr; "
               "edit</th></tr>";
        // A dash means the database does not have the pattern, while 0.000 means that it has it
        // and the pattern did not fire. The share cell runs from base to edit, against the
        // edit-then-base order of the other columns, and is highlighted when the pattern fires in
        // only one of the two.
        for (const PatternChange& p : c.m_patterns)
            out += "<tr><td>" + escapeHtml(p.m_label) + "</td><td>" + shapeSvg(p.m_offsets, p.m_lengths, 6) +
                   "</td><td>" + (p.m_inEdit ? number(p.m_firesEdit.m_mean, 3) : "&ndash;") + "</td><td>" +
                   (p.m_inBase ? number(p.m_firesBase.m_mean, 3) : "&ndash;") + "</td>" + cell(p.m_fires, 3, 1.0) +
                   (p.m_firedBase != p.m_firedEdit ? "<td class=\"sig\">" : "<td>") + number(100 * p.m_shareBase, 1) +
                   "% &rarr; " + number(100 * p.m_shareEdit, 1) + "%" +
                   (p.m_firedEdit && !p.m_firedBase   ? " (starts firing)"
                    : p.m_firedBase && !p.m_firedEdit ? " (stops firing)"
                                                      : "") +
                   "</td></tr>";
        out += "</table>";
    }
    return out;
}

}  // namespace

// Hands over the databases in the order of m_ruleSets, because a record names its database by that
// index. The list holds pointers into a_results and copies nothing.
Tally tallyResults(const Results& a_results)
{
    std::vector<const GameDB*> gameDBs;
    for (const RuleSet& ruleSet : a_results.m_ruleSets)
        gameDBs.push_back(&ruleSet.m_gameDB);
    return tallyRecords(a_results.m_records, a_results.m_settings.m_personas.size(), gameDBs);
}

// The outer lists run parallel to m_ruleSets, and each inner label list runs parallel to that
// database's patterns. The formatters index them without checking, so figures may only be used
// with the Results they were computed from.
Figures computeFigures(const Results& a_results, const Tally& a_tally)
{
    Figures figures;
    for (size_t r = 0; r < a_results.m_ruleSets.size(); ++r)
    {
        const RuleSet& ruleSet = a_results.m_ruleSets[r];
        figures.m_summaries.push_back(summarize(a_tally, int(r), a_results.m_settings, ruleSet.m_gameDB));
        std::vector<std::string> labels;
        // There can be fewer names than patterns; a pattern without one is labelled from an empty
        // name and its id.
        for (size_t i = 0; i < ruleSet.m_gameDB.m_patterns.size(); ++i)
            labels.push_back(patternLabel(i < ruleSet.m_names.size() ? ruleSet.m_names[i] : std::string(),
                                          ruleSet.m_gameDB.m_patterns[i].m_id));
        figures.m_labels.push_back(labels);
    }
    // Index 0 is handed over as the edit and index 1 as the base, which fixes the sign of each
    // difference. With one database m_comparisons stays empty, and the formatters take that as the
    // sign to leave the comparison out.
    if (figures.m_summaries.size() == 2)
        figures.m_comparisons = compareRuns(figures.m_summaries[0], figures.m_summaries[1], a_tally,
                                            a_results.m_settings, figures.m_labels);
    return figures;
}

// Looks at each persona on each database and warns when more than half of its swaps matched
// nothing, or more than half of its games were stopped by the move cap. One persona can give both
// warnings.
std::vector<std::string> rulesWarnings(const Results& a_results, const Figures& a_figures)
{
    std::vector<std::string> warnings;
    const Figures& figures = a_figures;
    for (size_t r = 0; r < a_results.m_ruleSets.size(); ++r)
        for (const PersonaSummary& summary : figures.m_summaries[r])
        {
            const std::string who = a_results.m_ruleSets[r].m_path + ", " + summary.m_persona + ": ";
            int64_t swaps = 0;
            for (int64_t moves : summary.m_depths)
                swaps += moves;
            const int64_t unmatched = summary.m_depths.empty() ? 0 : summary.m_depths[0];
            // Doubling the part compares it with half the total in whole numbers. Exactly half
            // does not warn: 50 of 100 passes and 51 of 100 is reported. With no swaps there is
            // neither a warning nor a division by zero.
            if (swaps > 0 && unmatched * 2 > swaps)
                warnings.push_back(who + format("%lld of %lld accepted swaps (%s %%) matched no pattern",
                                                (long long)unmatched, (long long)swaps,
                                                number(100.0 * double(unmatched) / double(swaps), 1).c_str()));
            if (summary.m_games > 0 && summary.m_cap * 2 > summary.m_games)
                warnings.push_back(who + format("%i of %i games ran into the cap of %i moves", summary.m_cap,
                                                summary.m_games, a_results.m_settings.m_maxMoves));
        }
    return warnings;
}

std::string formatSummary(const Results& a_results, const Figures& a_figures)
{
    const PlaytestSettings& s = a_results.m_settings;
    const Figures& figures = a_figures;
    std::string out;
    for (size_t r = 0; r < a_results.m_ruleSets.size(); ++r)
    {
        const RuleSet& ruleSet = a_results.m_ruleSets[r];
        // The blank line is written before the second database only. The settings that follow are
        // added just when they differ from a plain run, so an ordinary header stays short.
        out += format("%s%s (sha256 %s), %s board, %i games per persona, seed %llu, cap %i moves", r ? "\n" : "",
                      ruleSet.m_path.c_str(), shortDigest(ruleSet.m_sha256).c_str(), sizeText(s).c_str(), s.m_games,
                      (unsigned long long)s.m_seed, s.m_maxMoves);
        if (s.m_tileTypes != c_numTileTypes)
            out += format(", %i tile types", s.m_tileTypes);
        if (s.m_untilCi > 0)
            out += ", each persona stopped once its score interval was narrower than " + number(s.m_untilCi, 1) +
                   " (from " + std::to_string(c_minUntilCiGames) + " games)";
        if (s.m_shards > 1)
            out += format(", shard %i/%i", s.m_shard, s.m_shards);
        out += "\n";
        for (const PersonaSummary& summary : figures.m_summaries[r])
            out += summaryText(summary, figures.m_labels[r]);
        double gap;
        // The gap variable has no starting value and is read only when skillGap reports that it
        // could work one out; the other branch must not use it.
        if (skillGap(figures.m_summaries[r], gap))
            out += format("skill gap (greedy-score mean / random mean): %s\n", number(gap, 2).c_str());
        else
            out += "skill gap (greedy-score mean / random mean): n/a (needs both personas)\n";
        std::vector<LadderRung> ladder = skillLadder(figures.m_summaries[r], s.m_budget);
        if (!ladder.empty())
        {
            out += "skill ladder (search by rollouts per move: score mean [95% CI], moves mean)\n";
            for (const LadderRung& rung : ladder)
                out += format("  %7i  %s [%s .. %s]  %s\n", rung.m_budget, number(rung.m_summary->m_score.m_mean, 1).c_str(),
                              number(rung.m_summary->m_score.m_low, 1).c_str(),
                              number(rung.m_summary->m_score.m_high, 1).c_str(),
                              number(rung.m_summary->m_moves.m_mean, 1).c_str());
        }
    }
    // The comparison comes once, after both databases' sections, since it belongs to neither of
    // them alone.
    if (!figures.m_comparisons.empty())
        out += "\ncomparison: " + directionText(a_results) + " (edit " + a_results.m_ruleSets[0].m_path +
               " against base " + a_results.m_ruleSets[1].m_path + ")\n" +
               comparisonText(directionText(a_results), figures.m_comparisons);
    return out;
}

// Gives patterns with the same shape one shared column, across and within databases. If the edit
// has shapes A and B and the base B and C, the columns are A, B, C, and m_columns holds 0, 1 for
// the edit and 1, 2 for the base.
RowLayout rowLayout(const Results& a_results)
{
    RowLayout layout;
    for (const RuleSet& ruleSet : a_results.m_ruleSets)
    {
        layout.m_columns.emplace_back();
        for (const Pattern& pattern : ruleSet.m_gameDB.m_patterns)
        {
            std::string code = shapeCode(pattern.m_offsets, pattern.m_lengths);
            auto found = std::find(layout.m_shapes.begin(), layout.m_shapes.end(), code);
            // For a new shape the search ends at the end of the list, whose distance from the
            // start is the very index the push below will fill. Both uses of the iterator have to
            // come before that push, which can invalidate it.
            layout.m_columns.back().push_back(size_t(found - layout.m_shapes.begin()));
            if (found == layout.m_shapes.end())
                layout.m_shapes.push_back(code);
        }
    }
    return layout;
}

// Names the columns in the order csvRow fills them; a column added here needs its value at the
// same place there. The database column appears only in a comparison, in both functions.
std::string csvHead(const Results& a_results, const RowLayout& a_layout)
{
    std::string out = "persona,game,seed,score,moves,end,steps,max_depth,tiles_removed,depth_0";
    for (int d = 1; d <= c_depthBuckets; ++d)
        out += format(",depth_%i%s", d, d == c_depthBuckets ? "_plus" : "");
    for (const std::string& shape : a_layout.m_shapes)
        out += ",pattern_" + shape;
    return out + (a_results.m_ruleSets.size() > 1 ? ",db\n" : "\n");
}

std::string csvRow(const Results& a_results, const RowLayout& a_layout, const GameRecord& a_record)
{
    const GameRecord& r = a_record;
    std::string out = a_results.m_settings.m_personas[size_t(r.m_persona)] +
                      format(",%i,%u,%lld,%i,%s,%i,%i,%lld", r.m_game, r.m_seed, (long long)r.m_score, r.m_moves,
                             r.m_cap ? "cap" : "no_moves", r.m_steps, r.m_maxDepth, (long long)r.m_tilesRemoved);
    // The record's depths cover only moves that matched, so the rest is depth 0: 20 moves whose
    // buckets add up to 17 leave 3. This matches the depth_0 column that stands before the
    // buckets.
    int matched = 0;
    for (int d = 0; d < c_depthBuckets; ++d)
        matched += r.m_depths[d];
    out += format(",%i", r.m_moves - matched);
    for (int d = 0; d < c_depthBuckets; ++d)
        out += format(",%i", r.m_depths[d]);
    const std::vector<size_t>& columns = a_layout.m_columns[size_t(r.m_ruleSet)];
    // Starts with a zero for each shape in the layout, so a shape this database lacks still fills
    // its column and the row keeps its full width.
    std::vector<int> fired(a_layout.m_shapes.size(), 0);
    // Adds instead of assigning, because two patterns of one database may share a shape and
    // therefore a column: fires of 2 and 3 are written as 5.
    for (size_t i = 0; i < columns.size() && i < r.m_fired.size(); ++i)
        fired[columns[i]] += r.m_fired[i];
    for (int count : fired)
        out += format(",%i", count);
    return out + (a_results.m_ruleSets.size() > 1 ? "," + csvField(a_results.m_ruleSets[size_t(r.m_ruleSet)].m_path) + "\n"
                                                    : std::string("\n"));
}

// Builds the document up to and including the opening of the games list, so the text is not valid
// JSON until the rows and jsonTail follow. Summary and comparison stand before the rows for people
// and other tools; openResults takes only the settings and the databases from it.
std::string jsonHead(const Results& a_results, const Figures& a_figures)
{
    const PlaytestSettings& s = a_results.m_settings;
    const Figures& figures = a_figures;
    std::string out = "{\n  \"playtest\": 1,\n  \"settings\": {";
    out += "\"size\": \"" + sizeText(s) + "\", \"width\": " + std::to_string(s.m_width) +
           ", \"height\": " + std::to_string(s.m_height) + ", \"seed\": " + std::to_string(s.m_seed) +
           ", \"games\": " + std::to_string(s.m_games) + ", \"max_moves\": " + std::to_string(s.m_maxMoves) +
           ", \"budget\": " + std::to_string(s.m_budget) + ", \"tile_types\": " + std::to_string(s.m_tileTypes) +
           (s.m_untilCi > 0 ? ", \"until_ci\": " + number(s.m_untilCi, 6) : std::string()) +
           ", \"shard\": \"" + format("%i/%i", s.m_shard, s.m_shards) + "\", \"personas\": [";
    for (size_t p = 0; p < s.m_personas.size(); ++p)
        out += (p ? ", " : "") + jsonQuote(s.m_personas[p]);
    out += "]},\n  \"databases\": [\n";
    for (size_t r = 0; r < a_results.m_ruleSets.size(); ++r)
    {
        const RuleSet& ruleSet = a_results.m_ruleSets[r];
        out += std::string("    {\"role\": \"") + role(a_results, r) + "\", \"file\": " + jsonQuote(ruleSet.m_path) +
               ", \"sha256\": \"" + ruleSet.m_sha256 + "\", \"patterns\": [";
        const std::vector<Pattern>& patterns = ruleSet.m_gameDB.m_patterns;
        // The offsets and lengths are written as plain numbers because openResults rebuilds the
        // pattern from them. The shape code beside them is not read back.
        for (size_t i = 0; i < patterns.size(); ++i)
            out += format("%s\n      {\"id\": %i, \"name\": ", i ? "," : "", patterns[i].m_id) +
                   jsonQuote(i < ruleSet.m_names.size() ? ruleSet.m_names[i] : std::string()) +
                   format(", \"shape\": \"%s\", \"tiles\": %i, \"score\": %u, \"offsets\": %llu, \"lengths\": %llu}",
                          shapeCode(patterns[i].m_offsets, patterns[i].m_lengths).c_str(), patterns[i].m_tiles,
                          patterns[i].m_score, (unsigned long long)patterns[i].m_offsets,
                          (unsigned long long)patterns[i].m_lengths);
        out += "]}";
        out += r + 1 < a_results.m_ruleSets.size() ? ",\n" : "\n";
    }
    out += "  ],\n  \"summary\": [\n";
    for (size_t r = 0; r < figures.m_summaries.size(); ++r)
    {
        out += std::string("    {\"db\": \"") + role(a_results, r) + "\", \"file\": " +
               jsonQuote(a_results.m_ruleSets[r].m_path) + ", \"skill_gap\": ";
        double gap;
        // Null stands for a gap that could not be computed, so that it cannot be mistaken for a
        // gap of 0. The missing ladder and comparison below are written the same way.
        out += skillGap(figures.m_summaries[r], gap) ? number(gap) : "null";
        std::vector<LadderRung> ladder = skillLadder(figures.m_summaries[r], s.m_budget);
        out += ", \"ladder\": ";
        if (ladder.empty())
            out += "null";
        else
        {
            out += "[";
            for (size_t k = 0; k < ladder.size(); ++k)
                out += std::string(k ? ", " : "") + "{\"persona\": " + jsonQuote(ladder[k].m_summary->m_persona) +
                       ", \"budget\": " + std::to_string(ladder[k].m_budget) +
                       ", \"score\": " + intervalJson(ladder[k].m_summary->m_score) + "}";
            out += "]";
        }
        out += ", \"personas\": {\n";
        for (size_t p = 0; p < figures.m_summaries[r].size(); ++p)
            out += "      " + jsonQuote(figures.m_summaries[r][p].m_persona) + ": " +
                   summaryJson(figures.m_summaries[r][p], figures.m_labels[r], "      ") +
                   (p + 1 < figures.m_summaries[r].size() ? ",\n" : "\n");
        out += "    }}";
        out += r + 1 < figures.m_summaries.size() ? ",\n" : "\n";
    }
    out += "  ],\n  \"comparison\": ";
    if (figures.m_comparisons.empty())
        out += "null";
    else
    {
        out += "{\"edit\": " + jsonQuote(a_results.m_ruleSets[0].m_path) +
               ", \"base\": " + jsonQuote(a_results.m_ruleSets[1].m_path) +
               ", \"difference\": \"edit minus base\", \"personas\": [\n";
        for (size_t c = 0; c < figures.m_comparisons.size(); ++c)
        {
            const PersonaComparison& cmp = figures.m_comparisons[c];
            out += "    {\"persona\": " + jsonQuote(cmp.m_persona) + ", \"pairs\": " + std::to_string(cmp.m_pairs) +
                   ", \"score_difference\": " + intervalJson(cmp.m_score) +
                   ", \"score_excludes_zero\": " + (excludesZero(cmp.m_score) ? "true" : "false") +
                   ", \"moves_difference\": " + intervalJson(cmp.m_moves) +
                   ", \"moves_excludes_zero\": " + (excludesZero(cmp.m_moves) ? "true" : "false") +
                   ", \"no_moves_share_difference\": " + intervalJson(cmp.m_noMoves) +
                   ", \"no_moves_excludes_zero\": " + (excludesZero(cmp.m_noMoves) ? "true" : "false") +
                   ", \"median\": {\"edit\": " + number(cmp.m_medianEdit) + ", \"base\": " + number(cmp.m_medianBase) +
                   "}, \"p95\": {\"edit\": " + number(cmp.m_p95Edit) + ", \"base\": " + number(cmp.m_p95Base) +
                   "}, \"patterns\": [";
            for (size_t i = 0; i < cmp.m_patterns.size(); ++i)
            {
                const PatternChange& p = cmp.m_patterns[i];
                // A pattern that a database does not have gets null for its rate and share there,
                // as opposed to 0 for one that did not fire. The start and stop flags look only at
                // whether it fired, so a pattern missing from the base counts as starting once it
                // fires in the edit.
                out += std::string(i ? ",\n      " : "\n      ") + "{\"pattern\": " + jsonQuote(p.m_label) +
                       ", \"shape\": \"" + shapeCode(p.m_offsets, p.m_lengths) + "\"" +
                       ", \"edit_fires_per_game\": " + (p.m_inEdit ? number(p.m_firesEdit.m_mean, 6) : "null") +
                       ", \"base_fires_per_game\": " + (p.m_inBase ? number(p.m_firesBase.m_mean, 6) : "null") +
                       ", \"fires_difference\": " + intervalJson(p.m_fires) +
                       ", \"fires_excludes_zero\": " + (excludesZero(p.m_fires) ? "true" : "false") +
                       ", \"edit_share\": " + (p.m_inEdit ? number(p.m_shareEdit, 6) : "null") +
                       ", \"base_share\": " + (p.m_inBase ? number(p.m_shareBase, 6) : "null") +
                       ", \"starts_firing\": " + (p.m_firedEdit && !p.m_firedBase ? "true" : "false") +
                       ", \"stops_firing\": " + (p.m_firedBase && !p.m_firedEdit ? "true" : "false") + "}";
            }
            out += "]}";
            out += c + 1 < figures.m_comparisons.size() ? ",\n" : "\n";
        }
        out += "  ]}";
    }
    return out + ",\n  \"games\": [\n";
}

// The comma goes before each row except the first, so rows can be written as they come without
// knowing which is the last. a_first must be true for exactly the first row after jsonHead.
std::string jsonRow(const Results& a_results, const GameRecord& a_record, bool a_first)
{
    return (a_first ? "    " : ",\n    ") + recordJson(a_results, a_record);
}

// The last row ends without a line break, so one is added here; with no rows the head has already
// ended its line.
std::string jsonTail(bool a_rows)
{
    return a_rows ? "\n  ]\n}\n" : "  ]\n}\n";
}

std::string formatHtml(const Results& a_results, const Figures& a_figures)
{
    const PlaytestSettings& s = a_results.m_settings;
    const Figures& figures = a_figures;
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>playtest report</title>\n<style>"
        "body{font-family:sans-serif;margin:24px;color:#222;max-width:1140px}"
        "table{border-collapse:collapse;margin:8px 0 16px}td,th{border:1px solid #ccc;padding:3px 7px;"
        "font-size:13px;text-align:right}td:first-child,th:first-child{text-align:left}th{background:#f0f0f0}"
        ".never{color:#b00}.sig{font-weight:bold;background:#fff4d6}.grid{display:flex;flex-wrap:wrap;gap:12px}"
        ".grid figure{margin:0}.grid figcaption{font-size:13px}.legend span{margin-right:14px;font-size:13px}"
        ".legend i{display:inline-block;width:12px;height:12px;margin-right:4px;vertical-align:middle}"
        "</style></head><body>\n";
    out += "<h1>playtest report</h1>\n";
    out += format("<p>%s board, %i tile types, %i games per persona, seed %llu, cap %i moves, search budget %i.</p>\n",
                  sizeText(s).c_str(), s.m_tileTypes, s.m_games, (unsigned long long)s.m_seed, s.m_maxMoves,
                  s.m_budget);
    // The comparison is put ahead of the databases' own sections, unlike in formatSummary, where
    // it comes last.
    if (!figures.m_comparisons.empty())
        out += "<h2>Comparison: " + escapeHtml(a_results.m_ruleSets[0].m_path) + " &minus; " +
               escapeHtml(a_results.m_ruleSets[1].m_path) + " (edit &minus; base)</h2>\n" +
               comparisonHtml(a_results, figures.m_comparisons) + "\n";
    // Figures and labels are taken at the database's index, so each section shows that database
    // alone, with charts and tables that share the same persona order and colours.
    for (size_t r = 0; r < a_results.m_ruleSets.size(); ++r)
    {
        const RuleSet& ruleSet = a_results.m_ruleSets[r];
        const std::vector<PersonaSummary>& summaries = figures.m_summaries[r];
        out += "<h2>" + escapeHtml(ruleSet.m_path) + (a_results.m_ruleSets.size() > 1 ? std::string(" (") + role(a_results, r) + ")" : std::string()) + " <small>sha256 " + shortDigest(ruleSet.m_sha256) +
               "</small></h2>\n";
        out += summaryTableHtml(summaries);
        double gap;
        // As in formatSummary, the gap is read only in the branch taken when skillGap succeeded.
        out += skillGap(summaries, gap) ? "<p>Skill gap (greedy-score mean / random mean): <b>" + number(gap, 2) +
                                              "</b></p>\n"
                                        : std::string("<p>Skill gap: n/a (needs greedy-score and random)</p>\n");
        std::vector<LadderRung> ladder = skillLadder(summaries, s.m_budget);
        if (!ladder.empty())
        {
            out += "<h3>Skill ladder</h3><table><tr><th>search persona</th><th>rollouts per move</th>"
                   "<th>score mean [95% CI]</th><th>moves mean</th></tr>";
            for (const LadderRung& rung : ladder)
                out += "<tr><td>" + escapeHtml(rung.m_summary->m_persona) + "</td><td>" +
                       std::to_string(rung.m_budget) + "</td><td>" + number(rung.m_summary->m_score.m_mean, 1) + " [" +
                       number(rung.m_summary->m_score.m_low, 1) + ", " + number(rung.m_summary->m_score.m_high, 1) +
                       "]</td><td>" + number(rung.m_summary->m_moves.m_mean, 1) + "</td></tr>";
            out += "</table>\n";
        }
        out += "<h3>Score per game</h3><div class=\"grid\">";
        for (size_t p = 0; p < summaries.size(); ++p)
            out += "<figure>" + histogramSvg(summaries[p].m_scores, colour(p), summaries[p].m_persona + " scores") +
                   "<figcaption>" + escapeHtml(summaries[p].m_persona) + "</figcaption></figure>";
        out += "</div>\n<h3>Moves per game</h3><div class=\"grid\">";
        for (size_t p = 0; p < summaries.size(); ++p)
            out += "<figure>" + histogramSvg(summaries[p].m_moveCounts, colour(p), summaries[p].m_persona + " moves") +
                   "<figcaption>" + escapeHtml(summaries[p].m_persona) + "</figcaption></figure>";
        out += "</div>\n<h3>Cascade depth (share of moves)</h3>" + depthTableHtml(summaries);
        out += "\n<h3>Pattern fires per game</h3>" + legendHtml(summaries) + patternBarsSvg(summaries, figures.m_labels[r]);
        out += "\n<h3>Patterns: fires and share of points</h3>" + patternTableHtml(summaries, figures.m_labels[r]) + "\n";
    }
    return out + "</body></html>\n";
}

// Does the tally and the figures itself, for a caller that has the records in memory. A caller
// that needs several formats saves work by computing the figures once and using the versions that
// take them.
std::string formatSummary(const Results& a_results)
{
    return formatSummary(a_results, computeFigures(a_results, tallyResults(a_results)));
}

// Takes no figures, as the rows hold only what the records say. The layout is worked out once and
// passed to head and rows alike, which is what keeps their columns in agreement.
std::string formatCsv(const Results& a_results)
{
    const RowLayout layout = rowLayout(a_results);
    std::string out = csvHead(a_results, layout);
    for (const GameRecord& record : a_results.m_records)
        out += csvRow(a_results, layout, record);
    return out;
}

// Needs the figures before the first row, because the summary stands in the head. The tail has to
// be told whether any row was written.
std::string formatJson(const Results& a_results)
{
    std::string out = jsonHead(a_results, computeFigures(a_results, tallyResults(a_results)));
    for (size_t i = 0; i < a_results.m_records.size(); ++i)
        out += jsonRow(a_results, a_results.m_records[i], i == 0);
    return out + jsonTail(!a_results.m_records.empty());
}

std::string formatHtml(const Results& a_results)
{
    return formatHtml(a_results, computeFigures(a_results, tallyResults(a_results)));
}

namespace
{

// One row of "games" into a record of a_results, read against its settings and databases.
bool readRow(const JsonValue& row, const Results& a_results, GameRecord& a_record)
{
    const PlaytestSettings& s = a_results.m_settings;
    // Fills a local record and moves it over at the end, so a_record is untouched when the row is
    // refused.
    GameRecord r;
    std::string persona, end;
    std::vector<int64_t> depths, fired, points;
    // The order matters: the database index is checked against the list here, since it is used
    // below to look up the pattern count, and the depths must have exactly c_depthBuckets entries
    // before they are copied by index. The first failure skips the remaining reads.
    bool ok = readField(row, "db", r.m_ruleSet) && r.m_ruleSet >= 0 && r.m_ruleSet < int(a_results.m_ruleSets.size()) &&
              readString(row, "persona", persona) && readField(row, "game", r.m_game) &&
              readField(row, "seed", r.m_seed) && readField(row, "score", r.m_score) &&
              readField(row, "moves", r.m_moves) && readString(row, "end", end) && (end == "cap" || end == "no_moves") &&
              readField(row, "steps", r.m_steps) && readField(row, "max_depth", r.m_maxDepth) &&
              readField(row, "tiles_removed", r.m_tilesRemoved) && readIntArray(row.find("depths"), depths) &&
              depths.size() == size_t(c_depthBuckets) && readIntArray(row.find("fired"), fired) &&
              readIntArray(row.find("points"), points);
    if (!ok)
        return false;
    size_t patterns = a_results.m_ruleSets[size_t(r.m_ruleSet)].m_gameDB.m_patterns.size();
    auto found = std::find(s.m_personas.begin(), s.m_personas.end(), persona);
    // Fired and points belong to the patterns by position, so both must be as long as the pattern
    // list of the row's own database, and the persona must be one of the run's.
    ok = found != s.m_personas.end() && fired.size() == patterns && points.size() == patterns;
    // Depths and fires are stored as int further down, so counts that are negative or above
    // INT_MAX are refused here instead of being cut. Points keep their 64 bits and need no such
    // check.
    for (int64_t count : depths)
        ok = ok && count >= 0 && count <= INT_MAX;
    for (int64_t count : fired)
        ok = ok && count >= 0 && count <= INT_MAX;
    if (!ok)
        return false;
    r.m_persona = int(found - s.m_personas.begin());
    r.m_cap = end == "cap";
    for (int d = 0; d < c_depthBuckets; ++d)
        r.m_depths[d] = int(depths[size_t(d)]);
    r.m_fired.assign(fired.begin(), fired.end());
    r.m_points = points;
    a_record = std::move(r);
    return true;
}

}  // namespace

// Loads all but the games and leaves those to nextRow, so a large result need not be held in
// memory. a_results changes only on success and then has the settings and databases but no
// records; the same a_reader must be passed on to nextRow.
bool openResults(ResultsReader& a_reader, const std::string& a_path, Results& a_results, std::string& a_error)
{
    a_reader.m_path = a_path;
    std::string reason;
    if (!openJsonFile(a_reader.m_json, a_path, "games", reason))
    {
        // Whether the file was opened tells the two errors apart: with a file the content was at
        // fault, without one it could not be read.
        a_error = a_reader.m_json.m_file ? a_path + " is not JSON: " + reason : "cannot read " + a_path + ": " + reason;
        return false;
    }
    const JsonValue& root = a_reader.m_json.m_object;
    Results results;
    PlaytestSettings& s = results.m_settings;
    const JsonValue* settings = root.find("settings");
    const JsonValue* databases = root.find("databases");
    const JsonValue* games = root.find("games");
    std::string shard;
    // The presence and kind of the parts are tested before they are dereferenced, so these
    // conditions must keep their order. One or two databases are accepted, and the shard text must
    // give two numbers, as 2/4 gives shard 2 of 4.
    bool ok = root.m_kind == JsonValue::Object && settings && databases && games &&
              databases->m_kind == JsonValue::Array && games->m_kind == JsonValue::Array &&
              (databases->m_items.size() == 1 || databases->m_items.size() == 2) &&
              readField(*settings, "width", s.m_width) && readField(*settings, "height", s.m_height) &&
              readField(*settings, "seed", s.m_seed) && readField(*settings, "games", s.m_games) &&
              readField(*settings, "max_moves", s.m_maxMoves) && readField(*settings, "budget", s.m_budget) &&
              readField(*settings, "tile_types", s.m_tileTypes) && readOptionalNumber(*settings, "until_ci", s.m_untilCi) &&
              readString(*settings, "shard", shard) &&
              sscanf(shard.c_str(), "%d/%d", &s.m_shard, &s.m_shards) == 2;
    // Looked up only if the checks above passed, since settings may be null otherwise.
    const JsonValue* personas = ok ? settings->find("personas") : nullptr;
    ok = ok && personas && personas->m_kind == JsonValue::Array;
    for (size_t p = 0; ok && p < personas->m_items.size(); ++p)
    {
        ok = personas->m_items[p].m_kind == JsonValue::String;
        if (ok)
            s.m_personas.push_back(personas->m_items[p].m_string);
    }
    // Each loop stops as soon as ok turns false. A half-read database may still be added to the
    // local results, but these are then thrown away as a whole.
    for (size_t r = 0; ok && r < databases->m_items.size(); ++r)
    {
        const JsonValue& db = databases->m_items[r];
        RuleSet ruleSet;
        const JsonValue* patterns = db.find("patterns");
        ok = readString(db, "file", ruleSet.m_path) && readString(db, "sha256", ruleSet.m_sha256) && patterns &&
             patterns->m_kind == JsonValue::Array;
        for (size_t i = 0; ok && i < patterns->m_items.size(); ++i)
        {
            const JsonValue& p = patterns->m_items[i];
            // Zeroed first, because only the fields named below are in the file and the others
            // would hold stray values.
            Pattern pattern{};
            std::string name;
            ok = readField(p, "id", pattern.m_id) && readString(p, "name", name) && readField(p, "tiles", pattern.m_tiles) &&
                 readField(p, "score", pattern.m_score) && readField(p, "offsets", pattern.m_offsets) &&
                 readField(p, "lengths", pattern.m_lengths);
            ruleSet.m_gameDB.m_patterns.push_back(pattern);
            ruleSet.m_names.push_back(name);
        }
        results.m_ruleSets.push_back(ruleSet);
    }
    if (!ok)
    {
        a_error = a_path + " is not a playtest result";
        return false;
    }
    // The databases keep their order from the file, which the db index in the rows relies on.
    a_results = std::move(results);
    return true;
}

// Has three outcomes: true with a_got set gives a record, true without it means that the games are
// at an end and a_record is unchanged, and false means an error described in a_error. a_results
// must be the one openResults filled with this reader, as the rows are checked against its
// personas and databases.
bool nextRow(ResultsReader& a_reader, const Results& a_results, GameRecord& a_record, bool& a_got,
             std::string& a_error)
{
    JsonValue row;
    std::string reason;
    if (!nextJsonItem(a_reader.m_json, row, a_got, reason))
    {
        a_error = a_reader.m_path + " is not JSON: " + reason;
        return false;
    }
    if (!a_got || readRow(row, a_results, a_record))
        return true;
    a_error = a_reader.m_path + " is not a playtest result";
    return false;
}

// Reads the whole file into memory by way of openResults and nextRow. The results are collected in
// a local object, so an error in the last row still leaves a_results as it was.
bool readResults(const std::string& a_path, Results& a_results, std::string& a_error)
{
    ResultsReader reader;
    Results results;
    if (!openResults(reader, a_path, results, a_error))
        return false;
    GameRecord record;
    bool got = true;
    while (got)
    {
        if (!nextRow(reader, results, record, got, a_error))
            return false;
        // The record can be reused after the move, because the next row replaces it as a whole.
        if (got)
            results.m_records.push_back(std::move(record));
    }
    a_results = std::move(results);
    return true;
}

// Tells whether two results come from the same settings and databases, naming the first difference
// found. a_difference must be empty on entry, since the answer is whether it still is at the end.
// The shard's own number is not compared, so shards 1/4 and 2/4 of one run count as the same, and
// neither are the databases' file names.
bool sameRun(const Results& a_a, const Results& a_b, std::string& a_difference)
{
    const PlaytestSettings& a = a_a.m_settings;
    const PlaytestSettings& b = a_b.m_settings;
    if (a.m_width != b.m_width || a.m_height != b.m_height)
        a_difference = "board sizes differ";
    else if (a.m_seed != b.m_seed)
        a_difference = "seeds differ";
    else if (a.m_games != b.m_games)
        a_difference = "game counts differ";
    else if (a.m_personas != b.m_personas)
        a_difference = "personas differ";
    else if (a.m_maxMoves != b.m_maxMoves)
        a_difference = "move caps differ";
    else if (a.m_budget != b.m_budget)
        a_difference = "search budgets differ";
    else if (a.m_tileTypes != b.m_tileTypes)
        a_difference = "tile type counts differ";
    else if (a.m_untilCi != b.m_untilCi)
        a_difference = "--until-ci widths differ";
    else if (a.m_shards != b.m_shards)
        a_difference = "shard counts differ";
    else if (a_a.m_ruleSets.size() != a_b.m_ruleSets.size())
        a_difference = "one compares databases and the other does not";
    else
        for (size_t r = 0; r < a_a.m_ruleSets.size() && a_difference.empty(); ++r)
            if (a_a.m_ruleSets[r].m_sha256 != a_b.m_ruleSets[r].m_sha256)
                a_difference = "databases differ (sha256)";
    // The loop above may index both lists with one counter because the branch before it has ruled
    // out different database counts. It stops at the first digest that differs.
    return a_difference.empty();
}

// Passes the text to replaceFile and turns a failure into a message. The reason is taken from
// errno, so replaceFile has to leave it set when it returns false.
bool writeFileAtomically(const std::string& a_path, const std::string& a_text, std::string& a_error)
{
    if (replaceFile(a_path.c_str(), a_text))
        return true;
    a_error = "cannot write " + a_path + ": " + strerror(errno);
    return false;
}

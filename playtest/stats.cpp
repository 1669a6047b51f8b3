/*
 * Boils the rows of a run down to sums and histograms, and these to means, quantiles, shares and
 * confidence intervals. startTally sizes the tally for the personas and databases and has to come
 * first; tallyGame then adds single games and tallyPair the same game played on both databases.
 * summarize reads one rule set's tallies into a summary per persona, and compareRuns joins two
 * sets of summaries with the paired differences. Rule set 0 is the edit and rule set 1 the base
 * throughout. The sums are kept as integers, so the order in which games are added does not change
 * a result.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "personas.h"

namespace
{

// The normal quantile for a two-sided 95 % interval, used by the Wilson interval and as the limit
// the t quantile nears as the degrees of freedom grow.
const double c_z = 1.959963984540054;

const PersonaSummary* findSummary(const std::vector<PersonaSummary>& a_summaries, const char* a_persona)
{
    for (const PersonaSummary& summary : a_summaries)
        if (summary.m_persona == a_persona)
            return &summary;
    return nullptr;
}

}  // namespace

// Tabled up to 30 degrees of freedom, beyond that the Cornish-Fisher expansion, within
// 0.01 % there.
double tQuantile(int a_df)
{
    static const double s_table[30] = {12.7062, 4.3027, 3.1824, 2.7764, 2.5706, 2.4469, 2.3646, 2.3060, 2.2622, 2.2281,
                                       2.2010,  2.1788, 2.1604, 2.1448, 2.1314, 2.1199, 2.1098, 2.1009, 2.0930, 2.0860,
                                       2.0796,  2.0739, 2.0687, 2.0639, 2.0595, 2.0555, 2.0518, 2.0484, 2.0452, 2.0423};
    // The row for a_df is at a_df - 1; anything below 1 gets the widest value, that of one degree
    // of freedom.
    if (a_df <= 30)
        return s_table[a_df < 1 ? 0 : a_df - 1];
    // The terms shrink with df, df² and df³. For 31 they add about 0.0765, 0.0029 and 0.0001 to
    // 1.9600, giving 2.0395, which follows on from the table's 2.0423 for 30.
    double z = c_z, df = a_df;
    double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
    return z + (z3 + z) / (4 * df) + (5 * z5 + 16 * z3 + 3 * z) / (96 * df * df) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * df * df * df);
}

// a_times lets a histogram bin go in at once: the value 3 counted 4 times adds 4 to the count, 12
// to the sum and 36 to the squares. The casts come first so that the products are formed in 128
// bits.
void addValue(Moments& a_moments, int64_t a_value, int64_t a_times)
{
    a_moments.m_count += a_times;
    a_moments.m_sum += __int128(a_value) * a_times;
    a_moments.m_squares += __int128(a_value) * a_value * a_times;
}

// The sum of squared deviations is n Σv² − (Σv)² over n, exact up to the one division.
Interval meanInterval(const Moments& a_moments)
{
    Interval interval;
    const int64_t n = a_moments.m_count;
    if (n == 0)
        return interval;
    interval.m_mean = double(a_moments.m_sum) / double(n);
    // A single value has no spread to estimate, so its interval is just the value itself; going on
    // would divide by n - 1 = 0.
    interval.m_low = interval.m_high = interval.m_mean;
    if (n < 2)
        return interval;
    // The subtraction is done in integers because two large, nearly equal doubles would lose the
    // digits that matter. For the values 1, 2 and 3 it is (3 * 14 - 36) / 3 = 2.
    const double squares = double(n * a_moments.m_squares - a_moments.m_sum * a_moments.m_sum) / double(n);
    // The standard error is the root of the variance over n. For 1, 2 and 3 that is sqrt(2 / 2 /
    // 3) = 0.577, times 4.3027 for 2 degrees of freedom: 2 ± 2.48. The minimum keeps the cast to
    // int in range.
    double half = tQuantile(int(std::min<int64_t>(n - 1, INT32_MAX))) * std::sqrt(squares / double(n - 1) / double(n));
    interval.m_low = interval.m_mean - half;
    interval.m_high = interval.m_mean + half;
    return interval;
}

// Wilson's score interval for a share of a_k in a_n. Unlike the plain normal interval it keeps a
// width when the share is 0 or 1: 0 of 10 gives about 0 to 0.278. It is not symmetric around the
// share, so m_mean holds the share itself and not the centre. The limits are cut to 0 and 1, which
// rounding could otherwise pass by a hair.
Interval wilsonInterval(int64_t a_k, int64_t a_n)
{
    Interval interval;
    if (a_n <= 0)
        return interval;
    double n = double(a_n), p = double(a_k) / n, z2 = c_z * c_z;
    double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    double half = c_z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    interval.m_mean = p;
    interval.m_low = std::max(0.0, centre - half);
    interval.m_high = std::min(1.0, centre + half);
    return interval;
}

namespace
{

int64_t histogramCount(const Histogram& a_counts)
{
    int64_t n = 0;
    for (const auto& value : a_counts)
        n += value.second;
    return n;
}

Moments histogramMoments(const Histogram& a_counts)
{
    Moments moments;
    for (const auto& value : a_counts)
        addValue(moments, value.first, value.second);
    return moments;
}

// The a_rank-th smallest value counted (from 0).
double valueAtRank(const Histogram& a_counts, int64_t a_rank)
{
    // The histogram is ordered by value, so walking it uses up the rank bin by bin. With 5 counted
    // twice and 8 once, rank 2 passes the two fives and lands on 8. A rank beyond the count gives
    // the largest value.
    for (const auto& value : a_counts)
    {
        if (a_rank < value.second)
            return double(value.first);
        a_rank -= value.second;
    }
    return a_counts.empty() ? 0.0 : double(a_counts.rbegin()->first);
}

// The sum of the a_count largest values counted.
__int128 sumOfLargest(const Histogram& a_counts, int64_t a_count)
{
    __int128 sum = 0;
    for (auto value = a_counts.rbegin(); value != a_counts.rend() && a_count > 0; ++value)
    {
        // The last bin reached may be used in part: the 2 largest of one 20 and three 10s are 20
        // and one 10, in sum 30.
        const int64_t take = std::min(a_count, value->second);
        sum += __int128(value->first) * take;
        a_count -= take;
    }
    return sum;
}

}  // namespace

double quantile(const Histogram& a_counts, double a_q)
{
    const int64_t n = histogramCount(a_counts);
    if (n == 0)
        return 0.0;
    // Interpolates between neighbouring ranks. For 10, 20, 30 and 40 the median is at position
    // 1.5, halfway from 20 to 30, so 25; the 5 % quantile is at 0.15, so 11.5.
    double position = a_q * double(n - 1);
    int64_t below = int64_t(position);
    // The last rank has no neighbour above it. This also covers a histogram of one value.
    if (below + 1 >= n)
        return double(a_counts.rbegin()->first);
    double fraction = position - double(below);
    const double low = valueAtRank(a_counts, below), high = valueAtRank(a_counts, below + 1);
    return low + fraction * (high - low);
}

void startTally(Tally& a_tally, size_t a_personas, const std::vector<const GameDB*>& a_gameDBs)
{
    a_tally = Tally();
    for (const GameDB* gameDB : a_gameDBs)
    {
        PersonaTally empty;
        // One bucket more than a game's record has: bucket 0 is for the moves that matched
        // nothing.
        empty.m_depths.assign(c_depthBuckets + 1, 0);
        empty.m_fired.assign(gameDB->m_patterns.size(), 0);
        empty.m_points.assign(gameDB->m_patterns.size(), 0);
        a_tally.m_personas.push_back(std::vector<PersonaTally>(a_personas, empty));
    }
    // Pairs exist only between two databases. Otherwise m_pairs and m_columns stay empty, which
    // tallyRecords and compareRuns take as nothing to compare.
    if (a_gameDBs.size() != 2)
        return;
    // Patterns are the same pattern when they have the same shape, whatever their ids.
    std::map<std::pair<uint64_t, uint64_t>, int> byShape;
    for (const GameDB* gameDB : a_gameDBs)
    {
        a_tally.m_columns.emplace_back();
        for (const Pattern& pattern : gameDB->m_patterns)
        {
            // emplace keeps an entry that is already there, so a known shape returns its old slot
            // and a new one gets the next free number. If the edit has shapes A and B and the base
            // B and C, the columns are 0, 1 and 1, 2, and there are three slots.
            auto found = byShape.emplace(std::make_pair(pattern.m_offsets, pattern.m_lengths), int(byShape.size()));
            a_tally.m_columns.back().push_back(found.first->second);
        }
    }
    PairTally empty;
    empty.m_firesEdit.resize(byShape.size());
    empty.m_firesBase.resize(byShape.size());
    empty.m_fires.resize(byShape.size());
    a_tally.m_pairs.assign(a_personas, empty);
}

void tallyGame(Tally& a_tally, const GameRecord& a_record)
{
    // The record's rule set and persona are used as indices without a check, so they must lie
    // within what startTally was given.
    PersonaTally& t = a_tally.m_personas[size_t(a_record.m_ruleSet)][size_t(a_record.m_persona)];
    ++t.m_scores[a_record.m_score];
    ++t.m_moves[a_record.m_moves];
    t.m_cap += a_record.m_cap ? 1 : 0;
    t.m_tiles += a_record.m_tilesRemoved;
    int64_t matched = 0;
    for (int d = 0; d < c_depthBuckets; ++d)
    {
        t.m_depths[size_t(d) + 1] += a_record.m_depths[d];
        matched += a_record.m_depths[d];
    }
    // The record's buckets count only moves that matched, so the rest of the moves go to bucket 0:
    // 20 moves with 14 in the buckets leave 6.
    t.m_depths[0] += a_record.m_moves - matched;
    for (size_t i = 0; i < t.m_fired.size() && i < a_record.m_fired.size(); ++i)
    {
        t.m_fired[i] += a_record.m_fired[i];
        t.m_points[i] += a_record.m_points[i];
    }
}

// Adds one game played on both databases, as edit minus base. Taking the difference game by game
// lets the variation the two games share cancel, which narrows the intervals. Both records must be
// of the same persona and game; the persona is taken from the edit's.
void tallyPair(Tally& a_tally, const GameRecord& a_edit, const GameRecord& a_base)
{
    PairTally& t = a_tally.m_pairs[size_t(a_edit.m_persona)];
    addValue(t.m_score, a_edit.m_score - a_base.m_score);
    addValue(t.m_moves, a_edit.m_moves - a_base.m_moves);
    // 1 when only the edit's game ended before the move cap, -1 when only the base's did, 0 when
    // both ended alike. The mean is thus the difference of the two shares.
    addValue(t.m_noMoves, int(!a_edit.m_cap) - int(!a_base.m_cap));
    const size_t shapes = t.m_fires.size();
    // The fires are first summed per shape, because patterns of one database may share a slot. A
    // shape that did not fire, or that one database lacks, goes in as 0, so each slot counts the
    // same number of pairs.
    std::vector<int64_t> edit(shapes, 0), base(shapes, 0);
    for (size_t i = 0; i < a_edit.m_fired.size() && i < a_tally.m_columns[0].size(); ++i)
        edit[size_t(a_tally.m_columns[0][i])] += a_edit.m_fired[i];
    for (size_t i = 0; i < a_base.m_fired.size() && i < a_tally.m_columns[1].size(); ++i)
        base[size_t(a_tally.m_columns[1][i])] += a_base.m_fired[i];
    for (size_t k = 0; k < shapes; ++k)
    {
        addValue(t.m_firesEdit[k], edit[k]);
        addValue(t.m_firesBase[k], base[k]);
        addValue(t.m_fires[k], edit[k] - base[k]);
    }
}

Tally tallyRecords(const std::vector<GameRecord>& a_records, size_t a_personas,
                   const std::vector<const GameDB*>& a_gameDBs)
{
    Tally tally;
    startTally(tally, a_personas, a_gameDBs);
    // Holds pointers into a_records, which is not changed while they are in use.
    std::map<std::pair<int, int>, const GameRecord*> base;
    for (const GameRecord& record : a_records)
    {
        tallyGame(tally, record);
        if (record.m_ruleSet == 1)
            base[{record.m_persona, record.m_game}] = &record;
    }
    // A second pass, because an edit game may come before its base game in the records. An edit
    // game without a base partner is left out of the pairs but stays in its own tally.
    if (!tally.m_pairs.empty())
        for (const GameRecord& record : a_records)
        {
            auto found = record.m_ruleSet == 0 ? base.find({record.m_persona, record.m_game}) : base.end();
            if (found != base.end())
                tallyPair(tally, record, *found->second);
        }
    return tally;
}

std::vector<PersonaSummary> summarize(const Tally& a_tally, int a_ruleSet, const PlaytestSettings& a_settings,
                                      const GameDB& a_gameDB)
{
    std::vector<PersonaSummary> summaries;
    const std::vector<Pattern>& patterns = a_gameDB.m_patterns;
    for (size_t p = 0; p < a_settings.m_personas.size(); ++p)
    {
        const PersonaTally& t = a_tally.m_personas[size_t(a_ruleSet)][p];
        PersonaSummary summary;
        summary.m_persona = a_settings.m_personas[p];
        summary.m_depths = t.m_depths;
        summary.m_patterns.resize(patterns.size());
        int64_t points = 0;
        for (size_t i = 0; i < patterns.size(); ++i)
        {
            summary.m_patterns[i].m_id = patterns[i].m_id;
            summary.m_patterns[i].m_offsets = patterns[i].m_offsets;
            summary.m_patterns[i].m_lengths = patterns[i].m_lengths;
            summary.m_patterns[i].m_score = int(patterns[i].m_score);
            summary.m_patterns[i].m_fired = t.m_fired[i];
            summary.m_patterns[i].m_points = t.m_points[i];
            points += t.m_points[i];
        }
        const int64_t games = histogramCount(t.m_scores);
        const Moments moves = histogramMoments(t.m_moves);
        summary.m_games = int(games);
        summary.m_cap = t.m_cap;
        // A game ends either at the cap or for want of a move, so the games not capped are the
        // rest.
        summary.m_noMoves = int(games) - t.m_cap;
        summary.m_scores = t.m_scores;
        summary.m_moveCounts = t.m_moves;
        summary.m_score = meanInterval(histogramMoments(t.m_scores));
        summary.m_moves = meanInterval(moves);
        summary.m_median = quantile(t.m_scores, 0.5);
        summary.m_p5 = quantile(t.m_scores, 0.05);
        summary.m_p95 = quantile(t.m_scores, 0.95);
        if (games > 0)
        {
            // The best 5 % of the games, rounded up and at least one: 30 games give 1.5, so the
            // best 2 are averaged.
            int64_t best = std::max<int64_t>(1, int64_t(std::ceil(0.05 * double(games))));
            summary.m_best5 = double(sumOfLargest(t.m_scores, best)) / double(best);
        }
        summary.m_noMovesShare = wilsonInterval(summary.m_noMoves, summary.m_games);
        // The sum of the move histogram is the total number of moves, so this is a mean over moves
        // and not over games.
        summary.m_tilesPerMove = moves.m_sum > 0 ? double(t.m_tiles) / double(moves.m_sum) : 0.0;
        // The shares need the total over all patterns, so they wait until the loop above is done.
        // Without any points they are 0 instead of a division by zero.
        for (PatternStat& stat : summary.m_patterns)
            stat.m_share = points > 0 ? double(stat.m_points) / double(points) : 0.0;
        summaries.push_back(summary);
    }
    return summaries;
}

// The ratio of the greedy persona's mean score to the random one's. When either is missing, greedy
// has no games or the random mean is 0, it returns false and leaves a_gap as it was.
bool skillGap(const std::vector<PersonaSummary>& a_summaries, double& a_gap)
{
    const PersonaSummary* greedy = findSummary(a_summaries, "greedy-score");
    const PersonaSummary* random = findSummary(a_summaries, "random");
    if (!greedy || !random || greedy->m_games == 0 || random->m_score.m_mean == 0.0)
        return false;
    a_gap = greedy->m_score.m_mean / random->m_score.m_mean;
    return true;
}

// The rungs point into a_summaries, so that vector must outlive the result and not be resized
// meanwhile.
std::vector<LadderRung> skillLadder(const std::vector<PersonaSummary>& a_summaries, int a_budget)
{
    std::vector<LadderRung> rungs;
    for (const PersonaSummary& summary : a_summaries)
    {
        PersonaKind kind = PersonaKind::Random;
        // a_budget goes in before the call, and the rung takes whatever budget parsePersona leaves
        // there.
        int budget = a_budget;
        if (parsePersona(summary.m_persona, kind, budget) && kind == PersonaKind::Search)
            rungs.push_back({&summary, budget});
    }
    // A single search persona has nothing to be compared with, so there is no ladder.
    if (rungs.size() < 2)
        return {};
    std::stable_sort(rungs.begin(), rungs.end(),
                     [](const LadderRung& a, const LadderRung& b) { return a.m_budget < b.m_budget; });
    return rungs;
}

// A limit of exactly 0 does not exclude zero.
bool excludesZero(const Interval& a_interval)
{
    return a_interval.m_low > 0.0 || a_interval.m_high < 0.0;
}

std::vector<PersonaComparison> compareRuns(const std::vector<PersonaSummary>& a_edit,
                                           const std::vector<PersonaSummary>& a_base, const Tally& a_tally,
                                           const PlaytestSettings& a_settings,
                                           const std::vector<std::vector<std::string>>& a_labels)
{
    std::vector<PersonaComparison> comparisons;
    // Stops at the shortest of the four, so a tally without pairs gives no comparisons.
    for (size_t p = 0; p < a_settings.m_personas.size() && p < a_edit.size() && p < a_base.size() &&
                       p < a_tally.m_pairs.size();
         ++p)
    {
        const PairTally& pairs = a_tally.m_pairs[p];
        PersonaComparison comparison;
        comparison.m_persona = a_settings.m_personas[p];
        comparison.m_medianEdit = a_edit[p].m_median;
        comparison.m_medianBase = a_base[p].m_median;
        comparison.m_p95Edit = a_edit[p].m_p95;
        comparison.m_p95Base = a_base[p].m_p95;
        comparison.m_patterns.resize(pairs.m_fires.size());
        // The edit has to go first: the base's turn reads m_inEdit and m_label to choose the
        // label. Both write to the slot of the shape, so a pattern whose id or name changed still
        // meets its counterpart.
        for (int r = 0; r < 2; ++r)
        {
            const std::vector<PatternStat>& stats = (r == 0 ? a_edit : a_base)[p].m_patterns;
            for (size_t i = 0; i < stats.size() && i < a_tally.m_columns[size_t(r)].size(); ++i)
            {
                PatternChange& change = comparison.m_patterns[size_t(a_tally.m_columns[size_t(r)][i])];
                change.m_offsets = stats[i].m_offsets;
                change.m_lengths = stats[i].m_lengths;
                std::string label = r < int(a_labels.size()) && i < a_labels[size_t(r)].size()
                                        ? a_labels[size_t(r)][i]
                                        : "#" + std::to_string(stats[i].m_id);
                if (r == 0)
                {
                    change.m_inEdit = true;
                    change.m_shareEdit = stats[i].m_share;
                    change.m_firedEdit = stats[i].m_fired > 0;
                    change.m_label = label;
                }
                else
                {
                    change.m_inBase = true;
                    change.m_shareBase = stats[i].m_share;
                    change.m_firedBase = stats[i].m_fired > 0;
                    // A shape only the base has is marked as removed. One that both have under
                    // different labels shows both: "A #3" and "A #5" become "A #3 (base: A #5)".
                    if (!change.m_inEdit)
                        change.m_label = label + " (removed)";
                    else if (change.m_label != label)
                        change.m_label += " (base: " + label + ")";
                }
            }
        }
        // Known only once the base has been through: what it did not mark is new in the edit.
        for (PatternChange& change : comparison.m_patterns)
            if (!change.m_inBase)
                change.m_label += " (added)";
        comparison.m_pairs = int(pairs.m_score.m_count);
        comparison.m_score = meanInterval(pairs.m_score);
        comparison.m_moves = meanInterval(pairs.m_moves);
        comparison.m_noMoves = meanInterval(pairs.m_noMoves);
        // Slot k is the same shape in the comparison and in the pair tallies, as both are numbered
        // by m_columns.
        for (size_t k = 0; k < comparison.m_patterns.size(); ++k)
        {
            comparison.m_patterns[k].m_firesEdit = meanInterval(pairs.m_firesEdit[k]);
            comparison.m_patterns[k].m_firesBase = meanInterval(pairs.m_firesBase[k]);
            comparison.m_patterns[k].m_fires = meanInterval(pairs.m_fires[k]);
        }
        comparisons.push_back(comparison);
    }
    return comparisons;
}

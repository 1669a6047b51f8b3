#include "stats.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "personas.h"

namespace
{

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
    if (a_df <= 30)
        return s_table[a_df < 1 ? 0 : a_df - 1];
    double z = c_z, df = a_df;
    double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
    return z + (z3 + z) / (4 * df) + (5 * z5 + 16 * z3 + 3 * z) / (96 * df * df) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * df * df * df);
}

Interval meanInterval(const std::vector<double>& a_values)
{
    Interval interval;
    size_t n = a_values.size();
    if (n == 0)
        return interval;
    double sum = 0.0;
    for (double v : a_values)
        sum += v;
    interval.m_mean = sum / n;
    interval.m_low = interval.m_high = interval.m_mean;
    if (n < 2)
        return interval;
    double squares = 0.0;
    for (double v : a_values)
        squares += (v - interval.m_mean) * (v - interval.m_mean);
    double half = tQuantile(int(n) - 1) * std::sqrt(squares / (n - 1) / n);
    interval.m_low = interval.m_mean - half;
    interval.m_high = interval.m_mean + half;
    return interval;
}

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

double quantile(const std::vector<double>& a_sorted, double a_q)
{
    if (a_sorted.empty())
        return 0.0;
    double position = a_q * double(a_sorted.size() - 1);
    size_t below = size_t(position);
    if (below + 1 >= a_sorted.size())
        return a_sorted.back();
    double fraction = position - double(below);
    return a_sorted[below] + fraction * (a_sorted[below + 1] - a_sorted[below]);
}

std::vector<PersonaSummary> summarize(const std::vector<GameRecord>& a_records, int a_ruleSet,
                                      const PlaytestSettings& a_settings, const GameDB& a_gameDB)
{
    std::vector<PersonaSummary> summaries;
    const std::vector<Pattern>& patterns = a_gameDB.m_patterns;
    for (size_t p = 0; p < a_settings.m_personas.size(); ++p)
    {
        PersonaSummary summary;
        summary.m_persona = a_settings.m_personas[p];
        summary.m_depths.assign(c_depthBuckets + 1, 0);
        summary.m_patterns.resize(patterns.size());
        for (size_t i = 0; i < patterns.size(); ++i)
        {
            summary.m_patterns[i].m_id = patterns[i].m_id;
            summary.m_patterns[i].m_offsets = patterns[i].m_offsets;
            summary.m_patterns[i].m_lengths = patterns[i].m_lengths;
            summary.m_patterns[i].m_score = int(patterns[i].m_score);
        }
        std::vector<double> scores, moves;
        int64_t totalMoves = 0, tiles = 0, points = 0;
        for (const GameRecord& record : a_records)
        {
            if (record.m_ruleSet != a_ruleSet || record.m_persona != int(p))
                continue;
            scores.push_back(double(record.m_score));
            moves.push_back(double(record.m_moves));
            totalMoves += record.m_moves;
            tiles += record.m_tilesRemoved;
            (record.m_cap ? summary.m_cap : summary.m_noMoves) += 1;
            int64_t matched = 0;
            for (int d = 0; d < c_depthBuckets; ++d)
            {
                summary.m_depths[size_t(d) + 1] += record.m_depths[d];
                matched += record.m_depths[d];
            }
            summary.m_depths[0] += record.m_moves - matched;
            for (size_t i = 0; i < patterns.size() && i < record.m_fired.size(); ++i)
            {
                summary.m_patterns[i].m_fired += record.m_fired[i];
                summary.m_patterns[i].m_points += record.m_points[i];
                points += record.m_points[i];
            }
        }
        summary.m_games = int(scores.size());
        summary.m_score = meanInterval(scores);
        summary.m_moves = meanInterval(moves);
        std::sort(scores.begin(), scores.end());
        summary.m_median = quantile(scores, 0.5);
        summary.m_p5 = quantile(scores, 0.05);
        summary.m_p95 = quantile(scores, 0.95);
        if (!scores.empty())
        {
            size_t best = std::max<size_t>(1, size_t(std::ceil(0.05 * double(scores.size()))));
            double sum = 0.0;
            for (size_t i = scores.size() - best; i < scores.size(); ++i)
                sum += scores[i];
            summary.m_best5 = sum / double(best);
        }
        summary.m_noMovesShare = wilsonInterval(summary.m_noMoves, summary.m_games);
        summary.m_tilesPerMove = totalMoves > 0 ? double(tiles) / double(totalMoves) : 0.0;
        for (PatternStat& stat : summary.m_patterns)
            stat.m_share = points > 0 ? double(stat.m_points) / double(points) : 0.0;
        summaries.push_back(summary);
    }
    return summaries;
}

bool skillGap(const std::vector<PersonaSummary>& a_summaries, double& a_gap)
{
    const PersonaSummary* greedy = findSummary(a_summaries, "greedy-score");
    const PersonaSummary* random = findSummary(a_summaries, "random");
    if (!greedy || !random || greedy->m_games == 0 || random->m_score.m_mean == 0.0)
        return false;
    a_gap = greedy->m_score.m_mean / random->m_score.m_mean;
    return true;
}

std::vector<LadderRung> skillLadder(const std::vector<PersonaSummary>& a_summaries, int a_budget)
{
    std::vector<LadderRung> rungs;
    for (const PersonaSummary& summary : a_summaries)
    {
        PersonaKind kind = PersonaKind::Random;
        int budget = a_budget;
        if (parsePersona(summary.m_persona, kind, budget) && kind == PersonaKind::Search)
            rungs.push_back({&summary, budget});
    }
    if (rungs.size() < 2)
        return {};
    std::stable_sort(rungs.begin(), rungs.end(),
                     [](const LadderRung& a, const LadderRung& b) { return a.m_budget < b.m_budget; });
    return rungs;
}

bool excludesZero(const Interval& a_interval)
{
    return a_interval.m_low > 0.0 || a_interval.m_high < 0.0;
}

std::vector<PersonaComparison> compareRuns(const std::vector<PersonaSummary>& a_edit,
                                           const std::vector<PersonaSummary>& a_base,
                                           const std::vector<GameRecord>& a_records, const PlaytestSettings& a_settings,
                                           const std::vector<std::vector<std::string>>& a_labels)
{
    std::vector<PersonaComparison> comparisons;
    for (size_t p = 0; p < a_settings.m_personas.size() && p < a_edit.size() && p < a_base.size(); ++p)
    {
        PersonaComparison comparison;
        comparison.m_persona = a_settings.m_personas[p];
        comparison.m_medianEdit = a_edit[p].m_median;
        comparison.m_medianBase = a_base[p].m_median;
        comparison.m_p95Edit = a_edit[p].m_p95;
        comparison.m_p95Base = a_base[p].m_p95;

        // Patterns are the same pattern when they have the same shape, whatever their ids.
        std::map<std::pair<uint64_t, uint64_t>, size_t> byShape;
        std::vector<std::vector<int>> column(2);  // per rule set and pattern, its change
        for (int r = 0; r < 2; ++r)
        {
            const std::vector<PatternStat>& stats = (r == 0 ? a_edit : a_base)[p].m_patterns;
            for (size_t i = 0; i < stats.size(); ++i)
            {
                std::pair<uint64_t, uint64_t> key(stats[i].m_offsets, stats[i].m_lengths);
                auto found = byShape.find(key);
                if (found == byShape.end())
                {
                    found = byShape.emplace(key, comparison.m_patterns.size()).first;
                    comparison.m_patterns.emplace_back();
                    comparison.m_patterns.back().m_offsets = key.first;
                    comparison.m_patterns.back().m_lengths = key.second;
                }
                PatternChange& change = comparison.m_patterns[found->second];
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
                    if (!change.m_inEdit)
                        change.m_label = label + " (removed)";
                    else if (change.m_label != label)
                        change.m_label += " (base: " + label + ")";
                }
                column[size_t(r)].push_back(int(found->second));
            }
        }
        for (PatternChange& change : comparison.m_patterns)
            if (!change.m_inBase)
                change.m_label += " (added)";

        std::map<int, const GameRecord*> base;
        for (const GameRecord& record : a_records)
            if (record.m_ruleSet == 1 && record.m_persona == int(p))
                base[record.m_game] = &record;
        std::vector<double> scoreDiffs, moveDiffs, endDiffs;
        size_t shapes = comparison.m_patterns.size();
        std::vector<std::vector<double>> firesEdit(shapes), firesBase(shapes), fireDiffs(shapes);
        std::vector<double> edit(shapes), other(shapes);
        for (const GameRecord& record : a_records)
        {
            if (record.m_ruleSet != 0 || record.m_persona != int(p))
                continue;
            auto found = base.find(record.m_game);
            if (found == base.end())
                continue;
            const GameRecord& b = *found->second;
            scoreDiffs.push_back(double(record.m_score - b.m_score));
            moveDiffs.push_back(double(record.m_moves - b.m_moves));
            endDiffs.push_back(double(int(!record.m_cap) - int(!b.m_cap)));
            std::fill(edit.begin(), edit.end(), 0.0);
            std::fill(other.begin(), other.end(), 0.0);
            for (size_t i = 0; i < record.m_fired.size() && i < column[0].size(); ++i)
                edit[size_t(column[0][i])] += record.m_fired[i];
            for (size_t i = 0; i < b.m_fired.size() && i < column[1].size(); ++i)
                other[size_t(column[1][i])] += b.m_fired[i];
            for (size_t k = 0; k < shapes; ++k)
            {
                firesEdit[k].push_back(edit[k]);
                firesBase[k].push_back(other[k]);
                fireDiffs[k].push_back(edit[k] - other[k]);
            }
        }
        comparison.m_pairs = int(scoreDiffs.size());
        comparison.m_score = meanInterval(scoreDiffs);
        comparison.m_moves = meanInterval(moveDiffs);
        comparison.m_noMoves = meanInterval(endDiffs);
        for (size_t k = 0; k < shapes; ++k)
        {
            comparison.m_patterns[k].m_firesEdit = meanInterval(firesEdit[k]);
            comparison.m_patterns[k].m_firesBase = meanInterval(firesBase[k]);
            comparison.m_patterns[k].m_fires = meanInterval(fireDiffs[k]);
        }
        comparisons.push_back(comparison);
    }
    return comparisons;
}

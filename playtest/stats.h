// The statistics of a run: per persona the score and moves with 95 % intervals, the score
// quantiles, how games ended (Wilson interval), cascade depths, tiles removed per move and
// every pattern's firing; the skill gap; and the paired comparison of two rule databases
// played on the same seeds. Computed from the rows alone, so a merge of shards gives the
// same figures as one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playtest.h"

struct Interval
{
    double m_mean = 0.0;
    double m_low = 0.0;
    double m_high = 0.0;
};

struct PatternStat
{
    int m_id = 0;
    uint64_t m_offsets = 0;
    uint64_t m_lengths = 0;
    int m_score = 0;
    int64_t m_fired = 0;
    int64_t m_points = 0;
    double m_share = 0.0;  // of all points the persona scored
};

struct PersonaSummary
{
    std::string m_persona;
    int m_games = 0;
    Interval m_score;
    double m_median = 0.0;
    double m_p5 = 0.0;
    double m_p95 = 0.0;
    double m_best5 = 0.0;  // mean of the best 5 % of games
    Interval m_moves;
    int m_noMoves = 0;
    int m_cap = 0;
    Interval m_noMovesShare;  // share of games ended by no moves, Wilson interval
    std::vector<int64_t> m_depths;  // moves by cascade depth 1 ... c_depthBuckets
    double m_tilesPerMove = 0.0;
    std::vector<PatternStat> m_patterns;
};

// A mean with its two-sided 95 % interval (Student's t).
Interval meanInterval(const std::vector<double>& a_values);
// A share k of n with its 95 % Wilson interval.
Interval wilsonInterval(int64_t a_k, int64_t a_n);
// The linearly interpolated quantile q of sorted values.
double quantile(const std::vector<double>& a_sorted, double a_q);

// One summary per persona of the settings, of the rows played on rule set a_ruleSet.
std::vector<PersonaSummary> summarize(const std::vector<GameRecord>& a_records, int a_ruleSet,
                                      const Settings& a_settings, const GameDB& a_gameDB);
// greedy-score mean / random mean; false when either is missing or the random mean is 0.
bool skillGap(const std::vector<PersonaSummary>& a_summaries, double& a_gap);

struct PatternChange
{
    std::string m_label;  // the pattern's id in each database that has it
    bool m_inBase = false;
    bool m_inOther = false;
    double m_shareBase = 0.0;
    double m_shareOther = 0.0;
    bool m_firedBase = false;
    bool m_firedOther = false;
};

struct PersonaComparison
{
    std::string m_persona;
    int m_pairs = 0;
    Interval m_score;  // other minus base, per game on the same seed
    Interval m_moves;
    std::vector<PatternChange> m_patterns;  // matched by shape
};

std::vector<PersonaComparison> compareRuns(const std::vector<PersonaSummary>& a_base,
                                           const std::vector<PersonaSummary>& a_other,
                                           const std::vector<GameRecord>& a_records, const Settings& a_settings);
// Whether an interval leaves 0 outside.
bool excludesZero(const Interval& a_interval);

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
    // Moves by cascade depth 0 ... c_depthBuckets; depth 0 is a move that matched no pattern.
    std::vector<int64_t> m_depths;
    double m_tilesPerMove = 0.0;
    std::vector<PatternStat> m_patterns;
};

// A mean with its two-sided 95 % interval (Student's t).
Interval meanInterval(const std::vector<double>& a_values);
// The 97.5 % quantile of Student's t with a_df degrees of freedom (the interval's factor).
double tQuantile(int a_df);
// A share k of n with its 95 % Wilson interval.
Interval wilsonInterval(int64_t a_k, int64_t a_n);
// The linearly interpolated quantile q of sorted values.
double quantile(const std::vector<double>& a_sorted, double a_q);

// One summary per persona of the settings, of the rows played on rule set a_ruleSet.
std::vector<PersonaSummary> summarize(const std::vector<GameRecord>& a_records, int a_ruleSet,
                                      const PlaytestSettings& a_settings, const GameDB& a_gameDB);
// greedy-score mean / random mean; false when either is missing or the random mean is 0.
bool skillGap(const std::vector<PersonaSummary>& a_summaries, double& a_gap);

// One rung of the skill ladder: a search persona and its rollouts per move.
struct LadderRung
{
    const PersonaSummary* m_summary = nullptr;
    int m_budget = 0;
};
// The search personas of a run by budget (ties in run order), when there are two or more.
std::vector<LadderRung> skillLadder(const std::vector<PersonaSummary>& a_summaries, int a_budget);

// One shape in a comparison of an edited database with its base, paired game by game.
struct PatternChange
{
    std::string m_label;  // the pattern's name and its id in each database that has it
    uint64_t m_offsets = 0;
    uint64_t m_lengths = 0;
    bool m_inEdit = false;
    bool m_inBase = false;
    double m_shareEdit = 0.0;
    double m_shareBase = 0.0;
    bool m_firedEdit = false;
    bool m_firedBase = false;
    Interval m_firesEdit;  // fires per game
    Interval m_firesBase;
    Interval m_fires;  // edit minus base, per game on the same seed
};

// The edited database (--db, rule set 0) against its base (--against, rule set 1): every
// difference is edit minus base, game by game on the same seeds.
struct PersonaComparison
{
    std::string m_persona;
    int m_pairs = 0;
    Interval m_score;
    Interval m_moves;
    Interval m_noMoves;  // share of games ended by no moves, as a paired difference
    double m_medianEdit = 0.0, m_medianBase = 0.0;
    double m_p95Edit = 0.0, m_p95Base = 0.0;
    std::vector<PatternChange> m_patterns;  // matched by shape, the edit's order first
};

// a_labels: per rule set, one label per pattern (patternLabel).
std::vector<PersonaComparison> compareRuns(const std::vector<PersonaSummary>& a_edit,
                                           const std::vector<PersonaSummary>& a_base,
                                           const std::vector<GameRecord>& a_records, const PlaytestSettings& a_settings,
                                           const std::vector<std::vector<std::string>>& a_labels);
// Whether an interval leaves 0 outside.
bool excludesZero(const Interval& a_interval);

// The statistics of a run: per persona the score and moves with 95 % intervals, the score
// quantiles, how games ended (Wilson interval), cascade depths, tiles removed per move and
// every pattern's firing; the skill gap; and the paired comparison of two rule databases
// played on the same seeds. Computed from a tally of the rows, filled one row at a time
// with exact integer sums and value histograms, so a merge of shards gives the same figures
// as one run and holds no more than the tally: its size grows with the personas, patterns
// and distinct scores and move counts, not with the games.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "playtest.h"

struct Interval
{
    double m_mean = 0.0;
    double m_low = 0.0;
    double m_high = 0.0;
};

// Exact sums of whole numbers (within 2^31 each, below 2^31 of them): their mean and its
// interval follow from these alone, whatever order the numbers came in.
struct Moments
{
    int64_t m_count = 0;
    __int128 m_sum = 0;
    __int128 m_squares = 0;
};
void addValue(Moments& a_moments, int64_t a_value, int64_t a_times = 1);

// How many games had each value.
typedef std::map<int64_t, int64_t> Histogram;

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
    Histogram m_scores;
    Histogram m_moveCounts;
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
Interval meanInterval(const Moments& a_moments);
// The 97.5 % quantile of Student's t with a_df degrees of freedom (the interval's factor).
double tQuantile(int a_df);
// A share k of n with its 95 % Wilson interval.
Interval wilsonInterval(int64_t a_k, int64_t a_n);
// The linearly interpolated quantile q of the values counted.
double quantile(const Histogram& a_counts, double a_q);

// What the figures of one persona on one database need of its rows.
struct PersonaTally
{
    Histogram m_scores;
    Histogram m_moves;
    int m_cap = 0;
    int64_t m_tiles = 0;
    std::vector<int64_t> m_depths;  // 0 ... c_depthBuckets, as PersonaSummary's
    std::vector<int64_t> m_fired;   // per pattern
    std::vector<int64_t> m_points;
};

// What a comparison needs of one persona's pairs of games, the edit's and the base's on one
// seed: the differences, and per shape the fires of each.
struct PairTally
{
    Moments m_score;
    Moments m_moves;
    Moments m_noMoves;
    std::vector<Moments> m_firesEdit;
    std::vector<Moments> m_firesBase;
    std::vector<Moments> m_fires;
};

struct Tally
{
    std::vector<std::vector<PersonaTally>> m_personas;  // per rule set and persona
    // Per rule set and pattern, its shape's place among the shapes of both (the edit's
    // first); empty without a comparison.
    std::vector<std::vector<int>> m_columns;
    std::vector<PairTally> m_pairs;  // per persona, in a comparison
};

// An empty tally for rows of a_personas personas on these databases (two: a comparison).
void startTally(Tally& a_tally, size_t a_personas, const std::vector<const GameDB*>& a_gameDBs);
// Adds one row; its counts must fit the tally's databases and personas (shardcheck.h).
void tallyGame(Tally& a_tally, const GameRecord& a_record);
// Adds the pair of the edit's and the base's game on one seed.
void tallyPair(Tally& a_tally, const GameRecord& a_edit, const GameRecord& a_base);
// The tally of rows held in memory, each edit row paired with the base row of its game.
Tally tallyRecords(const std::vector<GameRecord>& a_records, size_t a_personas,
                   const std::vector<const GameDB*>& a_gameDBs);

// One summary per persona of the settings, of the rows played on rule set a_ruleSet.
std::vector<PersonaSummary> summarize(const Tally& a_tally, int a_ruleSet, const PlaytestSettings& a_settings,
                                      const GameDB& a_gameDB);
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
                                           const Tally& a_tally, const PlaytestSettings& a_settings,
                                           const std::vector<std::vector<std::string>>& a_labels);
// Whether an interval leaves 0 outside.
bool excludesZero(const Interval& a_interval);

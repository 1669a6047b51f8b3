/*
 * Plays a run in growing batches and decides between them whether to go on. playRun times a short
 * first batch, may print an estimate from it, then doubles the game count until the total, the
 * interval target or the time limit ends the loop. New rows are sorted back in among the old,
 * because untilCiCounts reads a persona's scores in game order to find the first count whose
 * interval is narrow enough. The same function runs once more at the end to cut surplus rows.
 */
#include "stopping.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "runner.h"
#include "stats.h"

namespace
{

double seconds(std::chrono::steady_clock::time_point a_since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a_since).count();
}

std::string durationText(double a_seconds)
{
    char buffer[64];
    // Rounding comes before the choice of unit, so 59.6 gives 1 min 0 s, not 60 s; 3725 gives 1 h
    // 2 min.
    long whole = long(std::lround(a_seconds));
    if (whole < 60)
        snprintf(buffer, sizeof buffer, "%ld s", std::max(1L, whole));
    else if (whole < 3600)
        snprintf(buffer, sizeof buffer, "%ld min %ld s", whole / 60, whole % 60);
    else
        snprintf(buffer, sizeof buffer, "%ld h %ld min", whole / 3600, whole / 60 % 60);
    return buffer;
}

// Rows in the runner's order: rule set, persona, game.
void sortRecords(std::vector<GameRecord>& a_records)
{
    // The game is not compared: the sort is stable and later batches are appended behind earlier
    // ones, so their games stay behind too.
    std::stable_sort(a_records.begin(), a_records.end(), [](const GameRecord& a, const GameRecord& b) {
        return a.m_ruleSet != b.m_ruleSet ? a.m_ruleSet < b.m_ruleSet : a.m_persona < b.m_persona;
    });
}

}  // namespace

std::vector<int> untilCiCounts(const std::vector<GameRecord>& a_records, const PlaytestSettings& a_settings,
                               size_t a_ruleSets)
{
    std::vector<int> counts;
    for (size_t p = 0; p < a_settings.m_personas.size(); ++p)
    {
        std::vector<std::vector<double>> scores(a_ruleSets);
        for (const GameRecord& record : a_records)
            if (record.m_persona == int(p))
                scores[size_t(record.m_ruleSet)].push_back(double(record.m_score));
        // The shortest list sets the limit, so that every rule set has a score for each game
        // counted.
        size_t played = scores.empty() ? 0 : scores[0].size();
        for (const std::vector<double>& list : scores)
            played = std::min(played, list.size());
        int count = int(played);
        // The intervals are worked out incrementally from the sums of the first n scores
        // (scores are whole numbers, so the sums are exact).
        std::vector<double> sum(a_ruleSets, 0.0), squares(a_ruleSets, 0.0);
        for (size_t n = 1; n <= played; ++n)
        {
            bool narrow = int(n) >= c_minUntilCiGames;
            for (size_t r = 0; r < a_ruleSets; ++r)
            {
                sum[r] += scores[r][n - 1];
                squares[r] += scores[r][n - 1] * scores[r][n - 1];
            }
            // This loop may stop at the first wide interval; the sums were advanced for every rule
            // set in the loop before it, so none falls behind.
            for (size_t r = 0; r < a_ruleSets && narrow; ++r)
            {
                double count = double(n);
                // Scores 10, 20 and 30 have sum 60 and squares 1400, so the variance is (1400 -
                // 3600 / 3) / 2 = 100. The max keeps a rounding error below 0 away from the square
                // root.
                double variance = std::max(0.0, (squares[r] - sum[r] * sum[r] / count) / (count - 1));
                narrow = 2 * tQuantile(int(n) - 1) * std::sqrt(variance / count) < a_settings.m_untilCi;
            }
            if (narrow)
            {
                count = int(n);
                break;
            }
        }
        counts.push_back(count);
    }
    return counts;
}

bool playRun(const std::vector<RuleSet>& a_ruleSets, PlaytestSettings& a_settings, int a_jobs, const RunPlan& a_plan,
             std::vector<GameRecord>& a_records, std::string& a_note, std::string& a_error)
{
    const bool batched = a_plan.m_timeLimit > 0 || a_settings.m_untilCi > 0;
    const auto start = std::chrono::steady_clock::now();
    const int total = a_settings.m_games;
    // The calibration: a few games for each worker.
    int done = std::min(total, std::max(8, 2 * a_jobs));
    if (!a_plan.m_showEstimate && !batched)
        done = total;
    PlaytestSettings batch = a_settings;
    batch.m_games = done;
    a_records.clear();
    if (!runGames(a_ruleSets, batch, a_jobs, a_records, a_error))
        return false;
    double perGame = seconds(start) / done;
    if (a_plan.m_showEstimate && done < total)
        fprintf(stderr, "playtest: about %s for %i games per persona (from the first %i)\n",
                durationText(perGame * total).c_str(), total, done);
    while (done < total)
    {
        if (a_settings.m_untilCi > 0)
        {
            std::vector<int> counts = untilCiCounts(a_records, a_settings, a_ruleSets.size());
            // A count equal to done means still too wide, or narrow only at the last game; either
            // way another batch is played.
            bool all = true;
            for (int count : counts)
                all = all && count < done;
            if (all)
                break;
        }
        // Batches grow with the run, so that few workers are started however long it is.
        int next = std::min(total, done * 2);
        if (a_plan.m_timeLimit > 0 && seconds(start) + perGame * (next - done) > a_plan.m_timeLimit)
        {
            // With 100 games done in 50 s and a limit of 80 s, doubling would end at 100 s, so the
            // batch shrinks to the 30 s left: 60 more games, up to 160.
            next = done + int((a_plan.m_timeLimit - seconds(start)) / perGame);
            if (next <= done)
            {
                a_settings.m_games = done;
                a_note = "time limit: stopped after " + std::to_string(done) + " of " + std::to_string(total) +
                         " games per persona (the same as --games " + std::to_string(done) + ")";
                break;
            }
        }
        batch.m_games = next;
        std::vector<GameRecord> more;
        if (!runGames(a_ruleSets, batch, a_jobs, more, a_error, done))
            return false;
        a_records.insert(a_records.end(), more.begin(), more.end());
        sortRecords(a_records);
        perGame = seconds(start) / next;
        done = next;
    }
    // A persona gets one count for all rule sets, so the games it keeps are the same on each and
    // can still be paired.
    if (a_settings.m_untilCi > 0)
    {
        std::vector<int> counts = untilCiCounts(a_records, a_settings, a_ruleSets.size());
        a_records.erase(std::remove_if(a_records.begin(), a_records.end(),
                                       [&](const GameRecord& a_record) {
                                           return a_record.m_game >= counts[size_t(a_record.m_persona)];
                                       }),
                        a_records.end());
    }
    return true;
}

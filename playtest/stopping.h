// A run played in batches of games in seed order: the first, short batch calibrates an
// estimate of the whole run's time; --until-ci W stops each persona at the first game count
// (from c_minUntilCiGames) whose mean score's 95 % interval is narrower than W on every
// database, its rows cut there; --time-limit S starts no batch that would end after S
// seconds and keeps every game played so far, which is then exactly the run of that many
// games (m_games is lowered to it). What is kept depends only on the games, never on the
// batches or jobs, so the same command gives the same output whatever the machine, except
// the count a time limit reaches.
#pragma once

#include <string>
#include <vector>

#include "playtest.h"

const int c_minUntilCiGames = 30;

struct RunPlan
{
    double m_timeLimit = 0.0;  // seconds; 0 for none
    bool m_showEstimate = false;
};

// Plays the run of a_settings (its m_games lowered when a time limit stops it early); a_note
// gets one line saying where and why the run stopped early, if it did.
bool playRun(const std::vector<RuleSet>& a_ruleSets, PlaytestSettings& a_settings, int a_jobs, const RunPlan& a_plan,
             std::vector<GameRecord>& a_records, std::string& a_note, std::string& a_error);
// The number of games each persona keeps under --until-ci W: the first count from
// c_minUntilCiGames whose score interval is narrower than W on every rule set, else all.
std::vector<int> untilCiCounts(const std::vector<GameRecord>& a_records, const PlaytestSettings& a_settings,
                               size_t a_ruleSets);

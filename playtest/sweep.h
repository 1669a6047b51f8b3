// playtest sweep: game-space exploration. Every point of a grid of board sizes and tile-type
// counts is played as a run of its own (the same personas, games and seeds at each point)
// and reported per persona as a table, CSV, JSON and an HTML heat map of mean moves, mean
// score and the share of games ended by no moves, each with its 95 % interval. Only the
// figures are kept per point, never the games' rows.
//
//   playtest sweep --size WxH..WxH --tiles A..B [run options] [--csv F] [--json F] [--html F]
//
// The sizes are every width of the first range by every height of the second (8x8..12x12:
// 25 sizes); a size no board of which can have a move is shown as such and not played.
#pragma once

#include <string>
#include <vector>

#include "playtest.h"
#include "stats.h"

struct SweepGrid
{
    int m_width1 = 10, m_height1 = 10, m_width2 = 10, m_height2 = 10;
    int m_tiles1 = c_numTileTypes, m_tiles2 = c_numTileTypes;
};

struct SweepPoint
{
    int m_width = 0;
    int m_height = 0;
    int m_tiles = 0;
    bool m_playable = false;
    std::vector<PersonaSummary> m_summaries;  // per persona
};

struct Sweep
{
    PlaytestSettings m_settings;  // the run options; size and tile types vary per point
    RuleSet m_ruleSet;
    SweepGrid m_grid;
    std::vector<SweepPoint> m_points;  // sizes in row order (width, then height), tiles innermost
};

// Takes --size and --tiles (each a value or a range A..B) out of a sweep's arguments (without
// the word sweep); a_rest gets the other arguments, a run's options. False with the reason.
bool parseSweepGrid(const std::vector<std::string>& a_args, SweepGrid& a_grid, std::vector<std::string>& a_rest,
                    std::string& a_error);
// Plays every point with a_jobs workers; false with a reason when a worker failed.
bool runSweep(Sweep& a_sweep, int a_jobs, std::string& a_error);

std::string formatSweepText(const Sweep& a_sweep);
std::string formatSweepCsv(const Sweep& a_sweep);
std::string formatSweepJson(const Sweep& a_sweep);
std::string formatSweepHtml(const Sweep& a_sweep);

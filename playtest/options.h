// playtest's command line, read from one table of options (options.cpp). Every bad value,
// an option given twice and an option the command would not use (merge takes only its
// outputs, --replay writes no file and plays one game) are refused with one line naming
// them; nothing is played or written then.
//
//   playtest [--db FILE | --sheet FILE] [--allow-stale] [--size WxH] [--games N]
//            [--persona LIST] [--seed S] [--jobs N] [--max-moves N] [--budget N] [--tiles N]
//            [--shard K/N] [--csv FILE] [--json FILE] [--html FILE] [--against OTHER.db]
//            [--replay PERSONA:GAME [--verbose] [--moves FILE]]
//   playtest merge A.json B.json ... [--json OUT] [--csv OUT] [--html OUT]
#pragma once

#include <string>
#include <vector>

#include "playtest.h"

struct Options
{
    PlaytestSettings m_settings;
    std::string m_db;     // empty for the game's own database
    std::string m_sheet;  // a pattern sheet to build the database from instead, in memory
    bool m_allowStale = false;  // play the default database even when its sheet is newer
    std::string m_against;
    int m_jobs = 0;  // 0 for every core
    std::string m_csv;
    std::string m_json;
    std::string m_html;
    std::string m_replayText;  // --replay's value as given
    bool m_replay = false;
    int m_replayPersona = 0;
    int m_replayGame = 0;
    bool m_verbose = false;   // a replay shows the rules' own lines too
    double m_timeLimit = 0.0;  // seconds; 0 for none
    std::string m_moves;      // a replay's moves file: what it takes to play the game again
    bool m_merge = false;
    std::vector<std::string> m_inputs;
};

// a_args without the program name. False with the reason in a_error.
bool parseOptions(const std::vector<std::string>& a_args, Options& a_options, std::string& a_error);

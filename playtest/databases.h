// The rule databases a run plays: a database file, checked before anything opens it; a
// pattern sheet built into a database in memory by the build's own check, compiler and
// writer (no build tree needed); or the game's default database, found as the game finds
// it (paths.h: beside the executable when installed, build/gameDB.db of the working folder
// otherwise) and refused when the sheet beside it has changed since it was built.
//
// Limits: the sheet beside the default database is the one its build recorded, looked for
// in the data folder (the working folder in the build tree); a database built before the
// sheet was recorded is compared by time with tools/patterns.txt there.
#pragma once

#include <string>

#include "options.h"
#include "playtest.h"

// A database file: judged by checkGameDB, read, hashed, and its pattern names read.
bool loadRuleSet(const std::string& a_path, RuleSet& a_ruleSet, std::string& a_error);

// A sheet built in memory. The sheet check's lines (errors and warnings, "<sheet>:<line>:
// ...") go to standard error; false with a one-line reason when it holds errors.
bool buildRuleSetFromSheet(const std::string& a_sheet, RuleSet& a_ruleSet, std::string& a_error);

// The database --db, --sheet or the default names. The default is refused when its sheet
// is newer, unless --allow-stale.
bool loadPlayedRuleSet(const Options& a_options, RuleSet& a_ruleSet, std::string& a_error);

// The file the played database comes from: --db, --sheet, or the default's path.
std::string playedDatabaseFile(const Options& a_options);

// playtest merge: the results of a run's shards read back as one run's, holding the tally
// of the rows (stats.h) and a row per shard, never the rows themselves. The first pass
// reads each shard in turn (twice over in a comparison: a second reader pairs each edit
// row with the base's row of its game), checks it (shardcheck.h: the run's own games, each
// once, in order) and tallies its rows; the second pass hands the rows on in the order of
// one run's, each game from the shard it belongs to.
//
// Limits: the second pass holds every shard open at once; the process's limit of open
// files is raised as far as the system lets it, and a merge of more shards than that is
// refused before it reads them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "results.h"
#include "stats.h"

struct Merge
{
    Results m_run;  // the settings (as one whole run's) and databases, no rows
    Tally m_tally;
    std::vector<std::string> m_shards;  // the file of shard 1, 2, ...
    std::vector<std::unique_ptr<ResultsReader>> m_readers;
    int m_ruleSet = 0, m_persona = 0, m_game = 0;  // the next row of the second pass
};

// The first pass over the files given; false with one line when one cannot be read, is no
// whole shard, is of another run, or a shard is given twice or missing; or when more files
// are given than this process may hold open at once.
bool tallyShards(Merge& a_merge, const std::vector<std::string>& a_files, std::string& a_error);
// The second pass: every shard opened again, then the rows one at a time (a_got false
// after the last). False with one line, e.g. for a shard changed since the first pass.
bool openMergedRows(Merge& a_merge, std::string& a_error);
bool nextMergedRow(Merge& a_merge, GameRecord& a_record, bool& a_got, std::string& a_error);

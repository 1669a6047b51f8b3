// A run's results and their forms: the summary table printed to standard output, the CSV
// of one row per game, the JSON (settings, summaries, rows) that merge reads back, and the
// self-contained HTML report. Every form is computed from the settings, the rule sets'
// patterns and the rows alone, so merged shards print and write what one run would.
#pragma once

#include <string>
#include <vector>

#include "json.h"
#include "playtest.h"
#include "stats.h"

struct Results
{
    PlaytestSettings m_settings;
    std::vector<RuleSet> m_ruleSets;  // the database played, then the one compared against
    std::vector<GameRecord> m_records;
};

// What every form shows of the rows: per rule set its summaries and pattern labels, and
// the comparison of two.
struct Figures
{
    std::vector<std::vector<PersonaSummary>> m_summaries;  // per rule set
    std::vector<std::vector<std::string>> m_labels;        // per rule set and pattern
    std::vector<PersonaComparison> m_comparisons;
};
Figures computeFigures(const Results& a_results, const Tally& a_tally);
// The tally of the rows a_results holds.
Tally tallyResults(const Results& a_results);

std::string formatSummary(const Results& a_results, const Figures& a_figures);
// The rule sets' faults a run shows, one line each: a persona whose accepted swaps mostly
// matched no pattern, or whose games mostly ran into the move cap. Empty when none.
std::vector<std::string> rulesWarnings(const Results& a_results, const Figures& a_figures);
std::string formatHtml(const Results& a_results, const Figures& a_figures);

// The CSV and the JSON are written a row at a time (a merge never holds its rows): the text
// before the rows, each row's (the JSON's knows whether it is the first), and the text after.
struct RowLayout
{
    std::vector<std::string> m_shapes;               // the CSV's pattern columns
    std::vector<std::vector<size_t>> m_columns;      // per rule set and pattern, its column
};
RowLayout rowLayout(const Results& a_results);
std::string csvHead(const Results& a_results, const RowLayout& a_layout);
std::string csvRow(const Results& a_results, const RowLayout& a_layout, const GameRecord& a_record);
std::string jsonHead(const Results& a_results, const Figures& a_figures);
std::string jsonRow(const Results& a_results, const GameRecord& a_record, bool a_first);
std::string jsonTail(bool a_rows);

// The whole forms of the rows a_results holds.
std::string formatSummary(const Results& a_results);
std::string formatCsv(const Results& a_results);
std::string formatJson(const Results& a_results);
std::string formatHtml(const Results& a_results);

// A JSON written by formatJson read a row at a time: openResults reads its settings and
// databases into a_results (no rows), nextRow each row in turn (a_got false after the
// last, once the rest of the file is read). False with a one-line reason naming the file.
struct ResultsReader
{
    std::string m_path;
    JsonReader m_json;
};
bool openResults(ResultsReader& a_reader, const std::string& a_path, Results& a_results, std::string& a_error);
bool nextRow(ResultsReader& a_reader, const Results& a_results, GameRecord& a_record, bool& a_got,
             std::string& a_error);
// The whole file, its rows into a_results' records.
bool readResults(const std::string& a_path, Results& a_results, std::string& a_error);
// Whether two runs were played with the same settings and databases (shards aside).
bool sameRun(const Results& a_a, const Results& a_b, std::string& a_difference);

// Replaces the file at a_path with the whole text in one step (files.h), so that a failure
// leaves no partial file; a_error names the path and the system's reason.
bool writeFileAtomically(const std::string& a_path, const std::string& a_text, std::string& a_error);

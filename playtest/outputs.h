// playtest's output files, judged before anything runs and written after: no two outputs
// name one file, no output names an input (a database, the sheet, a merged result), an
// output reached through a symbolic link replaces only an earlier output of playtest, and a
// FIFO or character device (/dev/stdout, /dev/null) is written as it is instead of being
// replaced. Writing blocks SIGINT and SIGTERM, so an interrupted run leaves no temporary.
//
// Limits: "the same file" is told by device and inode for names that exist and by the
// normalised absolute name otherwise; a FIFO is written only when a reader has it open
// (the check refuses one without), so a run never waits on one.
#pragma once

#include <string>
#include <vector>

struct OutputFile
{
    const char* m_option;  // "--csv", ...
    std::string m_path;    // empty when the option was not given
};

struct InputFile
{
    const char* m_option;  // "--db", "merge", ...
    std::string m_path;
};

// False with one line naming the option and the file when an output cannot be written.
bool checkOutputs(const std::vector<OutputFile>& a_outputs, const std::vector<InputFile>& a_inputs,
                  std::string& a_error);

// Whether two inputs are one file (e.g. --against the database played).
bool sameFile(const std::string& a_first, const std::string& a_second);

// Writes a checked output whole; false with the reason.
bool writeOutput(const std::string& a_path, const std::string& a_text, std::string& a_error);

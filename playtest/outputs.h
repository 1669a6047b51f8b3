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

#include "files.h"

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

// A checked output written piece by piece and still in one step: the pieces go to a
// temporary that replaces the file at the end (files.h), or straight to a FIFO or device.
// The caller holds interrupts (workers.h) from the open to the close, so no temporary is
// left behind; a failure on the way is told at the close.
struct OutputStream
{
    std::string m_path;
    int m_descriptor = -1;  // a FIFO's or device's
    Replacement m_replacement;
    std::string m_pending;  // written in large pieces
    std::string m_reason;   // the first failure
};
bool openOutput(OutputStream& a_output, const std::string& a_path, std::string& a_error);
void writeToOutput(OutputStream& a_output, const std::string& a_text);
// False with the reason, the file then as it was (all but a FIFO or device).
bool closeOutput(OutputStream& a_output, std::string& a_error);
// Leaves the file as it was (a FIFO or device keeps what it got).
void abandonOutput(OutputStream& a_output);

// Writes a checked output whole; false with the reason.
bool writeOutput(const std::string& a_path, const std::string& a_text, std::string& a_error);

// The game's command line, read in one place: the optional board width and height (each a
// whole number from 1 to 64, default 10) and the options --zoom N (1 to 4), --mute,
// --db FILE (play another rule database, a designer's), --replay FILE (play again a game
// playtest wrote out with --moves), --version (or -V, -v) and --help (or -h), which may
// stand before, between or after the two numbers. Any other argument, a third number, and a size no board of which can ever
// have a move (board.h's isPlayableSize) are refused. Only parses and reports: what an
// option does is up to the parts of the game that read the result.
#pragma once

#include <string>

// What an accepted command line asks for.
struct CommandLine
{
    int m_width = 10;
    int m_height = 10;
    int m_zoom = 1;
    bool m_mute = false;
    std::string m_db;      // empty for the game's own rule database
    std::string m_replay;  // a moves file of playtest's to play again in the window
    bool m_showVersion = false;
    bool m_showHelp = false;
};

// Reads one board dimension: digits only, from 1 to 64. False, with a_value untouched,
// for anything else.
bool parseBoardDimension(const char* a_text, int& a_value);
// Prints the "argv[i]: ..." echo of every argument.
void printArguments(int argc, char** argv);
// Reads the whole command line into a_accepted. False when it is unusable: then it echoes
// the arguments, prints the usage and names each bad argument on a line of its own, so that
// main can stop before MyApp exists; a_accepted is then left untouched.
bool checkCommandLine(int argc, char** argv, CommandLine& a_accepted);
bool checkCommandLine(int argc, char** argv);
// The board dimensions of a command line that was never checked, read as atoi reads them
// (a non-number is 0, arguments after the height are ignored); a usable command line reads
// exactly as checkCommandLine accepts it.
CommandLine uncheckedCommandLine(int argc, char** argv);

// The answers to --version (one line) and --help (the usage, the options and the keys).
void printVersion();
void printHelp();

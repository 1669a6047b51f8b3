// The game's command line: parsing, diagnostics and the --version and --help answers.
#include "cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board.h"
#include "version.h"

namespace
{
// Turns the program's arguments into a CommandLine, or into a list of objections. One pass over
// argv does both: valid values go into the line, and each bad argument adds a Problem instead of
// ending the scan, so a user sees every objection at once. The checking entry points print the
// arguments, the usage and those objections when the list is not empty; the unchecked one falls
// back to a looser reading. Version and help requests are only recorded as flags during parsing,
// and separate functions print the answers.
const int c_maxZoom = 4;
const char* const c_usage = "usage: swapgrid [width height]\n";

// Digits only, from 1 to a_max: atoi would read "", "7x" or "1e9" as some number.
bool parseWholeNumber(const char* a_text, int a_max, int& a_value)
{
    // Without this test an empty string would skip the loop and be refused only by the final range
    // check.
    if (a_text[0] == '\0')
        return false;
    int value = 0;
    for (const char* c = a_text; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        // Testing after each digit keeps value from overflowing however long the text is: with
        // a_max 4, "49" stops at 49, before a third digit is looked at.
        if (value > a_max)
            return false;
    }
    // Catches "0" and "000"; leading zeros are otherwise accepted, so "03" gives 3.
    if (value < 1)
        return false;
    // Written only on success, so a caller's default survives a refused text.
    a_value = value;
    return true;
}

// One objection to an argument, printed after the usage in the order of the arguments.
struct Problem
{
    enum Kind
    {
        BadWidth,
        BadHeight,
        BadZoom,
        MissingZoom,
        MissingFile,
        Extra,
        Unknown,
        Unplayable,
    };
    Kind m_kind;
    // Points at the argument's own text without copying it, so argv must outlive the Problem.
    const char* m_argument;
    int m_width = 0, m_height = 0;  // the size an Unplayable line asks for
};

void printProblem(const Problem& a_problem)
{
    switch (a_problem.m_kind)
    {
    case Problem::BadWidth:
    case Problem::BadHeight:
        printf("bad %s \"%s\": expected a whole number from 1 to %i\n",
               a_problem.m_kind == Problem::BadWidth ? "width" : "height", a_problem.m_argument,
               c_maxBoardDimension);
        break;
    case Problem::BadZoom:
        printf("bad zoom \"%s\": expected a whole number from 1 to %i\n", a_problem.m_argument, c_maxZoom);
        break;
    case Problem::MissingZoom:
        printf("missing zoom after \"%s\": expected a whole number from 1 to %i\n", a_problem.m_argument,
               c_maxZoom);
        break;
    case Problem::MissingFile:
        printf("missing file after \"%s\"\n", a_problem.m_argument);
        break;
    case Problem::Extra:
        printf("extra argument \"%s\": at most a width and a height\n", a_problem.m_argument);
        break;
    case Problem::Unknown:
        printf("unknown option \"%s\"\n", a_problem.m_argument);
        break;
    case Problem::Unplayable:
        printf("board %ix%i can never have a move: the smallest playable sizes are 4x1 and 3x2, either way round\n",
               a_problem.m_width, a_problem.m_height);
        break;
    }
}

// Reads every argument into a_line and returns the objections, in argument order.
std::vector<Problem> parse(int argc, char** argv, CommandLine& a_line)
{
    std::vector<Problem> problems;
    int numDimensions = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (strcmp(arg, "--zoom") == 0)
        {
            // The increment inside the condition consumes the value even when it is bad, so
            // argv[i] in the next branch is the value, not the option. "--zoom --mute" therefore
            // reports a bad zoom "--mute" and does not mute.
            if (i + 1 >= argc)
                problems.push_back({Problem::MissingZoom, arg});
            else if (!parseWholeNumber(argv[++i], c_maxZoom, a_line.m_zoom))
                problems.push_back({Problem::BadZoom, argv[i]});
        }
        else if (strcmp(arg, "--mute") == 0)
            a_line.m_mute = true;
        else if (strcmp(arg, "--db") == 0 || strcmp(arg, "--replay") == 0)
        {
            // The file name is taken as it stands, even if it begins with "--". The third
            // character tells the two options apart: 'd' for "--db", 'r' for "--replay".
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                problems.push_back({Problem::MissingFile, arg});
            else
                (arg[2] == 'd' ? a_line.m_db : a_line.m_replay) = argv[++i];
        }
        else if (strcmp(arg, "--version") == 0 || strcmp(arg, "-V") == 0 || strcmp(arg, "-v") == 0)
            a_line.m_showVersion = true;
        else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
            a_line.m_showHelp = true;
        else if (strncmp(arg, "--", 2) == 0)
            problems.push_back({Problem::Unknown, arg});
        else if (numDimensions == 2)
            problems.push_back({Problem::Extra, arg});
        else
        {
            // Anything else, "-3" included, stands for a dimension.
            int& dimension = numDimensions == 0 ? a_line.m_width : a_line.m_height;
            if (!parseWholeNumber(arg, c_maxBoardDimension, dimension))
                problems.push_back({numDimensions == 0 ? Problem::BadWidth : Problem::BadHeight, arg});
            // Counted even when the text was bad, so the next one is still judged as the height:
            // "x 5" reports only the width and reads 5 as the height.
            ++numDimensions;
        }
    }
    // Sizes that can never be dealt would show an empty grid for ever.
    bool sizeRead = true;
    // A refused dimension still holds its earlier value, so judging the size then would object to
    // a board nobody asked for.
    for (const Problem& problem : problems)
        sizeRead = sizeRead && problem.m_kind != Problem::BadWidth && problem.m_kind != Problem::BadHeight;
    if (sizeRead && !isPlayableSize(a_line.m_width, a_line.m_height))
        problems.push_back({Problem::Unplayable, "", a_line.m_width, a_line.m_height});
    return problems;
}
}  // namespace

// Applies the same range as the command line to a single dimension; whether a width and height are
// playable together is not checked here.
bool parseBoardDimension(const char* a_text, int& a_value)
{
    return parseWholeNumber(a_text, c_maxBoardDimension, a_value);
}

void printArguments(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        printf("argv[%i]: %s\n", i, argv[i]);
}

bool checkCommandLine(int argc, char** argv, CommandLine& a_accepted)
{
    // Parsing into a local keeps a_accepted untouched when anything is refused.
    CommandLine line;
    const std::vector<Problem> problems = parse(argc, argv, line);
    if (problems.empty())
    {
        a_accepted = line;
        return true;
    }
    printArguments(argc, argv);
    printf("%s", c_usage);
    for (const Problem& problem : problems)
        printProblem(problem);
    return false;
}

// For callers that need only the verdict and the printed diagnostics; the parsed line is dropped.
bool checkCommandLine(int argc, char** argv)
{
    CommandLine accepted;
    return checkCommandLine(argc, argv, accepted);
}

// Prints nothing. If parse has any objection, its partial result is discarded, options included,
// and the first two arguments are read by position with atoi: "7x 5" gives 7 by 5, and a word
// without leading digits gives 0. No range is enforced on that path.
CommandLine uncheckedCommandLine(int argc, char** argv)
{
    CommandLine line;
    if (parse(argc, argv, line).empty())
        return line;
    line = CommandLine();
    line.m_width = argc > 1 ? atoi(argv[1]) : line.m_width;
    line.m_height = argc > 2 ? atoi(argv[2]) : line.m_height;
    return line;
}

void printVersion()
{
    printf("swapgrid %s\n", SWAPGRID_VERSION);
}

// The two %i take their limits from the constants the parser checks against, in the order they
// appear in the text. The whole text is a printf format, so a literal percent sign would have to
// be doubled.
void printHelp()
{
    printf("usage: swapgrid [width height] [--zoom N] [--mute] [--db FILE] [--replay FILE] [--version] [--help]\n"
           "\n"
           "  width height   the board's size, each from 1 to %i (default 10 10)\n"
           "  --zoom N       show the window N times its size, N from 1 to %i\n"
           "  --mute         start without sound\n"
           "  --db FILE      play the patterns of another rule database\n"
           "  --replay FILE  play again a game playtest wrote with --moves\n"
           "  -V, --version  print the version and exit\n"
           "  -h, --help     print this help and exit\n"
           "\n"
           "keys:\n"
           "  arrows         show the cursor, move it; with a tile picked up, swap it that way\n"
           "  Space, Enter   pick up or put down the tile under the cursor; on the title, play\n"
           "  Escape         put the tile down; with none picked up, the options\n"
           "  O              the options (fresh deal, tile kinds, score feedback, sound, volume,\n"
           "                 full screen fill, keep game); Escape or O closes them\n"
           "  C              on the title: continue the kept game\n"
           "  N              new game\n"
           "  H              show a swap that works\n"
           "  M              sound off or on\n"
           "  Ctrl + = / -   zoom in / out (Ctrl + 0: back to 1x)\n"
           "  F11            full screen on or off\n"
           "\n"
           "mouse or touch: drag a tile onto a neighbour, or tap it and then tap the neighbour\n",
           c_maxBoardDimension, c_maxZoom);
}

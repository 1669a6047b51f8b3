// The command line's parsing and diagnostics, then the real swapgrid program started with
// good and bad command lines, headless (SDL's dummy
// video driver) in a working directory holding the game's files: a bad width or height
// stops it with the usage before any game or window exists, a good one starts the game
// and leaves it running. Every wait is bounded: a program that hangs fails the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline.h"
#include "testdir.h"
#include "version.h"

extern char** environ;

namespace
{

TEST(CommandLine, DimensionsMustBeWholeNumbersFrom1To64)
{
    struct Case
    {
        const char* text;
        bool good;
        int value;
    };
    const Case cases[] = {
        {"1", true, 1},     {"10", true, 10},   {"64", true, 64},    {"007", true, 7},      {"0", false, 0},
        {"65", false, 0},   {"-3", false, 0},   {"abc", false, 0},   {"7x", false, 0},      {"", false, 0},
        {"1e9", false, 0},  {" 5", false, 0},   {"+5", false, 0},    {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases)
    {
        int value = -1;
        EXPECT_EQ(parseBoardDimension(c.text, value), c.good) << '"' << c.text << '"';
        EXPECT_EQ(value, c.good ? c.value : -1) << '"' << c.text << '"';
    }
}

TEST(CommandLine, BadArgumentsAreEchoedThenNamedAfterTheUsage)
{
    struct Case
    {
        std::vector<std::string> args;
        bool good;
        std::string output;
    };
    const Case cases[] = {
        {{"swapgrid"}, true, ""},
        {{"swapgrid", "7"}, true, ""},
        {{"swapgrid", "--mute", "4", "--zoom", "3", "64", "--version", "--help"}, true, ""},
        {{"swapgrid", "4", "64", "extra"}, false,
         "argv[0]: swapgrid\nargv[1]: 4\nargv[2]: 64\nargv[3]: extra\nusage: swapgrid [width height]\n"
         "extra argument \"extra\": at most a width and a height\n"},
        {{"swapgrid", "0", "5"}, false,
         "argv[0]: swapgrid\nargv[1]: 0\nargv[2]: 5\nusage: swapgrid [width height]\n"
         "bad width \"0\": expected a whole number from 1 to 64\n"},
        {{"swapgrid", "8", "1e9"}, false,
         "argv[0]: swapgrid\nargv[1]: 8\nargv[2]: 1e9\nusage: swapgrid [width height]\n"
         "bad height \"1e9\": expected a whole number from 1 to 64\n"},
        {{"swapgrid", "x", ""}, false,
         "argv[0]: swapgrid\nargv[1]: x\nargv[2]: \nusage: swapgrid [width height]\n"
         "bad width \"x\": expected a whole number from 1 to 64\n"
         "bad height \"\": expected a whole number from 1 to 64\n"},
        // Only the options named in the help are known; "-3" is a number, not an option.
        {{"swapgrid", "--fast", "-3"}, false,
         "argv[0]: swapgrid\nargv[1]: --fast\nargv[2]: -3\nusage: swapgrid [width height]\n"
         "unknown option \"--fast\"\n"
         "bad width \"-3\": expected a whole number from 1 to 64\n"},
        // --zoom takes the next argument, whatever it is.
        {{"swapgrid", "abc", "--zoom", "--mute", "1", "2", "--zoom"}, false,
         "argv[0]: swapgrid\nargv[1]: abc\nargv[2]: --zoom\nargv[3]: --mute\nargv[4]: 1\nargv[5]: 2\n"
         "argv[6]: --zoom\nusage: swapgrid [width height]\n"
         "bad width \"abc\": expected a whole number from 1 to 64\n"
         "bad zoom \"--mute\": expected a whole number from 1 to 4\n"
         "extra argument \"2\": at most a width and a height\n"
         "missing zoom after \"--zoom\": expected a whole number from 1 to 4\n"},
        // Sizes that can never hold a move are refused once the size is read.
        {{"swapgrid", "4", "1"}, true, ""},
        {{"swapgrid", "2", "3"}, true, ""},
        {{"swapgrid", "2", "2", "--mute"}, false,
         "argv[0]: swapgrid\nargv[1]: 2\nargv[2]: 2\nargv[3]: --mute\nusage: swapgrid [width height]\n"
         "board 2x2 can never have a move: the smallest playable sizes are 4x1 and 3x2, either way round\n"},
        {{"swapgrid", "1", "3", "--fast"}, false,
         "argv[0]: swapgrid\nargv[1]: 1\nargv[2]: 3\nargv[3]: --fast\nusage: swapgrid [width height]\n"
         "unknown option \"--fast\"\n"
         "board 1x3 can never have a move: the smallest playable sizes are 4x1 and 3x2, either way round\n"},
        {{"swapgrid", "1", "0"}, false,
         "argv[0]: swapgrid\nargv[1]: 1\nargv[2]: 0\nusage: swapgrid [width height]\n"
         "bad height \"0\": expected a whole number from 1 to 64\n"},
        {{"swapgrid", "--zoom", "0", "--zoom", "5"}, false,
         "argv[0]: swapgrid\nargv[1]: --zoom\nargv[2]: 0\nargv[3]: --zoom\nargv[4]: 5\n"
         "usage: swapgrid [width height]\n"
         "bad zoom \"0\": expected a whole number from 1 to 4\n"
         "bad zoom \"5\": expected a whole number from 1 to 4\n"},
        {{"swapgrid", "8", "--db"}, false,
         "argv[0]: swapgrid\nargv[1]: 8\nargv[2]: --db\nusage: swapgrid [width height]\n"
         "missing file after \"--db\"\n"},
    };
    for (const Case& c : cases)
    {
        std::vector<char*> argv;
        for (const std::string& arg : c.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        bool good = false;
        const std::string out = captureStdout([&] { good = checkCommandLine(int(argv.size()), argv.data()); });
        EXPECT_EQ(good, c.good) << c.output;
        EXPECT_EQ(out, c.output);

        // The form that returns what it accepted agrees, and leaves its result alone on refusal.
        CommandLine accepted;
        accepted.m_width = -1;
        bool goodToo = false;
        EXPECT_EQ(captureStdout([&] { goodToo = checkCommandLine(int(argv.size()), argv.data(), accepted); }), out);
        EXPECT_EQ(goodToo, c.good);
        if (!c.good)
        {
            EXPECT_EQ(accepted.m_width, -1);
        }
    }
}

std::vector<char*> argvOf(std::vector<std::string>& a_args)
{
    std::vector<char*> argv;
    for (std::string& arg : a_args)
        argv.push_back(arg.data());
    return argv;
}

TEST(CommandLine, AcceptedLineIsReturnedWithItsOptions)
{
    struct Case
    {
        std::vector<std::string> args;
        int width, height, zoom;
        bool mute, version, help;
    };
    Case cases[] = {
        {{"swapgrid"}, 10, 10, 1, false, false, false},
        {{"swapgrid", "7"}, 7, 10, 1, false, false, false},
        {{"swapgrid", "--zoom", "4", "64", "1"}, 64, 1, 4, false, false, false},
        {{"swapgrid", "3", "--mute", "5", "--zoom", "2", "--zoom", "3"}, 3, 5, 3, true, false, false},
        {{"swapgrid", "--help"}, 10, 10, 1, false, false, true},
        {{"swapgrid", "--version", "8"}, 8, 10, 1, false, true, false},
        {{"swapgrid", "-h", "6"}, 6, 10, 1, false, false, true},
        {{"swapgrid", "-V"}, 10, 10, 1, false, true, false},
        {{"swapgrid", "7", "8", "-v"}, 7, 8, 1, false, true, false},
    };
    for (Case& c : cases)
    {
        std::vector<char*> argv = argvOf(c.args);
        CommandLine line;
        bool good = false;
        EXPECT_EQ(captureStdout([&] { good = checkCommandLine(int(argv.size()), argv.data(), line); }), "");
        ASSERT_TRUE(good) << c.args.size();
        EXPECT_EQ(line.m_width, c.width);
        EXPECT_EQ(line.m_height, c.height);
        EXPECT_EQ(line.m_zoom, c.zoom);
        EXPECT_EQ(line.m_mute, c.mute);
        EXPECT_EQ(line.m_showVersion, c.version);
        EXPECT_EQ(line.m_showHelp, c.help);
        EXPECT_EQ(line.m_db, "");

        // Read without a check, a usable line reads the same.
        const CommandLine unchecked = uncheckedCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(unchecked.m_width, c.width);
        EXPECT_EQ(unchecked.m_height, c.height);
        EXPECT_EQ(unchecked.m_zoom, c.zoom);
        EXPECT_EQ(unchecked.m_mute, c.mute);
    }
}

// A line nobody checked reads as atoi reads its first two arguments, everything else ignored.
TEST(CommandLine, DatabaseOptionNamesTheFileWhereverItStands)
{
    for (std::vector<std::string> args :
         {std::vector<std::string>{"swapgrid", "--db", "mine.db", "8", "9"},
          std::vector<std::string>{"swapgrid", "8", "--db", "mine.db", "9"}})
    {
        std::vector<char*> argv = argvOf(args);
        CommandLine line;
        ASSERT_TRUE(checkCommandLine(int(argv.size()), argv.data(), line));
        EXPECT_EQ(line.m_db, "mine.db");
        EXPECT_EQ(line.m_width, 8);
        EXPECT_EQ(line.m_height, 9);
    }
}

TEST(CommandLine, UncheckedUnusableLineReadsAsAtoi)
{
    struct Case
    {
        std::vector<std::string> args;
        int width, height;
    };
    Case cases[] = {
        {{"swapgrid", "abc"}, 0, 10},
        {{"swapgrid", "5", "6", "ignored"}, 5, 6},
        {{"swapgrid", "-3", "99"}, -3, 99},
        {{"swapgrid", "--zoom", "9"}, 0, 9},
    };
    for (Case& c : cases)
    {
        std::vector<char*> argv = argvOf(c.args);
        const CommandLine line = uncheckedCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(line.m_width, c.width) << c.args[1];
        EXPECT_EQ(line.m_height, c.height) << c.args[1];
        EXPECT_EQ(line.m_zoom, 1);
        EXPECT_FALSE(line.m_mute);
    }
}



using Clock = std::chrono::steady_clock;

// A started game: its process and the read end of its standard output. The destructor
// kills a game that is still running, so a failed check leaves no process behind.
struct GameProcess
{
    ~GameProcess()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }

    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_printed;
    bool m_outputClosed = false;
};

bool startGame(GameProcess& a_game, const std::vector<std::string>& a_args)
{
    const std::string program = std::string(SWAPGRID_BINARY_DIR) + "/swapgrid";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : a_args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (strncmp(*entry, "SDL_VIDEODRIVER=", 16) != 0)
            environment.push_back(*entry);
    environment.push_back("SDL_VIDEODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const int spawned = posix_spawn(&a_game.m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    a_game.m_output = pipeEnds[0];
    if (spawned != 0)
        a_game.m_pid = -1;
    return spawned == 0;
}

// Collects what the game prints until a_done() holds, its output closes or the deadline
// passes.
template <typename Done>
void readOutput(GameProcess& a_game, Clock::time_point a_deadline, Done a_done)
{
    while (!a_done() && !a_game.m_outputClosed)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(a_deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd ready = {a_game.m_output, POLLIN, 0};
        if (poll(&ready, 1, int(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(a_game.m_output, buffer, sizeof buffer);
        if (got > 0)
            a_game.m_printed.append(buffer, size_t(got));
        else
            a_game.m_outputClosed = true;
    }
}

bool readUntil(GameProcess& a_game, const std::string& a_text, Clock::time_point a_deadline)
{
    const auto found = [&] { return a_game.m_printed.find(a_text) != std::string::npos; };
    readOutput(a_game, a_deadline, found);
    return found();
}

void readToEnd(GameProcess& a_game, Clock::time_point a_deadline)
{
    readOutput(a_game, a_deadline, [] { return false; });
}

// True with the exit status once the game has exited on its own; false if it is still
// running at the deadline.
bool waitForExit(GameProcess& a_game, Clock::time_point a_deadline, int& a_status)
{
    for (;;)
    {
        const pid_t done = waitpid(a_game.m_pid, &a_status, WNOHANG);
        if (done == a_game.m_pid)
        {
            a_game.m_pid = -1;
            return true;
        }
        if (done < 0 || Clock::now() >= a_deadline)
            return false;
        usleep(10 * 1000);
    }
}

std::string echoOf(const std::vector<std::string>& a_args)
{
    std::string echo = "argv[0]: " + std::string(SWAPGRID_BINARY_DIR) + "/swapgrid\n";
    for (size_t i = 0; i < a_args.size(); ++i)
        echo += "argv[" + std::to_string(i + 1) + "]: " + a_args[i] + "\n";
    return echo;
}

size_t linesNaming(const std::string& a_text, const std::string& a_argument)
{
    const std::string quoted = "\"" + a_argument + "\"";
    size_t count = 0;
    for (size_t start = 0; start < a_text.size();)
    {
        size_t end = a_text.find('\n', start);
        if (end == std::string::npos)
            end = a_text.size();
        if (a_text.substr(start, end - start).find(quoted) != std::string::npos)
            ++count;
        start = end + 1;
    }
    return count;
}

// Runs the game with a_args in a working directory holding the game's files, and expects
// it to exit on its own soon, with a_exitStatus.
void runToExit(GameProcess& a_game, const std::vector<std::string>& a_args, int a_exitStatus)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    ASSERT_TRUE(startGame(a_game, a_args));
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    readToEnd(a_game, deadline);
    int status = 0;
    ASSERT_TRUE(waitForExit(a_game, deadline, status)) << "still running; printed:\n" << a_game.m_printed;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), a_exitStatus);
}

// Runs the game with a_args, which hold a bad width or height, and checks that it stops at
// once with the usage and a line naming each argument of a_bad.
void checkRefused(const std::vector<std::string>& a_args, const std::vector<std::string>& a_bad)
{
    GameProcess game;
    ASSERT_NO_FATAL_FAILURE(runToExit(game, a_args, 2));

    const std::string head = echoOf(a_args) + "usage: swapgrid [width height]\n";
    ASSERT_EQ(game.m_printed.substr(0, head.size()), head);
    const std::string rest = game.m_printed.substr(head.size());
    EXPECT_EQ(linesNaming(rest, a_bad[0]), a_bad.size()) << rest;
    EXPECT_EQ(game.m_printed.find("New match3 board"), std::string::npos) << "a game was started";
}

TEST(CommandLine, BadDimensionsStopWithTheUsageBeforeAnyWindow)
{
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> bad;  // each named on a line of its own after the usage
    };
    const Case cases[] = {
        {{"0", "5"}, {"0"}},
        {{"-3", "4"}, {"-3"}},
        {{"abc"}, {"abc"}},
        {{"1e9", "1e9"}, {"1e9", "1e9"}},
        {{""}, {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("arguments: " + echoOf(c.args));
        checkRefused(c.args, c.bad);
    }
}

TEST(CommandLine, SizeThatCanNeverHaveAMoveStopsBeforeAnyWindow)
{
    GameProcess game;
    ASSERT_NO_FATAL_FAILURE(runToExit(game, {"3", "1"}, 2));
    EXPECT_NE(game.m_printed.find("board 3x1 can never have a move: the smallest playable sizes are 4x1 and 3x2"),
              std::string::npos)
        << game.m_printed;
    EXPECT_EQ(game.m_printed.find("New match3 board"), std::string::npos) << "a game was started";
}

// --help (-h) prints the usage, the options and the keys; --version (-V, -v) one line. Both
// stop before any window or game.
TEST(CommandLine, HelpAndVersionAnswerAndExit)
{
    struct Case
    {
        std::vector<std::string> args;
        bool help;
    };
    const Case cases[] = {
        {{"--version"}, false},
        {{"-V"}, false},
        {{"-v"}, false},
        {{"--help"}, true},
        {{"-h"}, true},
        {{"8", "8", "--version", "--help", "--zoom", "2"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("arguments: " + echoOf(c.args));
        GameProcess game;
        ASSERT_NO_FATAL_FAILURE(runToExit(game, c.args, 0));
        if (!c.help)
        {
            EXPECT_EQ(game.m_printed, "swapgrid " SWAPGRID_VERSION "\n");
            continue;
        }
        EXPECT_EQ(game.m_printed.rfind("usage: swapgrid [width height] [--zoom N] [--mute] [--db FILE] [--replay FILE] [--version] [--help]\n", 0),
                  0u)
            << game.m_printed;
        // Every option the line accepts, and the keys a player needs to know.
        for (const char* named : {"--zoom N", "--mute", "-V, --version", "-h, --help", "keys:", "arrows",
                                  "Space, Enter", "Escape", "F11", "Ctrl + ="})
            EXPECT_NE(game.m_printed.find(named), std::string::npos) << named << " missing from:\n" << game.m_printed;
    }
}

TEST(CommandLine, LargestBoardStartsAndKeepsRunning)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    GameProcess game;
    ASSERT_TRUE(startGame(game, {"64", "64"}));
    const std::string started = "New match3 board [64x64] 12\n";
    EXPECT_TRUE(readUntil(game, started, Clock::now() + std::chrono::seconds(30))) << game.m_printed;
    // The window is built (and reports the missing save file) before the echo.
    EXPECT_NE(game.m_printed.find(echoOf({"64", "64"})), std::string::npos) << game.m_printed;
    EXPECT_EQ(game.m_printed.find("usage:"), std::string::npos);

    // Still alive a while later: dealing the board (which fails at this size) and the
    // headless event loop neither crash nor end the program.
    const Clock::time_point later = Clock::now() + std::chrono::milliseconds(1500);
    readToEnd(game, later);
    int status = 0;
    ASSERT_FALSE(waitForExit(game, later, status))
        << "exited with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)) << "; printed:\n"
        << game.m_printed;
}

// The random sequence is never seeded: every run deals the same first board; with the
// fresh deal option each run seeds it from the clock and deals its own.
TEST(CommandLine, TwoRunsDealTheSameFirstBoardUnlessFreshDealIsOn)
{
    for (bool fresh : {false, true})
    {
        SCOPED_TRACE(fresh ? "fresh deal" : "as ever");
        std::string boards[2];
        for (std::string& board : boards)
        {
            TempWorkDir dir(TempWorkDir::WithGameFiles);
            if (fresh)
            {
                ASSERT_TRUE(writeFile("settings.txt", "freshDeal = 1\n"));
            }
            GameProcess game;
            ASSERT_TRUE(startGame(game, {"8", "6"}));
            const std::string dealt = "hasMoveAvailable returned true\n";
            ASSERT_TRUE(readUntil(game, dealt, Clock::now() + std::chrono::seconds(30))) << game.m_printed;
            const size_t start = game.m_printed.find("New match3 board [8x6] 12\n");
            ASSERT_NE(start, std::string::npos) << game.m_printed;
            board = game.m_printed.substr(start, game.m_printed.find(dealt) - start);
        }
        EXPECT_NE(boards[0].find("|"), std::string::npos) << boards[0];
        EXPECT_EQ(boards[0] == boards[1], !fresh);
    }
}

}  // namespace

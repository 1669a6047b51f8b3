// Playing the games of a run. Every game is played in a worker of its own run (workers.h:
// a process on POSIX systems, a thread on Windows): the rules print their diagnostics to
// standard output, so the workers' standard output goes to the null device; each game draws
// from its own generator (Game::m_ownDraws), reseeded for every game and every move (see
// playtest.h), and each finished game's row goes into memory shared with the run. Which
// worker plays which game changes nothing in the game.
#pragma once

#include <string>
#include <vector>

#include "personas.h"
#include "playtest.h"

// The games and players one process plays with: per rule set a game holding its rule data,
// and per rule set and persona a player with its scratch game.
struct Session
{
    std::vector<Game> m_games;
    std::vector<Player> m_players;
    size_t m_personas = 0;
};

void initSession(Session& a_session, const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings);
void releaseSession(Session& a_session);

// One game told move by move for a replay: the board dealt, and per move the swap, the
// seed the game's draws got before it, the steps that found a pattern and the board and score after.
struct ReplayMove
{
    Swap m_swap;
    uint32_t m_seed = 0;
    std::vector<CascadeStep> m_steps;
    std::vector<int> m_board;
    int64_t m_score = 0;
};

struct Replay
{
    bool m_rulesLines = false;  // let the rules print their own lines as the game is played
    std::vector<int> m_start;
    std::vector<ReplayMove> m_moves;
};

// Plays game a_game of persona a_persona (an index into the settings' personas) on rule
// set a_ruleSet. With a_replay, also tells the game there.
void playGame(Session& a_session, const PlaytestSettings& a_settings, int a_ruleSet, int a_persona, int a_game,
              GameRecord& a_record, Replay* a_replay);

// The cores this process may run on (a batch system's allocation, not the whole machine).
int usableCores();
// The workers to start for --jobs a_requested (0: every usable core): never more than the
// usable cores, which it says once on standard error when asked for more.
int workerCount(int a_requested);

// About how much memory a run of these settings needs (its rows, kept until the outputs are
// written), and how much this process may have (free memory, within its limits).
uint64_t runMemoryBytes(const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings);
uint64_t availableMemoryBytes();

// Plays this shard's games of every persona on every rule set with a_jobs workers; the
// rows come back sorted by rule set, persona and game. A progress bar goes to standard
// error when it is a terminal. False with a one-line reason naming the worker as soon as
// one dies or stops (the others are ended then). The workers end with the parent: SIGINT
// or SIGTERM ends them and then the process by the same signal, and a worker whose parent
// died stops.
// a_firstGame: the games played are a_firstGame ... m_games - 1 (a run played in batches).
bool runGames(const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings, int a_jobs,
              std::vector<GameRecord>& a_records, std::string& a_error, int a_firstGame = 0);

// Playing the games of a run. Every game is played in a worker process of its own run:
// the rules draw from the process-wide rand() and print their diagnostics to standard
// output, so each worker sends its standard output to /dev/null, reseeds rand() for every
// game (and every move, see playtest.h), and writes each finished game's row into memory
// shared with the parent. Which worker plays which game changes nothing in the game.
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

void initSession(Session& a_session, const std::vector<RuleSet>& a_ruleSets, const Settings& a_settings);
void releaseSession(Session& a_session);

// Plays game a_game of persona a_persona (an index into the settings' personas) on rule
// set a_ruleSet. With a_verbose, prints every move and the board after it, the rules' own
// lines in between.
void playGame(Session& a_session, const Settings& a_settings, int a_ruleSet, int a_persona, int a_game,
              GameRecord& a_record, bool a_verbose);

// Plays this shard's games of every persona on every rule set with a_jobs workers; the
// rows come back sorted by rule set, persona and game. A progress bar goes to standard
// error when it is a terminal. False with a reason when a worker failed.
bool runGames(const std::vector<RuleSet>& a_ruleSets, const Settings& a_settings, int a_jobs,
              std::vector<GameRecord>& a_records, std::string& a_error);

// The simulated players. Each persona picks one of the legal swaps of the board it sees;
// lookahead plays candidate swaps on a scratch copy of the game whose own draws are seeded
// from the persona's random sequence before each simulation (and the runner reseeds the
// game's draws before the real move), so what a persona looks at never changes the game it
// plays.
//
// random: uniform over the legal swaps. greedy-score / least-score: the most / least points
// of the swap's first cascade step (what a player can see; later steps depend on unseen
// refills). most-moves / fewest-moves: most / fewest legal swaps left after the swap and
// its whole simulated cascade. biggest-match: most tiles removed by the first step.
// search: Monte-Carlo search, UCB1 over the legal swaps with exactly a_budget random
// rollouts per move, each a simulated cascade then up to c_rolloutMoves random moves,
// valued by points; every swap gets one before any gets a second, and with fewer rollouts
// than swaps, the swaps that get one are drawn from the persona's own sequence.
// Ties go to the persona's own draw.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game.h"

enum class PersonaKind
{
    Random,
    GreedyScore,
    LeastScore,
    MostMoves,
    FewestMoves,
    BiggestMatch,
    Search,
};

const int c_rolloutMoves = 8;

// Every persona's name, in the order "all" stands for.
const std::vector<std::string>& personaNames();
bool findPersona(const std::string& a_name, PersonaKind& a_kind);
// A persona as a run names it: NAME, or NAME:N for search with N rollouts per move (one rung
// of a skill ladder such as search:16,search:64,search:256). a_budget is left as it is
// without a parameter. False for an unknown name, a parameter of another persona, or N
// outside 1 ... c_maxBudget.
const int c_maxBudget = 1000000;
bool parsePersona(const std::string& a_spec, PersonaKind& a_kind, int& a_budget);
// The name without its parameter: the persona's own random sequence is seeded from it, so
// search:64 plays the games search plays with --budget 64.
std::string personaBaseName(const std::string& a_spec);

// A swap of two neighbours; the rules' legalSwaps lists those that make a run of three.
using Swap = BoardSwap;

struct Player
{
    PersonaKind m_kind = PersonaKind::Random;
    int m_budget = 64;
    std::mt19937_64 m_random;
    Game m_scratch;  // rule data copied in once; its board is reused
    std::vector<Swap> m_candidates;
    std::vector<Swap> m_rolloutSwaps;
    std::vector<size_t> m_firstRollouts;  // search: the order of the swaps' first rollouts
    int m_rollouts = 0;                   // search: the rollouts its last choice played
};

// Sets the player up for games on a_gameDB (copied once into its scratch game).
void initPlayer(Player& a_player, PersonaKind a_kind, int a_budget, const GameDB& a_gameDB);
void releasePlayer(Player& a_player);
// Picks among a_legal, which must not be empty.
Swap chooseSwap(Player& a_player, const Game& a_game, const std::vector<Swap>& a_legal);

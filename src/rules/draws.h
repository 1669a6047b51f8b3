// The numbers rand() gives on glibc, from a state of our own: glibc's additive feedback
// generator (31 words; r[i] = r[i - 31] + r[i - 3] modulo 2^32 and the top 31 bits given out,
// the words started from the seed by the minimal standard generator, 16807 * r modulo
// 2^31 - 1, and the first 310 numbers thrown away). A game that draws from it instead of
// rand() (Game::m_ownDraws) pays no lock or library call per draw, and its games are the
// same on every system: the numbers glibc's rand() gives after srand with the same seed.
// One state per game; nothing in it is shared.
#pragma once

#include <cstdint>

struct RandomDraws;
void seedDraws(RandomDraws& a_draws, unsigned a_seed);

// Starts as seeded with 1, as rand() does before any srand.
struct RandomDraws
{
    uint32_t m_words[31];  // r[i - 31] ... r[i - 1], r[k] at index k % 31
    int m_next;            // i % 31: where r[i - 31] is, which r[i] replaces

    RandomDraws() { seedDraws(*this, 1); }
};

// 0 ... 2^31 - 1, as rand() on glibc.
inline int nextDraw(RandomDraws& a_draws)
{
    int i = a_draws.m_next;
    int back3 = i >= 3 ? i - 3 : i + 28;
    uint32_t word = a_draws.m_words[i] + a_draws.m_words[back3];
    a_draws.m_words[i] = word;
    a_draws.m_next = i == 30 ? 0 : i + 1;
    return int(word >> 1);
}

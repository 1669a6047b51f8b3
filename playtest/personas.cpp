/*
 * Chooses a move for each kind of simulated player by trying legal swaps on the player's scratch
 * game. chooseSwap is the entry: it draws at random, hands over to searchSwap, or ranks the swaps
 * by a number from firstStep or movesAfter. Each trial begins with loadScratch, which resets the
 * scratch position and takes one number from the player's random sequence, so the order and count
 * of trials are part of what makes a game repeatable. initPlayer must come before the first
 * choice, and m_random is not seeded there.
 */
#include "personas.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "play.h"

namespace
{

const std::vector<std::pair<std::string, PersonaKind>>& personaTable()
{
    // The order here is the order personaNames returns.
    static const std::vector<std::pair<std::string, PersonaKind>> s_table = {
        {"random", PersonaKind::Random},
        {"greedy-score", PersonaKind::GreedyScore},
        {"least-score", PersonaKind::LeastScore},
        {"most-moves", PersonaKind::MostMoves},
        {"fewest-moves", PersonaKind::FewestMoves},
        {"biggest-match", PersonaKind::BiggestMatch},
        {"search", PersonaKind::Search},
    };
    return s_table;
}

int drawBelow(std::mt19937_64& a_random, int a_n)
{
    // a_n must be above zero, as the remainder by zero is undefined. The result lies in 0 ... a_n
    // - 1.
    return int(a_random() % uint64_t(a_n));
}

// Copies the game's board and score into the scratch game and starts its simulated
// refills from the persona's own sequence.
void loadScratch(Player& a_player, const Game& a_game)
{
    copyPosition(a_player.m_scratch, a_game);
    // The upper 32 bits of one 64-bit draw become the seed, so each simulation gets its own
    // refills and moves the persona's sequence on by one.
    seedGameDraws(a_player.m_scratch, unsigned(a_player.m_random() >> 32));
}

// What the first cascade step of a swap shows: its points and the tiles it removes.
struct FirstStep
{
    int64_t points;
    int removed;
};

FirstStep firstStep(Player& a_player, const Game& a_game, const Swap& a_swap)
{
    loadScratch(a_player, a_game);
    Game& scratch = a_player.m_scratch;
    // The score was copied from the real game, so the gain is the difference: 500 before and 530
    // after gives 30 points.
    int64_t before = scratch.m_score;
    swapTiles(scratch, a_swap.x1, a_swap.y1, a_swap.x2, a_swap.y2);
    int removed = 0;
    // copyPosition cleared the events, so those counted here come from this swap alone.
    for (const BoardEvent& event : scratch.m_events)
        removed += event.type == Removed;
    return {int64_t(scratch.m_score) - before, removed};
}

int movesAfter(Player& a_player, const Game& a_game, const Swap& a_swap)
{
    loadScratch(a_player, a_game);
    playSwap(a_player.m_scratch, a_swap, nullptr);
    gameLegalSwaps(a_player.m_scratch, a_player.m_rolloutSwaps);
    return int(a_player.m_rolloutSwaps.size());
}

// Points of one rollout: the swap with its simulated cascade, then random moves.
int64_t rollout(Player& a_player, const Game& a_game, const Swap& a_swap)
{
    loadScratch(a_player, a_game);
    Game& scratch = a_player.m_scratch;
    int64_t before = scratch.m_score;
    SwapOutcome result = playSwap(scratch, a_swap, nullptr);
    // Stops early when the game has ended or the cascade was cut. With c_rolloutMoves at 8, a
    // rollout plays at most nine swaps, the tried one included.
    for (int move = 0; move < c_rolloutMoves && !result.m_ended && !result.m_cut; ++move)
    {
        gameLegalSwaps(scratch, a_player.m_rolloutSwaps);
        if (a_player.m_rolloutSwaps.empty())
            break;
        const Swap& next = a_player.m_rolloutSwaps[drawBelow(a_player.m_random, int(a_player.m_rolloutSwaps.size()))];
        result = playSwap(scratch, next, nullptr);
    }
    return int64_t(scratch.m_score) - before;
}

Swap searchSwap(Player& a_player, const Game& a_game, const std::vector<Swap>& a_legal)
{
    size_t n = a_legal.size();
    std::vector<double> total(n, 0.0);
    std::vector<int> visits(n, 0);
    int budget = a_player.m_budget;
    // Every swap gets a first rollout, in the list's order. A budget below the number of
    // swaps gives its rollouts to that many of them, drawn without repetition from the
    // persona's own sequence, and the others are not looked at.
    std::vector<size_t>& first = a_player.m_firstRollouts;
    first.resize(n);
    for (size_t i = 0; i < n; ++i)
        first[i] = i;
    // A partial shuffle: step k swaps in one of the n - k entries not yet fixed. With 5 swaps and
    // a budget of 3, it draws below 5, 4 and 3, and the first three entries are distinct swaps.
    if (budget < int(n))
        for (size_t k = 0; k < size_t(budget); ++k)
            std::swap(first[k], first[k + size_t(drawBelow(a_player.m_random, int(n - k)))]);
    double scale = 1.0;  // exploration in points: the largest rollout value seen so far
    a_player.m_rollouts = 0;
    for (int r = 0; r < budget; ++r)
    {
        size_t pick = 0;
        if (r < int(n))
            pick = first[size_t(r)];
        else
        {
            double best = -1.0;
            for (size_t i = 0; i < n; ++i)
            {
                // Reached once r is at least n, when each swap has a visit, so the division is
                // sound. Mean plus bonus: with r = 100, the bonus factor is about 0.96 after 10
                // visits and 0.61 after 25, so rarely tried swaps get another look.
                double ucb = total[i] / visits[i] + scale * std::sqrt(2.0 * std::log(double(r)) / visits[i]);
                if (ucb > best)
                {
                    best = ucb;
                    pick = i;
                }
            }
        }
        double value = double(rollout(a_player, a_game, a_legal[pick]));
        // Rollouts are worth points, not 0 to 1, so the bonus grows with the largest value seen to
        // stay comparable with the means.
        if (value > scale)
            scale = value;
        total[pick] += value;
        ++visits[pick];
        ++a_player.m_rollouts;
    }
    // The most visited swap, ties to the better mean; a swap never rolled out is never played.
    size_t best = 0;
    // At equal visits the larger total is also the larger mean, so no division is needed, which
    // matters where visits are 0.
    for (size_t i = 1; i < n; ++i)
        if (visits[i] > visits[best] || (visits[i] == visits[best] && total[i] > total[best]))
            best = i;
    return a_legal[best];
}

}  // namespace

const std::vector<std::string>& personaNames()
{
    static const std::vector<std::string> s_names = [] {
        std::vector<std::string> names;
        for (const auto& entry : personaTable())
            names.push_back(entry.first);
        return names;
    }();
    return s_names;
}

bool findPersona(const std::string& a_name, PersonaKind& a_kind)
{
    for (const auto& entry : personaTable())
    {
        if (entry.first == a_name)
        {
            a_kind = entry.second;
            return true;
        }
    }
    return false;
}

bool parsePersona(const std::string& a_spec, PersonaKind& a_kind, int& a_budget)
{
    size_t colon = a_spec.find(':');
    // Without a colon substr takes the whole text. a_kind is already set when a bad parameter
    // makes the call return false later.
    if (!findPersona(a_spec.substr(0, colon), a_kind))
        return false;
    if (colon == std::string::npos)
        return true;
    std::string digits = a_spec.substr(colon + 1);
    // Seven digits are enough for c_maxBudget and keep atoi within an int.
    if (a_kind != PersonaKind::Search || digits.empty() || digits.size() > 7 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int budget = atoi(digits.c_str());
    if (budget < 1 || budget > c_maxBudget)
        return false;
    a_budget = budget;
    return true;
}

std::string personaBaseName(const std::string& a_spec)
{
    return a_spec.substr(0, a_spec.find(':'));
}

void initPlayer(Player& a_player, PersonaKind a_kind, int a_budget, const GameDB& a_gameDB)
{
    a_player.m_kind = a_kind;
    a_player.m_budget = a_budget;
    a_player.m_scratch.m_gameDB = a_gameDB;
    // These flags and the rule data stay for the player's lifetime, since copyPosition does not
    // touch them.
    a_player.m_scratch.m_simulated = true;
    a_player.m_scratch.m_ownDraws = true;
}

void releasePlayer(Player& a_player)
{
    destroyGame(a_player.m_scratch);
}

Swap chooseSwap(Player& a_player, const Game& a_game, const std::vector<Swap>& a_legal)
{
    size_t n = a_legal.size();
    // A single legal swap needs no simulation, but still uses up one draw.
    if (a_player.m_kind == PersonaKind::Random || n == 1)
        return a_legal[drawBelow(a_player.m_random, int(n))];
    if (a_player.m_kind == PersonaKind::Search)
        return searchSwap(a_player, a_game, a_legal);

    // The other personas rank every legal swap by one number, larger is better.
    std::vector<Swap>& best = a_player.m_candidates;
    best.clear();
    int64_t bestValue = 0;
    for (const Swap& swap : a_legal)
    {
        int64_t value = 0;
        switch (a_player.m_kind)
        {
        case PersonaKind::GreedyScore: value = firstStep(a_player, a_game, swap).points; break;
        // The negated value lets the least personas share the search for the maximum: gains of 30
        // and 90 become -30 and -90, and -30 wins.
        case PersonaKind::LeastScore: value = -firstStep(a_player, a_game, swap).points; break;
        case PersonaKind::BiggestMatch: value = firstStep(a_player, a_game, swap).removed; break;
        case PersonaKind::MostMoves: value = movesAfter(a_player, a_game, swap); break;
        case PersonaKind::FewestMoves: value = -movesAfter(a_player, a_game, swap); break;
        default: break;
        }
        // A better value empties the list, then the test below adds the swap itself, so the list
        // holds exactly the swaps tied for the best. The first swap always enters, even with a
        // negative value.
        if (best.empty() || value > bestValue)
        {
            best.clear();
            bestValue = value;
        }
        if (value == bestValue)
            best.push_back(swap);
    }
    return best[drawBelow(a_player.m_random, int(best.size()))];
}

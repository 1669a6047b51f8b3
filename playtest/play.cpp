#include "play.h"

#include <cstring>

namespace
{

// Adds one step that found a pattern to the game's row.
void countStep(GameRecord& a_record, const Game& a_game, int64_t a_points)
{
    int removed = 0;
    for (const BoardEvent& event : a_game.m_events)
        removed += event.type == Removed;
    a_record.m_tilesRemoved += removed;
    ++a_record.m_steps;
    const std::vector<Pattern>& patterns = a_game.m_gameDB.m_patterns;
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        if (int64_t(patterns[i].m_score) == a_points && patterns[i].m_tiles == removed)
        {
            ++a_record.m_fired[i];
            a_record.m_points[i] += a_points;
            return;
        }
    }
}

}  // namespace

SwapOutcome playSwap(Game& a_game, const Swap& a_swap, GameRecord* a_record)
{
    SwapOutcome result;
    a_game.m_events.clear();
    int64_t before = a_game.m_score;
    result.m_accepted = swapTiles(a_game, a_swap.x1, a_swap.y1, a_swap.x2, a_swap.y2);
    if (!result.m_accepted)
        return result;
    int depth = 0;
    while (true)
    {
        bool found = a_game.m_score != before;
        for (const BoardEvent& event : a_game.m_events)
            result.m_ended |= event.type == NoMoreMoves;
        if (!found)
            break;
        ++depth;
        if (a_record)
            countStep(*a_record, a_game, int64_t(a_game.m_score) - before);
        a_game.m_events.clear();
        before = a_game.m_score;
        checkForMoreMatches(a_game);
    }
    a_game.m_events.clear();
    if (a_record && depth > 0)
    {
        ++a_record->m_depths[(depth < c_depthBuckets ? depth : c_depthBuckets) - 1];
        if (depth > a_record->m_maxDepth)
            a_record->m_maxDepth = depth;
    }
    return result;
}

void copyPosition(Game& a_to, const Game& a_from)
{
    const Board& from = a_from.m_board;
    Board& to = a_to.m_board;
    if (!to.m_board || to.m_width != from.m_width || to.m_height != from.m_height)
    {
        destroyBoard(to);
        createBoard(to, from.m_width, from.m_height);
    }
    if (to.m_board && from.m_board)
        memcpy(to.m_board, from.m_board, sizeof(TileTypeID) * size_t(from.m_width) * size_t(from.m_height));
    a_to.m_score = a_from.m_score;
    a_to.m_tileTypes = a_from.m_tileTypes;
    a_to.m_events.clear();
}

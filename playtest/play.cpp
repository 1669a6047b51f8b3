/*
 * Plays one swap through playMove and turns its cascade into counts. playSwap passes countStep as
 * the observer, which sorts each step into the game's row and the step list, and adds the depth
 * itself once the move is over. Lookahead passes neither and so runs without an observer, after
 * copyPosition has set up its board.
 */
#include "play.h"

namespace
{

struct StepSinks
{
    GameRecord* m_record;
    std::vector<CascadeStep>* m_steps;
};

// Adds every step that found a pattern to the game's row and the step list.
void countStep(void* a_context, const Game&, const CascadeStep& a_step)
{
    if (a_step.m_pattern < 0)
        return;
    StepSinks& sinks = *static_cast<StepSinks*>(a_context);
    if (sinks.m_steps)
        sinks.m_steps->push_back(a_step);
    GameRecord* record = sinks.m_record;
    if (!record)
        return;
    ++record->m_steps;
    record->m_tilesRemoved += a_step.m_removed;
    // m_fired and m_points must already have an entry for each pattern; they are not grown here.
    ++record->m_fired[size_t(a_step.m_pattern)];
    record->m_points[size_t(a_step.m_pattern)] += a_step.m_points;
}

}  // namespace

SwapOutcome playSwap(Game& a_game, const Swap& a_swap, GameRecord* a_record, std::vector<CascadeStep>* a_steps)
{
    StepSinks sinks{a_record, a_steps};
    bool observe = a_record || a_steps;
    MoveResult result = playMove(a_game, a_swap.x1, a_swap.y1, a_swap.x2, a_swap.y2, observe ? countStep : nullptr,
                                 &sinks);
    if (a_record && result.m_steps > 0)
    {
        int depth = result.m_steps;
        // Depth 1 goes to index 0; depths of 12 and more share index 11.
        ++a_record->m_depths[(depth < c_depthBuckets ? depth : c_depthBuckets) - 1];
        if (depth > a_record->m_maxDepth)
            a_record->m_maxDepth = depth;
    }
    return {result.m_accepted, result.m_ended, result.m_cut};
}

void copyPosition(Game& a_to, const Game& a_from)
{
    copyBoard(a_to.m_board, a_from.m_board);
    // The list known for the former board does not fit the copied one.
    a_to.m_legalSwapsKnown = false;
    a_to.m_score = a_from.m_score;
    a_to.m_tileTypes = a_from.m_tileTypes;
    a_to.m_events.clear();
}

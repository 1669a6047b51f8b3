/*
 * Turns recorded games into text, as a replay to read or as a moves file. formatReplay has
 * gameBlocks cut each game into blocks of lines, a start, one per move and an end, and then prints
 * one game straight through or joins two block by block. The block structure is what keeps move k
 * of both games side by side when their cascades differ in length. formatMovesFile works from the
 * same replay but writes the swaps and seeds instead of boards.
 */
#include "replay.h"

#include <algorithm>
#include <cstdio>

#include "shapes.h"

namespace
{

std::string tileCode(int a_type, int a_types)
{
    // Up to 26 types, type 0 is A and type 25 is Z. The choice hangs on the number of types and
    // not just on this tile, so one board does not mix letters with numbers; with 30 types, type 7
    // prints as 07.
    if (a_types <= 26 && a_type >= 0 && a_type < 26)
        return std::string(1, char('A' + a_type));
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%02d", a_type);
    return buffer;
}

std::vector<std::string> boardLines(const std::vector<int>& a_cells, const PlaytestSettings& a_settings)
{
    std::vector<std::string> lines;
    for (int y = 0; y < a_settings.m_height; ++y)
    {
        std::string line = "  |";
        for (int x = 0; x < a_settings.m_width; ++x)
        {
            // Cells are stored row by row: at width 10, x 3 and y 2 is cell 23. A cell beyond the
            // end of the list prints as a question mark.
            size_t at = size_t(y * a_settings.m_width + x);
            line += " " + (at < a_cells.size() ? tileCode(a_cells[at], a_settings.m_tileTypes) : std::string("?"));
        }
        lines.push_back(line + " |");
    }
    return lines;
}

std::string stepLabel(const RuleSet& a_ruleSet, int a_pattern)
{
    const std::vector<Pattern>& patterns = a_ruleSet.m_gameDB.m_patterns;
    // A step without a pattern, or one outside this rule set's table, gets a question mark instead
    // of an index out of range.
    if (a_pattern < 0 || size_t(a_pattern) >= patterns.size())
        return "?";
    size_t i = size_t(a_pattern);
    // The names may be fewer than the patterns or absent; patternLabel then gets an empty name
    // along with the id.
    return patternLabel(i < a_ruleSet.m_names.size() ? a_ruleSet.m_names[i] : std::string(), patterns[i].m_id);
}

std::string endText(const GameRecord& a_record)
{
    char buffer[160];
    snprintf(buffer, sizeof buffer, "end: %s after %i moves, score %lld", a_record.m_cap ? "cap" : "no_moves",
             a_record.m_moves, (long long)a_record.m_score);
    return buffer;
}

// One game as blocks of lines: the start, then one block per move, then its end.
std::vector<std::vector<std::string>> gameBlocks(const PlaytestSettings& a_settings, const ReplayedGame& a_game)
{
    std::vector<std::vector<std::string>> blocks;
    char buffer[200];
    std::vector<std::string> start = {a_game.m_title};
    snprintf(buffer, sizeof buffer, "game %i, seed %u; the board dealt:", a_game.m_record->m_game,
             a_game.m_record->m_seed);
    start.push_back(buffer);
    for (const std::string& line : boardLines(a_game.m_replay->m_start, a_settings))
        start.push_back(line);
    blocks.push_back(start);
    const std::vector<ReplayMove>& moves = a_game.m_replay->m_moves;
    // Moves and steps are counted from 1 in the text, while the coordinates stay as recorded.
    for (size_t m = 0; m < moves.size(); ++m)
    {
        const ReplayMove& move = moves[m];
        std::vector<std::string> block;
        snprintf(buffer, sizeof buffer, "move %zu: swap %i,%i with %i,%i", m + 1, move.m_swap.x1, move.m_swap.y1,
                 move.m_swap.x2, move.m_swap.y2);
        block.push_back(buffer);
        // A swap that matched nothing still gets a line, so the block shows that the cascade was
        // empty.
        if (move.m_steps.empty())
            block.push_back("  no pattern");
        for (size_t k = 0; k < move.m_steps.size(); ++k)
        {
            snprintf(buffer, sizeof buffer, "  step %zu: %s +%u", k + 1,
                     stepLabel(*a_game.m_ruleSet, move.m_steps[k].m_pattern).c_str(), move.m_steps[k].m_points);
            block.push_back(buffer);
        }
        snprintf(buffer, sizeof buffer, "  score %lld", (long long)move.m_score);
        block.push_back(buffer);
        for (const std::string& line : boardLines(move.m_board, a_settings))
            block.push_back(line);
        blocks.push_back(block);
    }
    // The end must stay a block of its own with a single line, since formatReplay takes it off the
    // back and reads just that line.
    blocks.push_back({endText(*a_game.m_record)});
    return blocks;
}

}  // namespace

std::string formatReplay(const PlaytestSettings& a_settings, const std::vector<ReplayedGame>& a_games)
{
    std::vector<std::vector<std::vector<std::string>>> games;
    for (const ReplayedGame& game : a_games)
        games.push_back(gameBlocks(a_settings, game));
    // With 12 types the heading says A-L, as A plus 11 is L.
    std::string codes = a_settings.m_tileTypes <= 26
                            ? std::string("tile types as letters A-") + char('A' + a_settings.m_tileTypes - 1)
                            : "tile types as two digits";
    std::string out = "replay (" + codes + ")\n";
    // Anything but a single game goes on to the two-column layout, which reads games[0] and
    // games[1], so a_games must hold one or two games.
    if (games.size() == 1)
    {
        for (const auto& block : games[0])
            for (const std::string& line : block)
                out += line + "\n";
        return out;
    }
    // Side by side: move k of each game on the same lines, the shorter game's column blank.
    size_t width = 0;
    // Measured over the left game's lines alone, as the right column needs no padding. The end
    // line is still among them here, so it counts for the width too.
    for (const auto& block : games[0])
        for (const std::string& line : block)
            width = std::max(width, line.size());
    // Four spaces at least part the columns. This also keeps width - line.size() below from
    // wrapping round, as no left line is longer than width.
    width += 4;
    // Both end lines come last, the first game's at the very end.
    std::vector<std::string> ends;
    // The end blocks come off before the blocks are paired; otherwise the shorter game's end would
    // stand beside a move of the longer one.
    for (auto& game : games)
    {
        ends.push_back(game.back()[0]);
        game.pop_back();
    }
    size_t blocks = std::max(games[0].size(), games[1].size());
    for (size_t b = 0; b < blocks; ++b)
    {
        // Stands in for the block of a game that has run out, so its column stays blank while the
        // other goes on.
        const std::vector<std::string> none;
        const auto& left = b < games[0].size() ? games[0][b] : none;
        const auto& right = b < games[1].size() ? games[1][b] : none;
        // Paired blocks may differ in length, for instance with 1 step against 3, so the longer
        // one sets the number of lines and the next move starts level again.
        for (size_t l = 0; l < std::max(left.size(), right.size()); ++l)
        {
            std::string line = l < left.size() ? left[l] : std::string();
            if (l < right.size())
                line += std::string(width - line.size(), ' ') + right[l];
            out += line + "\n";
        }
    }
    out += a_games[1].m_title + " " + ends[1] + "\n";
    out += a_games[0].m_title + " " + ends[0] + "\n";
    return out;
}

std::string formatMovesFile(const PlaytestSettings& a_settings, const GameRecord& a_record, const Replay& a_replay)
{
    char buffer[160];
    // outputs.cpp knows an earlier moves file by the start of this line, so a change to the word
    // here has to be made in c_outputStarts too.
    std::string out = "swapgrid-moves 1\n";
    snprintf(buffer, sizeof buffer, "size %ix%i\ntiles %i\nseed %u\n", a_settings.m_width, a_settings.m_height,
             a_settings.m_tileTypes, a_record.m_seed);
    out += buffer;
    for (const ReplayMove& move : a_replay.m_moves)
    {
        // Four coordinates, then the seed recorded with the move.
        snprintf(buffer, sizeof buffer, "move %i %i %i %i %u\n", move.m_swap.x1, move.m_swap.y1, move.m_swap.x2,
                 move.m_swap.y2, move.m_seed);
        out += buffer;
    }
    // Carries the reason, the number of moves and the final score, taken from the game's row and
    // not counted from the moves above.
    snprintf(buffer, sizeof buffer, "end %s %i %lld\n", a_record.m_cap ? "cap" : "no_moves", a_record.m_moves,
             (long long)a_record.m_score);
    return out + buffer;
}

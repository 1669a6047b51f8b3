// Score feedback, when the player has chosen it: each match's points rise from its tiles
// and fade ("+50"; a cascade's later steps add their step, "x2", "x3" ...), and the end of
// moves shows a panel with the final score, "NEW BEST" when it beat the record, and a New
// button. Off, nothing here is recorded or drawn. Also the mark of the muted sound.
#include "swapgrid.h"

#include <algorithm>
#include <cstdio>

namespace
{
// About a second: the frame timer's 50 ticks and the display cycle's 60 draws.
const int c_popupFrames = 110;
const int c_popupRise = 40;
const int c_popupFadeFrames = 40;
}  // namespace

void stepScoreFeedback(MyWindow& a_window)
{
    ScoreFeedback& feedback = a_window.m_feedback;
    const Game& game = a_window.m_game;
    if (!a_window.m_settings.m_scoreFeedback || game.m_score < feedback.m_lastScore)
    {
        feedback = ScoreFeedback();
        feedback.m_lastScore = game.m_score;
        if (!a_window.m_settings.m_scoreFeedback)
            return;
    }
    for (ScoreFeedback::Popup& popup : feedback.m_popups)
        ++popup.m_age;
    feedback.m_popups.erase(std::remove_if(feedback.m_popups.begin(), feedback.m_popups.end(),
                                           [](const ScoreFeedback::Popup& p) { return p.m_age >= c_popupFrames; }),
                            feedback.m_popups.end());

    // The events that start in this frame: a swap begins a move's cascade, removals are a
    // step's match (its points already in the score), the end of moves judges the record.
    int removed = 0, sumX = 0, sumY = 0;
    for (const BoardEvent& event : game.m_events)
    {
        if (event.userInit)
            continue;
        if (event.type == Swapped)
            feedback.m_step = 0;
        else if (event.type == Removed)
        {
            ++removed;
            sumX += event.x;
            sumY += event.y;
        }
        else if (event.type == NoMoreMoves)
            feedback.m_newBest = game.m_score > a_window.m_savedState.m_highestScore;
    }
    if (removed == 0)
        return;
    feedback.m_step += 1;
    const int points = game.m_score - feedback.m_lastScore;
    feedback.m_lastScore = game.m_score;
    if (points <= 0)
        return;
    ScoreFeedback::Popup popup;
    popup.m_x = a_window.m_boardX + a_window.m_cellSize * sumX / removed + a_window.m_cellSize / 2;
    popup.m_y = a_window.m_boardY + a_window.m_cellSize * sumY / removed;
    popup.m_points = points;
    popup.m_step = feedback.m_step;
    feedback.m_popups.push_back(popup);
}

void recordScoreFeedback(const MyWindow& a_window, TopLayer& a_top)
{
    a_top.m_muted = mixerMuted(a_window.m_audio.m_mixer);
    a_top.m_popups.clear();
    a_top.m_finalPanel = false;
    a_top.m_newBest = false;
    if (!a_window.m_settings.m_scoreFeedback)
        return;
    for (const ScoreFeedback::Popup& popup : a_window.m_feedback.m_popups)
    {
        ScorePopup shown;
        shown.x = popup.m_x;
        shown.y = popup.m_y - popup.m_age * c_popupRise / c_popupFrames;
        if (popup.m_step >= 2)
            snprintf(shown.text.data(), shown.text.size(), "%i x%i", popup.m_points, popup.m_step);
        else
            snprintf(shown.text.data(), shown.text.size(), "%i", popup.m_points);
        const int left = c_popupFrames - popup.m_age;
        shown.alpha = left >= c_popupFadeFrames ? 255 : 255 * left / c_popupFadeFrames;
        a_top.m_popups.push_back(shown);
    }
    a_top.m_finalPanel = a_window.m_noMoreMoves;
    a_top.m_newBest = a_window.m_noMoreMoves && a_window.m_feedback.m_newBest;
}

bool finalPanelShown(const MyWindow& a_window)
{
    return a_window.m_settings.m_scoreFeedback && a_window.m_noMoreMoves;
}

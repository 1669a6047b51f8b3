// The window's frames: the title sequence, and the play screen with the animation of the
// rules' board events. A cascade step's events play in parallel; once all of them have
// finished the canvas is rebuilt from the board and the rules are asked for the next step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common.h"
#include "curves.h"
#include "swapgrid.h"
#include "swapgrid_record.h"

namespace
{
// Every event starts with this many frames, and initEvent lengthens moves by their delay. A
// removal keeps 14, so a delay of 7 or more leaves it no frames to fly.
const int c_eventFrames = 14;
// The slide draws frames 0 to 20 inclusive, 21 in all, because the curve reaches its end only at
// 20 / 20.
const int c_lastSlideFrame = 20;
const int c_slideDistance = 350;
const vec2i c_scorePosition = {c_scoreTargetX, c_scoreTargetY};

// Draws one frame of the title and advances its counter. The phase limits must ascend in the order
// they are tested. The last phase has no end of its own: the Play button stays until m_introFrame
// is made negative elsewhere.
void drawTitleSequence(MyWindow& a_window, int a_x1, int a_y1, int a_x2, int a_y2)
{
    // The qualified call is needed: a plain onDraw would dispatch back to MyWindow::onDraw, which
    // calls this function while the title runs.
    a_window.CanvasWindow::onDraw(a_x1, a_y1, a_x2, a_y2);
    Image& backBuffer = a_window.m_backBuffer;
    const int n = a_window.m_introFrame;
    if (n < c_splashFrame)
    {
        drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, uint8_t(c_titleFadeStep * n));
    }
    else if (n < c_titleHoldFrame)
    {
        drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, 255);
        // Counting from c_splashFrame starts this fade at 0. The product must stay within 255 up
        // to the phase's last frame, since uint8_t wraps.
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_splashImage,
                                           uint8_t(c_titleFadeStep * (n - c_splashFrame)));
    }
    else if (n < c_titleFadeOutFrame)
    {
        drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, 255);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_splashImage, 255);
    }
    else if (n < c_playButtonFrame)
    {
        // Counts down to a single fade step on the last frame before the button. All three images
        // share the alpha, so the gradient drawn first shows through them evenly.
        const uint8_t alpha = uint8_t(c_titleFadeStep * (c_playButtonFrame - n));
        drawTestGradient(backBuffer);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_backgroundImage, alpha);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, alpha);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_splashImage, alpha);
    }
    else
    {
        drawTestGradient(backBuffer);
        const Rect play = playButtonRect(a_window.width(), a_window.height());
        a_window.drawButton(play.x, play.y, play.w, play.h, "Play");
    }
    // Title time is counted in draws, not in milliseconds: a draw caused by a resize advances it
    // just as a timer draw does.
    a_window.m_introFrame += 1;
}

// Progress of an event's movement after its delay of 2 x delay frames. A removal delayed
// to the end of its fade has no frames left to fly: it counts as arrived.
float delayedProgress(const BoardEvent& a_event)
{
    // Example for a move with delay 3: frames is 14 + 6 = 20 and span is 14, so frames 0 to 6 give
    // 0, frame 13 gives 0.5 and frame 19 gives 13/14.
    const int span = a_event.frames - 2 * a_event.delay;
    if (span <= 0)
        return 1.0f;
    return float(std::max(a_event.frame - 2 * a_event.delay, 0)) / float(span);
}

// A removed tile flies from its cell to the score digits, bending toward a point up and
// to the left of the cell.
vec2i removedFlightPosition(const MyWindow& a_window, const BoardEvent& a_event)
{
    const vec2i start = {a_window.m_boardX + a_event.x * a_window.m_cellSize,
                         a_window.m_boardY + a_event.y * a_window.m_cellSize};
    const vec2i bend = {start.x - 70, start.y - 70};
    // The position depends only on the event and the window's layout, so onDraw can call this
    // again to place sparkles along the same path.
    return bezierCurve(start, bend, c_scorePosition, easeOutCurve(delayedProgress(a_event)));
}

// animateEvent indexes the canvas items directly and relies on this check having passed just
// before. A swap needs both of its items; types that touch no item pass.
bool eventItemsExist(MyWindow& a_window, const BoardEvent& a_event)
{
    switch (a_event.type)
    {
    case Removed:
    case Added:
    case Moved:
        return canvasItem(a_window.m_canvas, a_event.itemIndex) != nullptr;
    case Swapped:
        return canvasItem(a_window.m_canvas, a_event.itemIndex) != nullptr &&
               canvasItem(a_window.m_canvas, a_event.newItemIndex) != nullptr;
    default:
        return true;
    }
}

// Runs once per event, on its first advanceEvent, because the rules append events without frame
// counters.
void initEvent(MyWindow& a_window, BoardEvent& a_event)
{
    a_event.frame = 0;
    a_event.frames = c_eventFrames;
    // Without this flag an Added event would put another tile on the canvas every frame. onDraw
    // also reads it to tell whether the counters are valid.
    a_event.userInit = true;
    switch (a_event.type)
    {
    case Added:
        a_event.itemIndex = canvasAddTile(a_window.m_canvas, a_window.m_boardX + a_event.newX * a_window.m_cellSize,
                                          a_window.m_boardY + a_event.newY * a_window.m_cellSize,
                                          a_window.m_spriteSheet, a_event.value);
        break;
    case Moved:
        // The delay is added on top, so a delayed move still gets its full 14 frames of motion.
        a_event.frames += 2 * a_event.delay;
        break;
    case NoMoreMoves:
        // Set during the event pass, so the check after the pass already sees it and does not ask
        // the rules for another step.
        a_window.m_noMoreMoves = true;
        // With zero frames the event finishes in this same pass and never reaches animateEvent,
        // where the count is a denominator.
        a_event.frames = 0;
        printf("no more moves\n");
        // The finished game's record is kept now: players close the window at this point.
        raiseRecord(a_window.m_savedState, a_window.m_game.m_score);
        a_window.save();
        break;
    default:
        break;
    }
}

// Requires frame < frames and existing items. Apart from Swapped, each case computes the item's
// state afresh from the frame number, so nothing accumulates between frames.
void animateEvent(MyWindow& a_window, BoardEvent& a_event)
{
    std::vector<CanvasItem>& items = a_window.m_canvas.m_items;
    const int cellSize = a_window.m_cellSize;
    // Linear progress over the whole life, delay included. It stops one frame short of 1; the
    // rebuilt canvas then shows the tiles at rest.
    const Ratio<int> fraction(a_event.frame, a_event.frames);
    switch (a_event.type)
    {
    case Removed:
    {
        CanvasItem& item = items[a_event.itemIndex];
        const float t = delayedProgress(a_event);
        const vec2i position = removedFlightPosition(a_window, a_event);
        // The fade ignores the delay while the flight waits for it: with delay 3, frame 7 is half
        // faded but only 1/8 of the way through its flight time.
        item.m_alpha = uint8_t(lerp(255, 0, fraction));
        item.m_x = position.x;
        item.m_y = position.y;
        item.m_mode = SpriteMode::ScaledAlphaConstantAlpha;
        item.m_scaleX = item.m_scaleY = easeOutElasticCurve(t);
        break;
    }
    case Added:
    {
        CanvasItem& item = items[a_event.itemIndex];
        item.m_x = a_window.m_boardX + cellSize * a_event.newX;
        // Only the row changes: the tile drops from y to newY within its destination column, while
        // its alpha rises from 32.
        item.m_y = a_window.m_boardY + lerp(cellSize * a_event.y, cellSize * a_event.newY, fraction);
        item.m_alpha = uint8_t(lerp(32, 255, fraction));
        break;
    }
    case Moved:
    {
        CanvasItem& item = items[a_event.itemIndex];
        const float t = delayedProgress(a_event);
        const float e = easeInOutBackCurve(t);
        const int startX = a_window.m_boardX + a_event.x * cellSize;
        const int startY = a_window.m_boardY + a_event.y * cellSize;
        item.m_y = int(float(startY) + e * float(cellSize * a_event.newY - cellSize * a_event.y));
        item.m_x = int(float(startX) + e * float(cellSize * a_event.newX - cellSize * a_event.x));
        // Squash and stretch while the tile overshoots its target.
        if (t > 0.7 && t < 0.9)
        {
            item.m_mode = SpriteMode::ScaledAlphaConstantAlpha;
            // With e = 1.1 the width becomes 1.331 and the height 0.669. While e is at most 1 both
            // stay 1, and the height never falls below 0.2.
            item.m_scaleX = float(std::max(1.0, std::pow(double(e), 3)));
            item.m_scaleY = float(std::max(0.2, 2.0 - double(item.m_scaleX)));
        }
        else
        {
            // The reset is needed because the item keeps its last scale; without it the tile would
            // stay squashed after the window closes.
            item.m_mode = SpriteMode::Alpha;
            item.m_scaleX = 1.0f;
            item.m_scaleY = 1.0f;
        }
        break;
    }
    case Swapped:
        // Whole items change places, positions included, so this changes which index holds which
        // tile. Events later in the list see the new indices in the same pass.
        std::swap(items[a_event.itemIndex], items[a_event.newItemIndex]);
        // Clearing the type keeps the next frame from swapping back. The event still counts its
        // remaining frames, which holds the cascade step open.
        a_event.type = None;
        break;
    default:
        break;
    }
}

// One frame of one event; true when the event has finished. An event whose canvas item
// is gone (the canvas was rebuilt under it) finishes without touching the canvas.
bool advanceEvent(MyWindow& a_window, BoardEvent& a_event)
{
    if (!a_event.userInit)
        initEvent(a_window, a_event);
    if (a_event.frame < a_event.frames && eventItemsExist(a_window, a_event))
    {
        animateEvent(a_window, a_event);
        a_event.frame += 1;
        return false;
    }
    // An event that has used up its frames returns true again on each later pass, which lets
    // onDraw compare its count with the list size. The cleared type also ends a removal's
    // sparkles.
    a_event.type = None;
    return true;
}

}  // namespace

void drawSelectedTile(MyWindow& a_window, int a_item)
{
    const CanvasItem* item = canvasItem(a_window.m_canvas, a_item);
    if (!item)
        return;
    drawSprite(a_window.m_backBuffer, item->m_x, item->m_y, *item->m_sprite, 255, SpriteMode::MaskConstantAlpha, 1.0f,
               1.0f);
    if (const Sprite* mark = sheetSprite(a_window.m_spriteSheet, c_selectionMarkSprite))
        drawSprite(a_window.m_backBuffer, item->m_x, item->m_y, *mark, 255, SpriteMode::MaskConstantAlpha, 1.0f, 1.0f);
}

void MyWindow::onDraw(int x1, int y1, int x2, int y2)
{
    // The idle sparkle lives for the whole run, across new games.
    static int s_f = 0;
    static int s_sparkleX = 4;
    static int s_sparkleY = 5;
    static int s_sparkleDelay = 50;

    // Requested before the title's early return, so both screens keep asking for the next frame.
    refresh();
    if (m_introFrame >= 0)
    {
        drawTitleSequence(*this, x1, y1, x2, y2);
        return;
    }

    // The counter moves on to 1 further down, so the sound plays once per slide; -1 means no
    // slide.
    if (m_boardSlideFrame == 0)
        playGameSound(*this, GameSound::Button);
    playStartingEventSounds(*this);
    int finished = 0;
    for (BoardEvent& event : m_game.m_events)
        if (advanceEvent(*this, event))
            ++finished;
    // The first test keeps an empty list, where 0 equals 0, from rebuilding the canvas every
    // frame.
    if (finished > 0 && finished == int(m_game.m_events.size()))
    {
        // The list is cleared before the rules run, since they append the next step's events to
        // it.
        m_game.m_events.clear();
        populateCanvasItems();
        if (!m_noMoreMoves)
            checkForMoreMatches(m_game);
    }

    int offset = 0;
    if (m_boardSlideFrame >= 0)
    {
        offset = lerp(c_slideDistance, 0, easeOutBackCurve(m_boardSlideFrame / double(c_lastSlideFrame)));
        m_boardSlideFrame += 1;
        if (m_boardSlideFrame > c_lastSlideFrame)
            m_boardSlideFrame = -1;
    }

    drawTestGradient(m_backBuffer);
    drawImageWithAlpha(m_backBuffer, offset + m_boardX - c_gridFrameMargin, m_boardY - c_gridFrameMargin, m_gridImage);
    // The base class uses only the first two arguments, as the canvas's position, so the slide
    // offset goes in place of x1.
    CanvasWindow::onDraw(offset, 0, x2, y2);
    drawSelectedTile(*this, m_selectedItem);
    drawKeyboardMarks(*this, offset);

    // Only events the pass has started have a flight: those the rules appended just now
    // carry no frame counters yet.
    for (const BoardEvent& event : m_game.m_events)
    {
        if (event.type == Removed && event.userInit)
        {
            // The pass has already advanced the frame, so the sparkles run one step ahead of the
            // tile.
            const vec2i position = removedFlightPosition(*this, event);
            drawSparkles(position.x, position.y, 3, event.frame, 15.0 + event.frame);
        }
    }

    // Guards the remainders below against a board with no cells.
    if (m_game.width() > 0 && m_game.height() > 0)
    {
        s_f += 1;
        // Visible for counts 1 to 19, then dark until the count passes the delay of 10 to 79. A
        // delay under 20 moves the sparkle on at count 20, with no dark pause.
        if (s_f < 20)
        {
            drawSparkles(m_boardX + m_cellSize * s_sparkleX, m_boardY + m_cellSize * s_sparkleY, 1, s_f, 10.0 + s_f);
        }
        else if (s_f > s_sparkleDelay)
        {
            s_sparkleX = rand() % m_game.width();
            s_sparkleY = rand() % m_game.height();
            s_sparkleDelay = rand() % 70 + 10;
            s_f = 0;
        }
    }

    char scoreLine[256];
    snprintf(scoreLine, sizeof(scoreLine), "Highest %04i   Score %04i", m_savedState.m_highestScore, m_game.m_score);
    drawText(c_scoreLineX, c_scoreLineY, scoreLine);
    if (m_noMoreMoves)
        drawText(c_noMoreMovesX, c_noMoreMovesY, "NO MORE MOVES");

    const Rect dialog = dialogRect(width(), height());
    drawDialog(dialog.x, dialog.y, dialog.w, dialog.h);
    const Rect button = newButtonRect(width(), height());
    drawButton(button.x, button.y, button.w, button.h, "New");
}

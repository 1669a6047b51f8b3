// The play screen: the board sliding in, the animation of the rules' board events and the
// cascade loop, the idle sparkle, and the record of each frame, which swapgrid_frame.cpp
// draws. A
// cascade step's events play in parallel; once all of them have finished the canvas is
// rebuilt from the board and the rules are asked for the next step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "common.h"
#include "curves.h"
#include "swapgrid.h"
#include "swapgrid_record.h"
#include "swapgrid_screens.h"

namespace
{
const int c_eventFrames = 14;
const int c_lastSlideFrame = 20;
const int c_slideDistance = 350;
const vec2i c_scorePosition = {c_scoreTargetX, c_scoreTargetY};

// Progress of an event's movement after its delay of 2 x delay frames. A removal delayed
// to the end of its fade has no frames left to fly: it counts as arrived.
float delayedProgress(const BoardEvent& a_event)
{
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
    return bezierCurve(start, bend, c_scorePosition, easeOutCurve(delayedProgress(a_event)));
}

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

void initEvent(MyWindow& a_window, BoardEvent& a_event)
{
    a_event.frame = 0;
    a_event.frames = c_eventFrames;
    a_event.userInit = true;
    switch (a_event.type)
    {
    case Added:
        a_event.itemIndex = canvasAddTile(a_window.m_canvas, a_window.m_boardX + a_event.newX * a_window.m_cellSize,
                                          a_window.m_boardY + a_event.newY * a_window.m_cellSize,
                                          a_window.m_spriteSheet, a_event.value);
        break;
    case Moved:
        a_event.frames += 2 * a_event.delay;
        break;
    case NoMoreMoves:
        a_window.m_noMoreMoves = true;
        a_event.frames = 0;
        printf("no more moves\n");
        // The finished game's record is kept now: players close the window at this point.
        raiseRecord(a_window.m_savedState, recordedScore(a_window));
        a_window.save();
        break;
    default:
        break;
    }
}

void animateEvent(MyWindow& a_window, BoardEvent& a_event)
{
    std::vector<CanvasItem>& items = a_window.m_canvas.m_items;
    const int cellSize = a_window.m_cellSize;
    const Ratio<int> fraction(a_event.frame, a_event.frames);
    switch (a_event.type)
    {
    case Removed:
    {
        CanvasItem& item = items[a_event.itemIndex];
        const float t = delayedProgress(a_event);
        const vec2i position = removedFlightPosition(a_window, a_event);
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
            item.m_scaleX = float(std::max(1.0, std::pow(double(e), 3)));
            item.m_scaleY = float(std::max(0.2, 2.0 - double(item.m_scaleX)));
        }
        else
        {
            item.m_mode = SpriteMode::Alpha;
            item.m_scaleX = 1.0f;
            item.m_scaleY = 1.0f;
        }
        break;
    }
    case Swapped:
        std::swap(items[a_event.itemIndex], items[a_event.newItemIndex]);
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
    a_event.type = None;
    return true;
}

}  // namespace

namespace
{
// Everything the play screen's drawing reads; see swapgrid_frame.h.
void recordPlayScreen(const MyWindow& a_window, int a_offset, const KeyboardMarks& a_keys, const SparkleDraw* a_sparkle,
                      FrameRecord& a_record)
{
    recordCommon(a_window, a_record);
    a_record.m_titlePhase = -1;
    BackdropLayer& backdrop = a_record.m_backdrop;
    backdrop.m_offset = a_offset;
    backdrop.m_boardX = a_window.m_boardX;
    backdrop.m_boardY = a_window.m_boardY;
    backdrop.m_grid = markImage(boardFrameImage(a_window));
    BoardLayer& board = a_record.m_board;
    board.m_cellSize = a_window.m_cellSize;
    board.m_tiles.m_items = a_window.m_canvas.m_items;
    board.m_selectedItem = a_window.m_selectedItem;
    board.m_keys = a_keys;
    TopLayer& top = a_record.m_top;
    top.m_highestScore = a_window.m_savedState.m_highestScore;
    top.m_score = a_window.m_game.m_score;
    top.m_noMoreMoves = a_window.m_noMoreMoves;
    markSheet(top.m_dialog, a_window.m_dialogSheet);
    recordScoreFeedback(a_window, top);
    SparkleLayer& sparkles = a_record.m_sparkles;
    sparkles.m_flights.clear();
    for (const BoardEvent& event : a_window.m_game.m_events)
    {
        if (event.type == Removed && event.userInit)
        {
            const vec2i position = removedFlightPosition(a_window, event);
            sparkles.m_flights.push_back({position.x, position.y, 3, event.frame, float(15.0 + event.frame)});
        }
    }
    sparkles.m_sparkleShown = a_sparkle != nullptr;
    sparkles.m_sparkle = a_sparkle ? *a_sparkle : SparkleDraw();
}

// One frame of the play screen: the sounds that start in it, the event pass and the end of
// a cascade step, the slide-in, the keyboard's marks and the idle sparkle.
void playStep(MyWindow& a_window, FrameRecord& a_record)
{
    // The idle sparkle lives for the whole run, across new games.
    static int s_f = 0;
    static int s_sparkleX = 4;
    static int s_sparkleY = 5;
    static int s_sparkleDelay = 50;

    Game& game = a_window.m_game;
    stepMoveScript(a_window);
    if (a_window.m_boardSlideFrame == 0)
        playGameSound(a_window, GameSound::Button);
    playStartingEventSounds(a_window);
    stepScoreFeedback(a_window);
    int finished = 0;
    for (BoardEvent& event : game.m_events)
        if (advanceEvent(a_window, event))
            ++finished;
    if (finished > 0 && finished == int(game.m_events.size()))
    {
        game.m_events.clear();
        a_window.populateCanvasItems();
        if (!a_window.m_noMoreMoves)
            checkForMoreMatches(game);
        // A move played out (or the game over): the kept game follows.
        if (game.m_events.empty())
            keepRunningGame(a_window);
    }

    int offset = 0;
    if (a_window.m_boardSlideFrame >= 0)
    {
        offset = lerp(c_slideDistance, 0, easeOutBackCurve(a_window.m_boardSlideFrame / double(c_lastSlideFrame)));
        a_window.m_boardSlideFrame += 1;
        if (a_window.m_boardSlideFrame > c_lastSlideFrame)
            a_window.m_boardSlideFrame = -1;
    }

    const KeyboardMarks keys = keyboardMarks(a_window);

    // The idle sparkle: shown for its first 19 frames, then after a random pause it moves
    // to a random cell.
    SparkleDraw sparkle;
    bool sparkleShown = false;
    if (game.width() > 0 && game.height() > 0)
    {
        s_f += 1;
        if (s_f < 20)
        {
            sparkle = {a_window.m_boardX + a_window.m_cellSize * s_sparkleX,
                       a_window.m_boardY + a_window.m_cellSize * s_sparkleY, 1, s_f, float(10.0 + s_f)};
            sparkleShown = true;
        }
        // A replay's cascades draw their refills from the rules' sequence alone.
        else if (s_f > s_sparkleDelay && !a_window.m_script.m_running)
        {
            s_sparkleX = rand() % game.width();
            s_sparkleY = rand() % game.height();
            s_sparkleDelay = rand() % 70 + 10;
            s_f = 0;
        }
    }
    recordPlayScreen(a_window, offset, keys, sparkleShown ? &sparkle : nullptr, a_record);
}

void playDraw(MyWindow& a_window, const FrameRecord& a_record, int, int, int, int)
{
    drawPlayFrame(a_record, playPictures(a_window), a_window.m_frames, a_window.m_backBuffer);
}
}  // namespace

PlayPictures playPictures(const MyWindow& a_window)
{
    return {boardFrameImage(a_window), a_window.m_spriteSheet, a_window.m_buttonSheet, a_window.m_dialogSheet};
}

const ScreenOps c_playScreen = {boardKey, boardPointer, playStep, playDraw};

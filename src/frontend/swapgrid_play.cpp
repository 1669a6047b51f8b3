// The play screen: the board sliding in, the animation of the rules' board events and the
// cascade loop, the idle sparkle, and the drawing of its frame from the ready layers. A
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
const char c_newLabel[] = "New";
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
        raiseRecord(a_window.m_savedState, a_window.m_game.m_score);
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

namespace
{
void recordPlayScreen(const MyWindow& a_window, int a_offset, const KeyboardMarks& a_keys, const SparkleDraw* a_sparkle,
                      FrameRecord& a_record)
{
    recordCommon(a_window, a_record);
    a_record.m_titlePhase = -1;
    a_record.m_offset = a_offset;
    a_record.m_boardX = a_window.m_boardX;
    a_record.m_boardY = a_window.m_boardY;
    a_record.m_grid = markImage(a_window.m_gridImage);
    a_record.m_items = a_window.m_canvas.m_items;
    a_record.m_selectedItem = a_window.m_selectedItem;
    a_record.m_keys = a_keys;
    a_record.m_flights.clear();
    for (const BoardEvent& event : a_window.m_game.m_events)
    {
        if (event.type == Removed && event.userInit)
        {
            const vec2i position = removedFlightPosition(a_window, event);
            a_record.m_flights.push_back({position.x, position.y, 3, event.frame, float(15.0 + event.frame)});
        }
    }
    a_record.m_sparkleShown = a_sparkle != nullptr;
    a_record.m_sparkle = a_sparkle ? *a_sparkle : SparkleDraw();
    a_record.m_highestScore = a_window.m_savedState.m_highestScore;
    a_record.m_score = a_window.m_game.m_score;
    a_record.m_noMoreMoves = a_window.m_noMoreMoves;
    a_record.m_dialog = markImage(a_window.m_dialogSheet.m_image);
    a_record.m_dialogSprites = a_window.m_dialogSheet.m_sprites;
}

// The backdrop and the board's frame, from the ready layer where it was made for the same
// values. A layer is made once the same values come twice in a row, so frames that keep
// changing (a slide, a cascade) pay no copy for it.
void drawBackdrop(MyWindow& a_window, const FrameRecord& a_record)
{
    FrameMemory& memory = a_window.m_frames;
    Image& backBuffer = a_window.m_backBuffer;
    if (sameBackdrop(memory.m_backdropFor, a_record))
    {
        backBuffer.m_pixels = memory.m_backdrop.m_pixels;
        return;
    }
    drawTestGradient(backBuffer);
    drawImageWithAlpha(backBuffer, a_record.m_offset + a_window.m_boardX - c_gridFrameMargin,
                       a_window.m_boardY - c_gridFrameMargin, a_window.m_gridImage);
    if (sameBackdrop(memory.m_last, a_record))
    {
        memory.m_backdrop = backBuffer;
        memory.m_backdropFor = a_record;
    }
}

void drawSparkleCalls(MyWindow& a_window, const FrameRecord& a_record)
{
    for (const SparkleDraw& flight : a_record.m_flights)
        a_window.drawSparkles(flight.x, flight.y, flight.count, flight.frame, flight.radius);
    if (a_record.m_sparkleShown)
    {
        const SparkleDraw& sparkle = a_record.m_sparkle;
        a_window.drawSparkles(sparkle.x, sparkle.y, sparkle.count, sparkle.frame, sparkle.radius);
    }
}

// The score line, the notice, the dialog and the New button, drawn over everything else.
void drawTopItems(MyWindow& a_window, const char* a_scoreLine)
{
    a_window.drawText(c_scoreLineX, c_scoreLineY, a_scoreLine);
    if (a_window.m_noMoreMoves)
        a_window.drawText(c_noMoreMovesX, c_noMoreMovesY, "NO MORE MOVES");
    const Rect dialog = dialogRect(a_window.width(), a_window.height());
    a_window.drawDialog(dialog.x, dialog.y, dialog.w, dialog.h);
    const Rect button = newButtonRect(a_window.width(), a_window.height());
    a_window.drawButton(button.x, button.y, button.w, button.h, c_newLabel);
}

// Whether no sparkle touches what drawTopItems draws: the top items may then be drawn
// before the sparkles, and kept in the ready layer below them.
bool sparklesClearOfTop(MyWindow& a_window, const FrameRecord& a_record, const char* a_scoreLine)
{
    const int w = a_window.width(), h = a_window.height();
    const Rect dialog = dialogRect(w, h);
    const Rect button = newButtonRect(w, h);
    int labelX = 0, labelY = 0;
    buttonLabelPosition(button.x, button.y, button.w, button.h, c_newLabel, labelX, labelY);
    const PixelRect top[] = {
        textBounds(c_scoreLineX, c_scoreLineY, a_scoreLine, a_window.m_spriteSheet),
        a_record.m_noMoreMoves ? textBounds(c_noMoreMovesX, c_noMoreMovesY, "NO MORE MOVES", a_window.m_spriteSheet)
                               : PixelRect(),
        {dialog.x, dialog.y, dialog.w, dialog.h},
        {button.x, button.y, button.w, button.h},
        textBounds(labelX, labelY, c_newLabel, a_window.m_spriteSheet),
    };
    auto clear = [&](const SparkleDraw& a_sparkle) {
        const PixelRect bounds = sparkleBounds(a_sparkle, a_window.m_spriteSheet);
        return std::none_of(std::begin(top), std::end(top), [&](const PixelRect& r) { return overlaps(bounds, r); });
    };
    return std::all_of(a_record.m_flights.begin(), a_record.m_flights.end(), clear) &&
           (!a_record.m_sparkleShown || clear(a_record.m_sparkle));
}

// Copies a_rect of a_layer, clipped, into a_dst of the same size.
void restoreFromLayer(Image& a_dst, const Image& a_layer, const PixelRect& a_rect)
{
    const int x1 = std::max(a_rect.x, 0), y1 = std::max(a_rect.y, 0);
    const int x2 = int(std::min<int64_t>(int64_t(a_rect.x) + a_rect.width, a_dst.m_width));
    const int y2 = int(std::min<int64_t>(int64_t(a_rect.y) + a_rect.height, a_dst.m_height));
    for (int y = y1; y < y2 && x1 < x2; ++y)
    {
        const size_t at = size_t(y) * a_dst.m_width + size_t(x1);
        std::copy_n(a_layer.m_pixels.data() + at, x2 - x1, a_dst.m_pixels.data() + at);
    }
}

// The play screen. Where no sparkle touches the top items the screen but the sparkles
// comes from its ready layer (made, like the backdrop's, once the same values come twice),
// and after a frame drawn over the same layer only what that frame's sparkles covered.
void drawPlayScreen(MyWindow& a_window, const FrameRecord& a_record)
{
    FrameMemory& memory = a_window.m_frames;
    char scoreLine[256];
    snprintf(scoreLine, sizeof(scoreLine), "Highest %04i   Score %04i", a_record.m_highestScore, a_record.m_score);
    const bool topBelowSparkles = sparklesClearOfTop(a_window, a_record, scoreLine);
    if (topBelowSparkles && sameTop(memory.m_topFor, a_record))
    {
        const FrameRecord& last = memory.m_last;
        if (sameTop(last, a_record) && sparklesClearOfTop(a_window, last, scoreLine))
        {
            // The buffer holds the ready layer under the last frame's sparkles: only what
            // they covered is put back.
            for (const SparkleDraw& flight : last.m_flights)
                restoreFromLayer(a_window.m_backBuffer, memory.m_top, sparkleBounds(flight, a_window.m_spriteSheet));
            if (last.m_sparkleShown)
                restoreFromLayer(a_window.m_backBuffer, memory.m_top,
                                 sparkleBounds(last.m_sparkle, a_window.m_spriteSheet));
        }
        else
            a_window.m_backBuffer.m_pixels = memory.m_top.m_pixels;
        drawSparkleCalls(a_window, a_record);
        return;
    }
    drawBackdrop(a_window, a_record);
    a_window.CanvasWindow::onDraw(a_record.m_offset, 0, a_window.width(), a_window.height());
    drawSelectedTile(a_window, a_window.m_selectedItem);
    drawKeyboardMarks(a_window, a_record.m_offset, a_record.m_keys);
    if (!topBelowSparkles)
    {
        drawSparkleCalls(a_window, a_record);
        drawTopItems(a_window, scoreLine);
        return;
    }
    drawTopItems(a_window, scoreLine);
    if (sameTop(memory.m_last, a_record))
    {
        memory.m_top = a_window.m_backBuffer;
        memory.m_topFor = a_record;
    }
    drawSparkleCalls(a_window, a_record);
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
    if (a_window.m_boardSlideFrame == 0)
        playGameSound(a_window, GameSound::Button);
    playStartingEventSounds(a_window);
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
        else if (s_f > s_sparkleDelay)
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
    drawPlayScreen(a_window, a_record);
}
}  // namespace

const ScreenOps c_playScreen = {boardKey, boardPointer, playStep, playDraw};

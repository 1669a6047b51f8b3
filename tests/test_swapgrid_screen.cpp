// The window's frames: the title sequence, the slide-in, the animation of each kind of
// board event, the end of a cascade step and the call for the next one, the end of moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common.h"
#include "curves.h"
#include "window_fixture.h"

namespace
{

// Twelve different tiles: no run of three and no move anywhere, so any call of the rules
// shows as an appended NoMoreMoves event.
const std::vector<std::string> c_deadBoard = {"abcd", "efgh", "ijkl"};

// Builds an event for putting straight into the window's list, past the rules. The braces zero the
// fields not named here, so a Swapped event must have its newItemIndex set by the caller, and
// frame starts at 0. For an Added event a_value is the index of the sprite to show.
BoardEvent event(BoardEventType a_type, int a_item, int a_x, int a_y, int a_newX, int a_newY, int a_delay = 0,
                 int a_value = 0)
{
    BoardEvent e{};
    e.type = a_type;
    e.itemIndex = a_item;
    e.x = a_x;
    e.y = a_y;
    e.newX = a_newX;
    e.newY = a_newY;
    e.delay = a_delay;
    e.value = a_value;
    return e;
}

::testing::AssertionResult sameRows(const Image& a_actual, const Image& a_expected, int a_top, int a_bottom)
{
    // One index serves both pixel arrays below, so the sizes must match before the first pixel is
    // read.
    if (a_actual.m_width != a_expected.m_width || a_actual.m_height != a_expected.m_height)
        return ::testing::AssertionFailure() << "sizes differ";
    // Full rows from a_top up to but not including a_bottom are compared. a_bottom is not clipped,
    // so it must not exceed the image height.
    for (int y = a_top; y < a_bottom; ++y)
        for (uint32_t x = 0; x < a_actual.m_width; ++x)
        {
            const size_t i = size_t(y) * a_actual.m_width + x;
            if (a_actual.m_pixels[i] != a_expected.m_pixels[i])
                return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): " << std::hex
                                                     << a_actual.m_pixels[i] << " instead of " << a_expected.m_pixels[i];
        }
    return ::testing::AssertionSuccess();
}

// An image of the same size with its pixels at 0, so that an expected frame can be built up
// without anything left from the window's own drawing.
Image blankLike(const Image& a_image)
{
    Image image;
    image.m_width = a_image.m_width;
    image.m_height = a_image.m_height;
    image.m_pixels.assign(a_image.m_pixels.size(), 0);
    return image;
}

// Compares chosen title frames with the same pictures blended by hand. Frames that are not in the
// table still run, because the counter has to pass through them.
TEST(TitleSequence, EachPhaseShowsItsPicturesAtTheirAlpha)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    struct Case
    {
        int frame;
        bool gradient;
        int backgroundAlpha;  // -1: copied whole
        int titleAlpha;
        int splashAlpha;  // -1: not drawn
    };
    // Alpha moves by 36 a frame: the title has 36 * 6 = 216 on frame 6, the splash 36 * (13 - 7) =
    // 216 on frame 13, and the fade-out 36 * (67 - 60) = 252 on frame 60. Rows must stay in
    // ascending frame order, since the loop below walks them with a single index.
    const Case cases[] = {
        {0, false, -1, 0, -1},  {6, false, -1, 216, -1}, {7, false, -1, 255, 0},   {13, false, -1, 255, 216},
        {14, false, -1, 255, 255}, {59, false, -1, 255, 255}, {60, true, 252, 252, 252}, {66, true, 36, 36, 36},
    };
    size_t next = 0;
    for (int n = 0; n <= 66; ++n)
    {
        // The counter still holds n before the call, so this call draws title frame n and then
        // advances it.
        ASSERT_EQ(w.m_introFrame, n);
        frame(w);
        if (next == sizeof(cases) / sizeof(cases[0]) || cases[next].frame != n)
            continue;
        const Case& c = cases[next++];
        Image expected = blankLike(w.m_backBuffer);
        if (c.gradient)
            drawTestGradient(expected);
        if (c.backgroundAlpha < 0)
            drawImage(expected, 0, 0, w.m_backgroundImage);
        else
            drawImageWithMaskWithConstantAlpha(expected, 0, 0, w.m_backgroundImage, uint8_t(c.backgroundAlpha));
        drawImageWithMaskWithConstantAlpha(expected, 0, 0, w.m_titleImage, uint8_t(c.titleAlpha));
        if (c.splashAlpha >= 0)
            drawImageWithMaskWithConstantAlpha(expected, 0, 0, w.m_splashImage, uint8_t(c.splashAlpha));
        EXPECT_TRUE(sameRows(w.m_backBuffer, expected, 0, 650)) << "title frame " << n;
    }
    // A row out of order or beyond frame 66 would be skipped silently; this count turns that into
    // a failure.
    EXPECT_EQ(next, sizeof(cases) / sizeof(cases[0]));
}

// Title frame a_n drawn in full as the sequence defines it, over a_buffer as the last
// frame left it: the canvas, then the phase's pictures.
void drawTitleFrameInFull(MyWindow& a_window, Image& a_buffer, int a_n)
{
    drawCanvas(a_buffer, 0, 0, a_window.m_canvas);
    auto masked = [&](const Image& a_picture, int a_alpha) {
        drawImageWithMaskWithConstantAlpha(a_buffer, 0, 0, a_picture, uint8_t(a_alpha));
    };
    if (a_n < 60)
    {
        drawImage(a_buffer, 0, 0, a_window.m_backgroundImage);
        // The last fading step, frame 6, has alpha 216. Frame 7 goes straight to 255, where one
        // more step of 36 would give 252 and leave the picture slightly transparent.
        masked(a_window.m_titleImage, a_n < 7 ? 36 * a_n : 255);
        if (a_n >= 7)
            masked(a_window.m_splashImage, a_n < 14 ? 36 * (a_n - 7) : 255);
    }
    else if (a_n < 67)
    {
        drawTestGradient(a_buffer);
        // The three pictures fade together over the gradient, from 252 on frame 60 down to 36 on
        // frame 66. Frame 67 leaves them out instead of drawing them at alpha 0.
        for (const Image* picture : {&a_window.m_backgroundImage, &a_window.m_titleImage, &a_window.m_splashImage})
            masked(*picture, 36 * (67 - a_n));
    }
    else
    {
        drawTestGradient(a_buffer);
        drawButton(a_buffer, a_window.m_buttonSheet, a_window.m_spriteSheet, 176, 245, 128, 50, "Play");
    }
}

// Keeps a second buffer that is drawn in full on each frame and holds the window to it, while
// m_changed tells whether the window reported any change. A hold may skip its drawing only if the
// skipped frame would have looked the same.
TEST(TitleSequence, EveryFrameIsTheFullDrawingAndTheHoldsChangeNothingAfterTheirFirst)
{
    struct Case
    {
        const char* what;
        bool smallBackground;  // a background that does not cover the buffer: every frame drawn
    };
    for (const Case c : {Case{"the game's pictures", false}, Case{"a background smaller than the window", true}})
    {
        SCOPED_TRACE(c.what);
        GameWindow g;
        MyWindow& w = g.m_window;
        if (c.smallBackground)
        {
            // The pixel array is cut to 100 * 80 as well, so that it agrees with the new size.
            // Outside that corner the background no longer wipes the last frame, and the masked
            // pictures blend over what is already there.
            w.m_backgroundImage.m_width = 100;
            w.m_backgroundImage.m_height = 80;
            w.m_backgroundImage.m_pixels.resize(100 * 80);
        }
        // Carried from frame to frame rather than cleared, because with the small background a
        // frame depends on the pixels the previous one left.
        Image expected = w.m_backBuffer;
        for (int n = 0; n <= 80; ++n)
        {
            // Emptied before the frame, so that a width above 0 afterwards can only come from this
            // frame.
            w.m_changed = PixelRect();
            frame(w);
            Image before = expected;
            drawTitleFrameInFull(w, expected, n);
            ASSERT_TRUE(sameRows(w.m_backBuffer, expected, 0, 650)) << "title frame " << n;
            // Frames 14 and 67 are the first of their holds and still have to draw, so the holds
            // proper are 15 to 59 and from 68 on.
            const bool hold = (n > 14 && n < 60) || n > 67;
            if (hold && !c.smallBackground)
            {
                EXPECT_EQ(w.m_changed.width, 0) << "title frame " << n << " is the last one again";
            }
            else if (!sameRows(before, expected, 0, 650))
            {
                // A change must be reported when the full drawing differs from the last one. If
                // the two are equal outside a checked hold, either answer is accepted.
                EXPECT_GT(w.m_changed.width, 0) << "title frame " << n;
            }
        }
    }
}

TEST(TitleSequence, PlayButtonFromFrame67AndTheCounterRunsOn)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    w.m_introFrame = 67;
    for (int n = 67; n < 200; ++n)
        frame(w);
    EXPECT_EQ(w.m_introFrame, 200);

    const Image actual = w.m_backBuffer;
    drawTestGradient(w.m_backBuffer);
    w.drawNineSlice(176, 245, 128, 50, w.m_buttonSheet);
    const char* label = "Play";
    // The label is centred by hand: four letters of 14 pixels take 56, and the button's middle is
    // 176 + 64 = 240, so the first letter starts at 240 - 28 = 212.
    for (int i = 0; label[i]; ++i)
        drawSprite(w.m_backBuffer, 212 + 14 * i, 259, w.m_spriteSheet.m_sprites[letterIndex(label[i])], 255, 1, 1.0f,
                   1.0f);
    EXPECT_TRUE(sameRows(actual, w.m_backBuffer, 0, 650));
}

TEST(TitleSequence, CanvasIsDrawnAtTheAreaOriginUnderThePictures)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    // The pictures cover the canvas; without them the canvas shows, shifted by (x1, y1).
    w.m_backgroundImage = Image();
    // The splash picture needs no clearing, as title frame 0 does not draw it.
    w.m_titleImage = Image();
    std::fill(w.m_backBuffer.m_pixels.begin(), w.m_backBuffer.m_pixels.end(), 0u);
    // onDraw is called directly, since the area origin has to be something other than (0, 0) for a
    // missing shift to show.
    w.onDraw(7, 9, 480, 650);
    Image expected = blankLike(w.m_backBuffer);
    drawCanvas(expected, 7, 9, w.m_canvas);
    EXPECT_TRUE(sameRows(w.m_backBuffer, expected, 0, 650));
}

// The board's part of the game screen: backdrop, frame and tiles, shifted by the slide.
Image expectedBoard(MyWindow& a_window, int a_offset)
{
    // Paints in the order of the game screen, backdrop first and tiles last. The slide moves the
    // frame and the canvas by the same amount while the gradient stays in place, and the items
    // keep their unshifted positions.
    Image expected = blankLike(a_window.m_backBuffer);
    drawTestGradient(expected);
    drawImageWithAlpha(expected, a_offset + 52, 100, a_window.m_gridImage);
    drawCanvas(expected, a_offset, 0, a_window.m_canvas);
    return expected;
}

// Starts the game with a click and follows the board to its place. Rows 95 to 470 hold the board
// but neither the score line above it nor the dialog below, so the other parts of the screen
// cannot disturb the comparison.
TEST(GameScreen, BoardSlidesInFrom350PixelsRightOver21Frames)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    w.m_spriteSheet.m_sprites.resize(c_firstSparkleSprite);  // no sparkles over the board
    w.m_introFrame = 76;
    // Press and release at (5, 5), well outside the Play button, are enough to leave the title and
    // start the slide.
    w.onMouseEvent(5, 5, 1);
    w.onMouseEvent(5, 5, 0);
    ASSERT_EQ(w.m_boardSlideFrame, 0);

    frame(w);
    EXPECT_TRUE(sameRows(w.m_backBuffer, expectedBoard(w, 350), 95, 470)) << "first frame";
    // The path in between is not pinned down; these frames must merely differ from the board at
    // rest, which catches a slide that ends early.
    for (int n = 2; n <= 20; ++n)
    {
        frame(w);
        EXPECT_FALSE(sameRows(w.m_backBuffer, expectedBoard(w, 0), 95, 470)) << "frame " << n << " already in place";
    }
    frame(w);
    EXPECT_TRUE(sameRows(w.m_backBuffer, expectedBoard(w, 0), 95, 470)) << "21st frame";
    // -1 stands for no slide running, and the next frame must leave the board where it is.
    EXPECT_EQ(w.m_boardSlideFrame, -1);
    frame(w);
    EXPECT_TRUE(sameRows(w.m_backBuffer, expectedBoard(w, 0), 95, 470));
}

// Draws the expected texts and boxes a second time over the finished frame. If they are already
// there, in the same place and order, nothing changes; a piece missing or shifted by a pixel shows
// as a difference.
TEST(GameScreen, ScoreLineNoMoreMovesDialogAndNewButton)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    w.m_savedState.m_highestScore = 120;
    w.m_game.m_score = 123456;
    w.m_noMoreMoves = true;
    frame(w);
    const Image actual = w.m_backBuffer;

    // Everything after the sparkles, drawn again by hand over the actual frame.
    w.drawText(40, 5, "Highest 0120   Score 123456");
    w.drawText(140, 160, "NO MORE MOVES");
    w.drawDialog(140, 530, 200, 110);
    w.drawNineSlice(176, 585, 128, 50, w.m_buttonSheet);
    // Three letters of 14 pixels take 42, so centring on 240 puts the first at 219.
    w.drawText(219, 599, "New");
    EXPECT_TRUE(sameRows(actual, w.m_backBuffer, 0, 650));

    // Without the flag the text is gone and only the gradient and board are there.
    w.m_noMoreMoves = false;
    w.m_spriteSheet.m_sprites.resize(c_firstSparkleSprite);
    frame(w);
    Image expected = expectedBoard(w, 0);
    // Rows 155 to 190 enclose the message drawn at y 160, so a message left over from the flag
    // would be found here.
    EXPECT_TRUE(sameRows(w.m_backBuffer, expected, 155, 190));
}

TEST(GameScreen, ScoreLineReadsAsPrintfWritesIt)
{
    struct Case
    {
        int highest, score;
    };
    // The width of 4 is a minimum and counts the sign: 7 reads 0007, -5 reads -005, and 10000 is
    // written in full. The INT_MIN row gives the longest line, 38 characters, which fits the
    // buffer of 64.
    const Case cases[] = {{0, 0}, {7, 42}, {9999, 10000}, {-5, -1234}, {INT_MIN, INT_MAX}};
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    w.m_spriteSheet.m_sprites.resize(c_firstSparkleSprite);  // no sparkles near the line
    for (const Case& c : cases)
    {
        w.m_savedState.m_highestScore = c.highest;
        w.m_game.m_score = c.score;
        frame(w);
        char text[64];
        snprintf(text, sizeof(text), "Highest %04i   Score %04i", c.highest, c.score);
        const Image actual = w.m_backBuffer;
        w.drawText(40, 5, text);
        EXPECT_TRUE(sameRows(actual, w.m_backBuffer, 0, 40)) << text;
    }
}

// On this board a single call of the rules would append NoMoreMoves, so a list that stays empty
// for 40 frames, with nothing printed, shows that they were not called.
TEST(EventPass, EmptyListNeverCallsTheRules)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    for (int n = 0; n < 40; ++n)
        EXPECT_EQ(frame(w), "");
    EXPECT_TRUE(w.m_game.m_events.empty());
    EXPECT_FALSE(w.m_noMoreMoves);
}

// A delay counts two frames for each unit, so the event lasts 14 + 2 * 2 = 18 frames. The tile
// rests on frames 0 to 3 and also on frame 4, where the movement starts at t = 0.
TEST(EventPass, MovedWithDelayTwoWaitsFourFramesAndLasts18)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    // Item of (1, 0) falls to (1, 2).
    w.m_game.m_events.push_back(event(Moved, 1, 1, 0, 1, 2, 2));
    const int startX = cellLeft(1), startY = cellTop(0);
    for (int n = 0; n < 18; ++n)
    {
        frame(w);
        // The event has to outlive its last animated frame; without this check the access to
        // element 0 below could read an empty list.
        ASSERT_EQ(w.m_game.m_events.size(), 1u) << "frame " << n;
        const BoardEvent& e = w.m_game.m_events[0];
        EXPECT_EQ(e.frames, 18);
        EXPECT_EQ(e.frame, n + 1);
        EXPECT_EQ(e.type, Moved);
        const CanvasItem& item = w.m_canvas.m_items[1];
        EXPECT_EQ(item.m_x, startX) << "frame " << n;
        if (n <= 4)
        {
            EXPECT_EQ(item.m_y, startY) << "frame " << n;
        }
        if (n == 17)
        {
            // On frame 17 the movement is at t = (17 - 4) / 14 = 13/14, and the fall of two rows
            // is 2 * 35 = 70 pixels.
            EXPECT_EQ(item.m_y, int(float(startY) + easeInOutBackCurve(13.0f / 14.0f) * 70.0f));
        }
    }
    // Finished on the 19th frame: cleared, rebuilt, and the rules asked for the next step.
    frame(w);
    // The event was put in by hand and the board itself did not change, so the rebuilt canvas has
    // the tile back at its old cell.
    EXPECT_EQ(w.m_canvas.m_items[1].m_y, startY);
    ASSERT_EQ(w.m_game.m_events.size(), 1u);
    EXPECT_EQ(w.m_game.m_events[0].type, NoMoreMoves);
    EXPECT_FALSE(w.m_game.m_events[0].userInit);
}

TEST(EventPass, MovedIsSquashedOnFrames10To12Only)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    w.m_game.m_events.push_back(event(Moved, 5, 1, 0, 1, 1));
    for (int n = 0; n < 14; ++n)
    {
        frame(w);
        const CanvasItem& item = w.m_canvas.m_items[5];
        // Where the curve overshoots 1, the tile widens by the cube and loses the same amount in
        // height: e = 1.1 would give 1.331 wide and 0.669 high. The height has a floor of 0.2. By
        // frame 13 both scales are back at 1.
        const bool squashed = n >= 10 && n <= 12;
        EXPECT_EQ(item.m_mode, squashed ? 4 : 2) << "frame " << n;
        if (squashed)
        {
            // The cube is rounded once, from double: e * e * e in float is one step off at t = 10/14.
            const double e = easeInOutBackCurve(float(n) / 14.0f);
            const float stretch = float(std::max(1.0, std::pow(e, 3)));
            EXPECT_EQ(item.m_scaleX, stretch) << "frame " << n;
            EXPECT_EQ(item.m_scaleY, float(std::max(0.2, 2.0 - double(stretch)))) << "frame " << n;
            EXPECT_GT(item.m_scaleX, 1.0f);
            EXPECT_LT(item.m_scaleY, 1.0f);
        }
        else
        {
            EXPECT_EQ(item.m_scaleX, 1.0f);
            EXPECT_EQ(item.m_scaleY, 1.0f);
        }
    }
    frame(w);
    EXPECT_EQ(w.m_game.m_events.size(), 1u);  // the rules' NoMoreMoves
}

TEST(EventPass, AddedFadesInFrom32To239WhileSlidingDown)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    // Item 12 is the next free index after the board's twelve, so the event has to append its own
    // canvas item. Row -1 puts its start one cell above the board.
    w.m_game.m_events.push_back(event(Added, 12, 2, -1, 2, 0, 0, 7));
    frame(w);
    ASSERT_EQ(w.m_canvas.m_items.size(), 13u);
    const BoardEvent& e = w.m_game.m_events[0];
    EXPECT_EQ(e.itemIndex, 12);
    const CanvasItem& item = w.m_canvas.m_items[12];
    EXPECT_EQ(item.m_sprite, &w.m_spriteSheet.m_sprites[7]);
    EXPECT_EQ(item.m_alpha, 32);
    EXPECT_EQ(item.m_x, 57 + 70);
    EXPECT_EQ(item.m_y, 105 - 35);
    for (int n = 1; n < 14; ++n)
        frame(w);
    // Frame 13 is the last one animated, so the fade stops short of 255: 32 + 223 * 13 / 14 is 239
    // in whole numbers. The height stops short too, at 70 + 35 * 13 / 14 = 102 instead of 105.
    EXPECT_EQ(w.m_canvas.m_items[12].m_alpha, 239);
    EXPECT_EQ(w.m_canvas.m_items[12].m_y, 105 - 35 + (35 * 13) / 14);
    frame(w);
    EXPECT_EQ(w.m_canvas.m_items.size(), 12u);  // rebuilt from the board
}

TEST(EventPass, RemovedFadesFrom255To19AndFliesToTheScore)
{
    struct Case
    {
        int delay;
        int firstX, firstY;  // position on frame 0
    };
    // Delay 7 leaves no frames for the flight: the tile is at the score from the start.
    const Case cases[] = {{0, 57 + 35 * 3, 105 + 35 * 2}, {7, 335, -3}};
    // Here a delay shortens the flight instead of lengthening the event: 14 - 2 * 7 leaves 0
    // frames of flight, yet the event still lasts 14 and fades at the same pace.
    for (const Case& c : cases)
    {
        GameWindow g;
        MyWindow& w = g.m_window;
        showGameScreen(w);
        loadBoard(w, c_deadBoard);
        w.m_game.m_events.push_back(event(Removed, 11, 3, 2, 0, 0, c.delay));
        frame(w);
        const CanvasItem& item = w.m_canvas.m_items[11];
        EXPECT_EQ(item.m_alpha, 255) << "delay " << c.delay;
        EXPECT_EQ(item.m_x, c.firstX) << "delay " << c.delay;
        EXPECT_EQ(item.m_y, c.firstY) << "delay " << c.delay;
        EXPECT_EQ(item.m_mode, 4);
        // The scale follows the flight, from 0 at its start to 1 at its end, so the tile with no
        // flight left is at full size on frame 0.
        EXPECT_EQ(item.m_scaleX, c.delay == 0 ? 0.0f : 1.0f);
        for (int n = 1; n < 14; ++n)
            frame(w);
        // After thirteen fourteenths of the fade, 255 - 255 * 13 / 14 is 19 in whole numbers.
        EXPECT_EQ(w.m_canvas.m_items[11].m_alpha, 19) << "delay " << c.delay;
        EXPECT_EQ(w.m_game.m_events[0].frames, 14);
        frame(w);
        EXPECT_EQ(w.m_canvas.m_items[11].m_alpha, 255) << "rebuilt";
    }
}

TEST(EventPass, SwappedExchangesTheItemsOnceAndRunsOut14Frames)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    // Copies, not references, because the event exchanges these two items in place.
    const CanvasItem first = w.m_canvas.m_items[1];
    const CanvasItem second = w.m_canvas.m_items[2];
    BoardEvent swapped = event(Swapped, 1, 1, 0, 2, 0);
    swapped.newItemIndex = 2;
    w.m_game.m_events.push_back(swapped);
    frame(w);
    EXPECT_EQ(w.m_canvas.m_items[1].m_sprite, second.m_sprite);
    EXPECT_EQ(w.m_canvas.m_items[1].m_x, second.m_x);
    EXPECT_EQ(w.m_canvas.m_items[2].m_sprite, first.m_sprite);
    // Its work is done, so the event turns to None, but it stays in the list and keeps the step
    // going for its 14 frames.
    EXPECT_EQ(w.m_game.m_events[0].type, None);
    for (int n = 1; n < 14; ++n)
        frame(w);
    // An exchange repeated on each of the 14 frames would be an even number of exchanges and put
    // the first sprite back here.
    EXPECT_EQ(w.m_canvas.m_items[1].m_sprite, second.m_sprite) << "exchanged only once";
    EXPECT_EQ(w.m_game.m_events.size(), 1u);
    frame(w);
    ASSERT_EQ(w.m_game.m_events.size(), 1u);
    EXPECT_EQ(w.m_game.m_events[0].type, NoMoreMoves);
}

// The removal takes 14 frames and the delayed fall 14 + 2 * 3 = 20. The finished removal waits as
// None, and the list is cleared on the 21st frame, when nothing in it is still running.
TEST(EventPass, StepLastsAsLongAsItsLongestEvent)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    w.m_game.m_events.push_back(event(Removed, 0, 0, 0, 0, 0, 0));
    w.m_game.m_events.push_back(event(Moved, 4, 0, 1, 0, 2, 3));
    for (int n = 0; n < 20; ++n)
        frame(w);
    ASSERT_EQ(w.m_game.m_events.size(), 2u);
    EXPECT_EQ(w.m_game.m_events[0].type, None);
    EXPECT_EQ(w.m_game.m_events[1].type, Moved) << "14 + 2 x 3 frames";
    frame(w);
    ASSERT_EQ(w.m_game.m_events.size(), 1u);
    EXPECT_EQ(w.m_game.m_events[0].type, NoMoreMoves);
}

TEST(EventPass, NoMoreMovesStepEndsInTheFrameItIsSeen)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    // Put out of place on purpose, so that its return to cellLeft(3) proves the rebuild.
    w.m_canvas.m_items[3].m_x = 0;
    w.m_game.m_events.push_back(event(NoMoreMoves, 0, 0, 0, 0, 0));
    EXPECT_EQ(frame(w), "no more moves\n");
    EXPECT_TRUE(w.m_noMoreMoves);
    EXPECT_TRUE(w.m_game.m_events.empty());
    EXPECT_EQ(w.m_canvas.m_items[3].m_x, cellLeft(3)) << "canvas rebuilt";
    // Asking the rules again on this dead board would append the same event each time, and the
    // line would be printed over and over.
    for (int n = 0; n < 30; ++n)
        EXPECT_EQ(frame(w), "");
    EXPECT_TRUE(w.m_game.m_events.empty()) << "the rules are not asked again";
}

TEST(EventPass, AcceptedSwapCascadesUntilAStepAppendsNothing)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    // Moving the 'a' of (2, 1) up makes the top row "aaa".
    loadBoard(w, {"aabcde", "cdaefg", "efghij", "ghijkl", "ijklab", "klabcd"});
    captureStdout([&] { ASSERT_TRUE(swapTiles(w.m_game, 2, 0, 2, 1)); });
    ASSERT_FALSE(w.m_game.m_events.empty());
    EXPECT_EQ(w.m_game.m_events[0].type, Swapped);
    // The score of the first run is counted by the swap itself, before any frame is drawn.
    const int score = w.m_game.m_score;
    EXPECT_GT(score, 0);
    int frames = 0;
    // The limit turns a cascade that does not end into a failure instead of a hang.
    while (!w.m_game.m_events.empty() && frames < 2000)
    {
        frame(w);
        ++frames;
    }
    EXPECT_LT(frames, 2000);
    // The swap alone holds the step for 14 frames, and one more is needed to clear it.
    EXPECT_GE(frames, 15);
    EXPECT_GE(w.m_game.m_score, score);
    EXPECT_EQ(w.m_canvas.m_items.size(), 36u);
    // Canvas and board share the same row-by-row index. The sprites are compared by address, so
    // the sheet's array must not be reallocated while the canvas points into it.
    for (int k = 0; k < 36; ++k)
        EXPECT_EQ(w.m_canvas.m_items[k].m_sprite, &w.m_spriteSheet.m_sprites[w.m_game.m_board.m_board[k]]);
}

TEST(EventPass, EventsWithoutTheirCanvasItemFinishAtOnce)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    loadBoard(w, c_deadBoard);
    const std::vector<CanvasItem> before = w.m_canvas.m_items;
    // Valid items are 0 to 11. The three events cover an index far past the end, a negative one,
    // and a swap whose first item exists while its second is one past the end; that swap must
    // leave item 0 untouched.
    w.m_game.m_events.push_back(event(Moved, 40, 0, 0, 0, 1));
    w.m_game.m_events.push_back(event(Removed, -1, 0, 0, 0, 0));
    BoardEvent swapped = event(Swapped, 0, 0, 0, 1, 0);
    swapped.newItemIndex = 12;
    w.m_game.m_events.push_back(swapped);
    frame(w);
    ASSERT_EQ(w.m_game.m_events.size(), 1u) << "finished, cleared, the rules asked";
    EXPECT_EQ(w.m_game.m_events[0].type, NoMoreMoves);
    ASSERT_EQ(w.m_canvas.m_items.size(), before.size());
    EXPECT_EQ(w.m_canvas.m_items[0].m_sprite, before[0].m_sprite);
}

TEST(EventPass, NewGameDropsTheOldGamesEvents)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    // Either event would leave a trace if it survived: the Added one a 101st canvas item after the
    // 100 of the new board, the other the flag and its printed line.
    w.m_game.m_events.push_back(event(Added, 100, 2, -1, 2, 0, 0, 3));
    w.m_game.m_events.push_back(event(NoMoreMoves, 0, 0, 0, 0, 0));
    captureStdout([&] { w.newGame(); });
    EXPECT_TRUE(w.m_game.m_events.empty());
    EXPECT_EQ(frame(w), "");
    EXPECT_EQ(w.m_canvas.m_items.size(), 100u);
    EXPECT_FALSE(w.m_noMoreMoves);
}

TEST(EventPass, RemovalSparklesCircleTheTilesNextFlightPosition)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    showGameScreen(w);
    captureStdout([&] { w.setBoardDimensions(0, 0); });  // no idle sparkle on an empty board
    canvasAddSprite(w.m_canvas, 0, 0, w.m_spriteSheet.m_sprites[0]);
    w.m_game.m_events.push_back(event(Removed, 0, 3, 2, 0, 0, 1));
    for (int n = 0; n < 4; ++n)
        frame(w);
    // The state before the frame under test is kept, so that the same frame can be played a second
    // time without its sparkles.
    const std::vector<BoardEvent> events = w.m_game.m_events;
    const std::vector<CanvasItem> items = w.m_canvas.m_items;
    frame(w);
    const Image actual = w.m_backBuffer;

    // The same frame again without sparkle sprites, then the three sparkles of frame 5 by
    // hand: one step apart on a circle of radius 2 around the flight position at t = 3/12.
    w.m_game.m_events = events;
    w.m_canvas.m_items = items;
    // Copied before the sheet's sparkles are blanked, as the drawing by hand below still needs the
    // real ones.
    const std::vector<Sprite> sprites = w.m_spriteSheet.m_sprites;
    for (int k = c_firstSparkleSprite; k < c_firstSparkleSprite + c_numSparkleSprites; ++k)
        w.m_spriteSheet.m_sprites[k] = blankSprite();
    frame(w);
    const int f = 5;
    const vec2i start = {cellLeft(3), cellTop(2)};
    // With delay 1 the flight starts after 2 frames and lasts 14 - 2 = 12, so frame 5 is at (5 -
    // 2) / 12. The tile itself is drawn at frame 4, one step behind its sparkles.
    const vec2i at = bezierCurve(start, {start.x - 70, start.y - 70}, {335, -3}, easeOutCurve(3.0f / 12.0f));
    const float step = float(6.28 / 21);
    for (int i = 0; i < 3; ++i)
    {
        const float angle = step * float(f + i);
        const int px = int(at.x + 5 + (15.0f + f) * 0.1 * std::cos(angle));
        const int py = int(at.y - 8 + (15.0f + f) * 0.1 * std::sin(angle));
        // For f = 5 the sparkles use sprites 2, 0 and 1 in turn, with a shared alpha of 255 - 125
        // = 130.
        drawSprite(w.m_backBuffer, px, py, sprites[c_firstSparkleSprite + (f + i) % 3], uint8_t(255 - 25 * f), 3, 1.0f, 1.0f);
    }
    EXPECT_TRUE(sameRows(actual, w.m_backBuffer, 0, 650));
}

}  // namespace

// Frames that cannot differ from the last one are not drawn, the play screen's ready
// layers stand in for drawing, and the window reports what each frame changed. Over a long
// run of frames (title, slide-in, selection, a cascade, keyboard play and the hint, the
// end-of-game notice, a resize, new games, members and the buffer itself set directly
// between frames) the buffers must be those of drawing every frame in full, with the same
// random numbers drawn; the idle sparkle's state is the process's own, so the full drawing
// runs in a forked copy of this process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "swapgrid_screens.h"
#include "window_fixture.h"

namespace
{

const int c_frames = 900;

uint64_t hashPixels(const Image& a_image)
{
    uint64_t hash = 0xCBF29CE484222325ull ^ (uint64_t(a_image.m_width) << 32 | a_image.m_height);
    for (uint32_t pixel : a_image.m_pixels)
        hash = (hash ^ pixel) * 0x100000001B3ull;
    return hash;
}

// What the test does to the window before frame a_frame.
void actBefore(int a_frame, MyWindow& w)
{
    const int tileX = w.m_boardX + 3 * w.m_cellSize + 16, tileY = w.m_boardY + 3 * w.m_cellSize + 16;
    switch (a_frame)
    {
    case 85:  // Play
        w.onMouseEvent(240, 270, 1);
        w.onMouseEvent(240, 270, 0);
        break;
    case 150:  // a press, a drag and a release on a tile
        w.onMouseEvent(tileX, tileY, 1);
        break;
    case 153:
        w.onMouseEvent(tileX + 25, tileY, 1);
        break;
    case 156:
        captureStdout([&] { w.onMouseEvent(tileX + 25, tileY, 0); });
        break;
    case 200:
        w.m_selectedItem = 12;
        break;
    case 230:
        w.m_selectedItem = -1;
        // A swap that completes a run of three starts a cascade.
        loadBoard(w, {"aabcdefghi", "cdaefghijk", "efghijklab", "ghijklabcd", "ijklabcdef", "klabcdefgh",
                      "abcdefghij", "cdefghijkl", "efghijklab", "ghijklabcd"});
        captureStdout([&] { swapTiles(w.m_game, 2, 0, 2, 1); });
        break;
    case 330:  // the keyboard's cursor, a tile picked up, the hint blinking
        w.onKeyEvent(KeyDown, 0);
        break;
    case 334:
        w.onKeyEvent(KeyRight, 0);
        w.onKeyEvent(' ', 0);
        break;
    case 340:
        captureStdout([&] { w.onKeyEvent('h', 0); });
        break;
    case 380:
        w.onKeyEvent(KeyEscape, 0);
        break;
    case 400:
        w.m_noMoreMoves = true;
        break;
    case 420:
        w.m_game.m_score += 5;
        break;
    case 440:
        w.m_noMoreMoves = false;
        break;
    case 460:
        w.onResize(520, 700);
        break;
    case 500:
        w.onResize(480, 650);
        break;
    case 520:
        w.m_boardSlideFrame = 0;
        break;
    case 600:
        captureStdout([&] { w.newGame(); });
        break;
    case 700:
        w.m_canvas.m_items[7].m_alpha = 100;
        break;
    case 760:
        w.drawText(10, 300, "outside a frame");
        break;
    case 800:  // the buffer written over directly, during the sparkle's pause or not
    case 830:
        std::fill(w.m_backBuffer.m_pixels.begin(), w.m_backBuffer.m_pixels.end(), 0xff102030u);
        break;
    default:
        break;
    }
}

// Runs the frames; a_fullDraw forgets every frame before drawing, so that each is drawn in
// full. a_each sees the window after each frame, before its flush.
void runFrames(bool a_fullDraw, const std::function<void(int, MyWindow&)>& a_each)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    for (int f = 0; f < c_frames; ++f)
    {
        actBefore(f, w);
        if (a_fullDraw)
            w.m_frames = FrameMemory();
        captureStdout([&] { w.onDraw(0, 0, w.width(), w.height()); });
        a_each(f, w);
        w.flush();
        if (f % 1024 == 1023)
            resetFakePlatform();
    }
}

bool inside(const PixelRect& a_rect, int a_x, int a_y)
{
    return a_rect.x <= a_x && a_x < a_rect.x + a_rect.width && a_rect.y <= a_y && a_y < a_rect.y + a_rect.height;
}

TEST(FrameSkipping, LongRunGivesTheBuffersOfFullDrawsAndReportsEveryChange)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(pipeEnds[0]);
        std::vector<uint64_t> hashes;
        runFrames(true, [&](int, MyWindow& w) { hashes.push_back(hashPixels(w.m_backBuffer)); });
        hashes.push_back(uint64_t(rand()));
        const size_t bytes = hashes.size() * sizeof(uint64_t);
        const bool sent = write(pipeEnds[1], hashes.data(), bytes) == ssize_t(bytes);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);

    std::vector<uint64_t> hashes;
    Image previous;
    int unreported = 0, quiet = 0, small = 0;
    runFrames(false, [&](int f, MyWindow& w) {
        hashes.push_back(hashPixels(w.m_backBuffer));
        const Image& now = w.m_backBuffer;
        const PixelRect changed = w.m_changed;
        if (changed.width <= 0 || changed.height <= 0)
            ++quiet;
        else if (changed.width <= 64 && changed.height <= 64)
            ++small;
        if (previous.m_width == now.m_width && previous.m_height == now.m_height)
        {
            for (uint32_t y = 0; y < now.m_height; ++y)
                for (uint32_t x = 0; x < now.m_width; ++x)
                {
                    const size_t i = size_t(y) * now.m_width + x;
                    if (now.m_pixels[i] != previous.m_pixels[i] && !inside(changed, int(x), int(y)) && unreported++ < 3)
                        ADD_FAILURE() << "frame " << f << ": pixel (" << x << ", " << y << ") changed unreported";
                }
        }
        previous = now;
    });
    hashes.push_back(uint64_t(rand()));

    std::vector<uint64_t> full(hashes.size());
    const size_t bytes = full.size() * sizeof(uint64_t);
    size_t got = 0;
    while (got < bytes)
    {
        const ssize_t n = read(pipeEnds[0], reinterpret_cast<char*>(full.data()) + got, bytes - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, bytes);
    int differing = 0;
    for (int f = 0; f < c_frames; ++f)
        if (hashes[size_t(f)] != full[size_t(f)] && differing++ < 3)
            ADD_FAILURE() << "frame " << f << " differs from its full drawing";
    EXPECT_EQ(hashes.back(), full.back()) << "the random sequence went another way";
    // The Play button's frames and the idle sparkle's pauses change nothing; the sparkle's
    // own frames change a small rectangle.
    EXPECT_GT(quiet, 200);
    EXPECT_GT(small, 100);
}


bool insideAny(const std::vector<PixelRect>& a_rects, int a_x, int a_y)
{
    return std::any_of(a_rects.begin(), a_rects.end(), [&](const PixelRect& r) { return inside(r, a_x, a_y); });
}

// Each kind of play frame that changes only part of the screen: drawn only in boxes at
// least once, every frame what its record drawn in full from nothing shows, and every
// changed pixel inside a rectangle the window reported.
TEST(FrameSkipping, PartialFramesEqualTheirFullDrawingAndReportEachBox)
{
    struct Case
    {
        const char* name;
        int frames;
        std::function<void(int, MyWindow&)> act;  // before each frame
    };
    const std::vector<std::string> matchRows = {"aabcdefghi", "cdaefghijk", "efghijklab", "ghijklabcd",
                                                "ijklabcdef", "klabcdefgh", "abcdefghij", "cdefghijkl",
                                                "efghijklab", "ghijklabcd"};
    const Case cases[] = {
        {"keyboard cursor moving", 40,
         [](int f, MyWindow& w) {
             if (f % 3 == 0)
                 w.onKeyEvent(f % 12 < 6 ? KeyRight : KeyDown, 0);
         }},
        {"tile picked up, put down, picked again", 40,
         [](int f, MyWindow& w) {
             if (f == 0)
                 w.onKeyEvent(KeyDown, 0);
             if (f % 5 == 1)
                 w.onKeyEvent(' ', 0);
             if (f % 10 == 3)
                 w.onKeyEvent(KeyLeft, 0);
         }},
        {"hint blinking", 80,
         [](int f, MyWindow& w) {
             if (f == 2)
                 captureStdout([&] { w.onKeyEvent('h', 0); });
         }},
        {"board sliding in", 25,
         [](int f, MyWindow& w) {
             if (f == 0)
                 w.m_boardSlideFrame = 0;
         }},
        {"cursor during the slide", 25,
         [](int f, MyWindow& w) {
             if (f == 0)
             {
                 w.onKeyEvent(KeyDown, 0);
                 w.m_boardSlideFrame = 0;
             }
         }},
        {"end-of-moves notice", 30,
         [](int f, MyWindow& w) {
             if (f == 5 || f == 20)
                 w.m_noMoreMoves = f == 5;
         }},
        {"score popups rising over a cascade", 150,
         [&](int f, MyWindow& w) {
             if (f == 0)
             {
                 w.m_settings.m_scoreFeedback = true;
                 loadBoard(w, matchRows);
                 captureStdout([&] { swapTiles(w.m_game, 2, 0, 2, 1); });
             }
         }},
        {"final panel", 30,
         [](int f, MyWindow& w) {
             w.m_settings.m_scoreFeedback = true;
             if (f == 5 || f == 20)
                 w.m_noMoreMoves = f == 5;
         }},
        {"muted mark", 30,
         [](int f, MyWindow& w) {
             if (f == 5 || f == 20)
                 captureStdout([&] { toggleMute(w); });
         }},
    };
    for (const Case& c : cases)
    {
        PlayingWindow g;
        MyWindow& w = g.m_window;
        w.m_tracksChanges = true;
        for (int settle = 0; settle < 3; ++settle)
            frame(w);
        w.flush();
        Image previous = w.m_backBuffer;
        Image full;
        int boxFrames = 0, wrong = 0, unreported = 0;
        for (int f = 0; f < c.frames; ++f)
        {
            c.act(f, w);
            frame(w);
            boxFrames += w.m_frames.m_boxesOnly ? 1 : 0;
            full = w.m_backBuffer;
            FrameMemory noLayers;
            drawPlayFrame(w.m_frames.m_last, playPictures(w), noLayers, full);
            if (full.m_pixels != w.m_backBuffer.m_pixels && wrong++ < 2)
                ADD_FAILURE() << c.name << ", frame " << f << ": differs from its full drawing";
            const Image& now = w.m_backBuffer;
            for (uint32_t y = 0; y < now.m_height; ++y)
                for (uint32_t x = 0; x < now.m_width; ++x)
                {
                    const size_t i = size_t(y) * now.m_width + x;
                    const bool reported = w.m_changedBoxesOverflow ? inside(w.m_changed, int(x), int(y))
                                                                   : insideAny(w.m_changedBoxes, int(x), int(y));
                    if (now.m_pixels[i] != previous.m_pixels[i] && !reported && unreported++ < 2)
                        ADD_FAILURE() << c.name << ", frame " << f << ": pixel (" << x << ", " << y
                                      << ") changed outside the boxes reported";
                }
            previous = now;
            w.flush();
        }
        EXPECT_GT(boxFrames, 0) << c.name << ": no frame drawn in boxes alone";
    }
}


// The title's fades draw each picture only where it shows, the fade-out a strip at a time:
// every frame must be what blending the whole pictures one after the other gives, for
// pictures that show everywhere, in part, overlapping, and at alphas on both sides of the
// mask's threshold, on buffers the pictures cover or do not.
TEST(TitleFrames, FadesEqualWholePicturesBlendedInTurn)
{
    struct Case
    {
        const char* name;
        uint32_t width, height;
        std::function<void(MyWindow&)> pictures;
    };
    const Case cases[] = {
        {"the game's pictures", 480, 650, [](MyWindow&) {}},
        {"a splash over the title, faint and strong", 480, 650,
         [](MyWindow& w) {
             w.m_splashImage = w.m_titleImage;
             for (size_t i = 0; i < w.m_splashImage.m_pixels.size(); ++i)
             {
                 uint32_t& pixel = w.m_splashImage.m_pixels[i];
                 const uint32_t alpha = pixel >> 24 == 0 ? 0 : i % 3 == 0 ? 31 : i % 3 == 1 ? 32 : 200;
                 pixel = (pixel & 0xffffffu) ^ 0x00405060u ^ alpha << 24;
             }
         }},
        {"a buffer larger than the pictures", 520, 700, [](MyWindow&) {}},
        {"a buffer smaller than the pictures", 400, 500, [](MyWindow&) {}},
    };
    for (const Case& c : cases)
    {
        GameWindow g;
        MyWindow& w = g.m_window;
        c.pictures(w);
        w.onResize(int(c.width), int(c.height));
        const bool covers = w.m_backgroundImage.m_width >= c.width && w.m_backgroundImage.m_height >= c.height;
        Image plain;
        int wrong = 0;
        for (int n = 0; n < c_playButtonFrame; ++n)
        {
            w.m_introFrame = n;
            w.m_frames.m_last = FrameRecord();
            frame(w);
            // Before the fade-out a buffer the background does not cover shows the canvas too.
            if (!covers && n < c_titleFadeOutFrame)
                continue;
            plain = w.m_backBuffer;
            if (n < c_splashFrame)
            {
                drawImage(plain, 0, 0, w.m_backgroundImage);
                drawImageWithMaskWithConstantAlpha(plain, 0, 0, w.m_titleImage, uint8_t(c_titleFadeStep * n));
            }
            else if (n < c_titleFadeOutFrame)
            {
                drawImage(plain, 0, 0, w.m_backgroundImage);
                drawImageWithMaskWithConstantAlpha(plain, 0, 0, w.m_titleImage, 255);
                const int splash = n < c_titleHoldFrame ? c_titleFadeStep * (n - c_splashFrame) : 255;
                drawImageWithMaskWithConstantAlpha(plain, 0, 0, w.m_splashImage, uint8_t(splash));
            }
            else
            {
                const uint8_t alpha = uint8_t(c_titleFadeStep * (c_playButtonFrame - n));
                drawTestGradient(plain);
                drawImageWithMaskWithConstantAlpha(plain, 0, 0, w.m_backgroundImage, alpha);
                drawImageWithMaskWithConstantAlpha(plain, 0, 0, w.m_titleImage, alpha);
                drawImageWithMaskWithConstantAlpha(plain, 0, 0, w.m_splashImage, alpha);
            }
            if (plain.m_pixels != w.m_backBuffer.m_pixels && wrong++ < 2)
                ADD_FAILURE() << c.name << ", title frame " << n << ": not the pictures blended in turn";
        }
    }
}

}  // namespace

// The idle sparkle of the play screen. Its state lives for the whole run of the program,
// so this program holds one test only: it always starts from the sparkle's first frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "window_fixture.h"

namespace
{

struct SparkleWindow
{
    SparkleWindow()
    {
        resetFakePlatform();
        captureStdout([&] {
            m_window = std::make_unique<MyWindow>();
            m_window->setBoardDimensions(10, 10);
        });
        MyWindow& w = *m_window;
        w.onResize(c_windowWidth, c_windowHeight);
        showGameScreen(w);
        // Nothing but the backdrop under the sparkle.
        w.m_canvas.m_items.clear();
        w.m_gridImage = Image();
    }

    void frame() { ::frame(*m_window); }

    // Whether the board area shows the backdrop with, for f from 1 to 19, the sparkle's
    // frame f at the top-left corner of the cell (column, row); for f = 0 no sparkle.
    ::testing::AssertionResult shows(int a_f, int a_column, int a_row)
    {
        const MyWindow& w = *m_window;
        Image expected;
        expected.m_width = 480;
        expected.m_height = 650;
        expected.m_pixels.resize(480 * 650);
        drawTestGradient(expected);
        if (a_f > 0)
        {
            const int x = cellLeft(a_column), y = cellTop(a_row);
            const float radius = 10.0f + float(a_f);
            const float angle = float(6.28 / 7) * float(a_f % 7);
            const int px = int(x + 5 + radius * 0.1 * std::cos(angle));
            const int py = int(y - 8 + radius * 0.1 * std::sin(angle));
            drawSprite(expected, px, py, w.m_spriteSheet.m_sprites[c_firstSparkleSprite + a_f % 3], uint8_t(255 - 25 * a_f), 3, 1.0f,
                       1.0f);
        }
        for (size_t i = 60 * 480; i < 500 * 480; ++i)
            if (w.m_backBuffer.m_pixels[i] != expected.m_pixels[i])
                return ::testing::AssertionFailure() << "f " << a_f << ": differs at (" << i % 480 << ", " << i / 480
                                                     << ")";
        return ::testing::AssertionSuccess();
    }

    TempWorkDir m_dir{TempWorkDir::WithGameFiles};
    std::unique_ptr<MyWindow> m_window;
};

TEST(IdleSparkle, ShowsAtColumn4Row5ThenJumpsOnceFPassesItsDelay)
{
    SparkleWindow s;
    for (int f = 1; f <= 19; ++f)
    {
        s.frame();
        EXPECT_TRUE(s.shows(f, 4, 5));
    }
    for (int f = 20; f <= 50; ++f)
    {
        s.frame();
        EXPECT_TRUE(s.shows(0, 0, 0)) << "pause, f " << f;
    }

    // When f reaches 51 the sparkle draws its column, row and next delay, in this order.
    srand(77);
    const int column = rand() % 10;
    const int row = rand() % 10;
    const int delay = rand() % 70 + 10;
    srand(77);
    s.frame();
    EXPECT_TRUE(s.shows(0, 0, 0)) << "nothing on the frame of the jump";
    for (int f = 1; f <= 19; ++f)
    {
        s.frame();
        EXPECT_TRUE(s.shows(f, column, row));
    }
    for (int f = 20; f <= delay; ++f)
    {
        s.frame();
        EXPECT_TRUE(s.shows(0, 0, 0)) << "pause, f " << f << " of " << delay;
    }

    srand(5);
    const int nextColumn = rand() % 10;
    const int nextRow = rand() % 10;
    srand(5);
    s.frame();
    EXPECT_TRUE(s.shows(0, 0, 0));
    s.frame();
    EXPECT_TRUE(s.shows(1, nextColumn, nextRow));

    // A new game does not restart the sparkle.
    captureStdout([&] { s.m_window->newGame(); });
    s.m_window->m_canvas.m_items.clear();
    s.frame();
    EXPECT_TRUE(s.shows(2, nextColumn, nextRow));
}

}  // namespace

// The board's frame for boards other than 10 x 10: made from the 10 x 10 picture, margins
// and corners as they are, each cell from a cell of the picture of the same parity; and
// the 10 x 10 board drawing the picture itself, as ever.
#include <gtest/gtest.h>

#include "widgets.h"
#include "window_fixture.h"

namespace
{
const int c_cell = 4, c_margin = 2, c_side = 10 * c_cell + 2 * c_margin;

// Each pixel says where it is: x in the low byte, y in the next.
Image numberedFrame()
{
    Image frame;
    frame.m_width = frame.m_height = c_side;
    frame.m_pixels.resize(size_t(c_side) * c_side);
    for (int y = 0; y < c_side; ++y)
        for (int x = 0; x < c_side; ++x)
            frame.m_pixels[size_t(y) * c_side + size_t(x)] = 0xff000000u | uint32_t(y) << 8 | uint32_t(x);
    return frame;
}

TEST(BoardFrame, FittedFromTheMarginsAndCellsOfTheSameParity)
{
    struct Case
    {
        int columns, rows;
    };
    for (const Case& c : {Case{1, 1}, Case{6, 8}, Case{7, 5}, Case{13, 11}})
    {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        Image fitted;
        ASSERT_TRUE(fitBoardFrame(numberedFrame(), c.columns, c.rows, c_cell, c_margin, fitted));
        const int width = c.columns * c_cell + 2 * c_margin, height = c.rows * c_cell + 2 * c_margin;
        ASSERT_EQ(int(fitted.m_width), width);
        ASSERT_EQ(int(fitted.m_height), height);
        auto expected = [&](int a_at, int a_end) {
            if (a_at < c_margin)
                return a_at;
            if (a_at >= a_end - c_margin)
                return c_side - (a_end - a_at);
            const int cell = (a_at - c_margin) / c_cell;
            return c_margin + (2 + cell % 2) * c_cell + (a_at - c_margin) % c_cell;
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint32_t pixel = fitted.m_pixels[size_t(y) * size_t(width) + size_t(x)];
                ASSERT_EQ(int(pixel & 0xff), expected(x, width)) << x << ", " << y;
                ASSERT_EQ(int((pixel >> 8) & 0xff), expected(y, height)) << x << ", " << y;
            }
    }
    Image untouched;
    Image wrongSize;
    wrongSize.m_width = wrongSize.m_height = 10;
    wrongSize.m_pixels.resize(100);
    EXPECT_FALSE(fitBoardFrame(wrongSize, 6, 6, c_cell, c_margin, untouched));
    EXPECT_EQ(untouched.m_width, 0u);
}

TEST(BoardFrame, TheWindowDrawsThePictureItselfAt10x10AndAFittedOneOtherwise)
{
    struct Case
    {
        int columns, rows;
        bool picture;
    };
    for (const Case& c : {Case{10, 10, true}, Case{12, 12, false}, Case{6, 8, false}})
    {
        PlayingWindow g(c.columns, c.rows);
        MyWindow& w = g.m_window;
        frame(w);
        const Image& drawn = boardFrameImage(w);
        EXPECT_EQ(&drawn == &w.m_gridImage, c.picture);
        EXPECT_EQ(int(drawn.m_width), c.columns * c_cellSize + 2 * c_gridFrameMargin);
        EXPECT_EQ(int(drawn.m_height), c.rows * c_cellSize + 2 * c_gridFrameMargin);
        EXPECT_EQ(w.m_frames.m_last.m_backdrop.m_grid.pixels, drawn.m_pixels.data());
    }
}
}  // namespace

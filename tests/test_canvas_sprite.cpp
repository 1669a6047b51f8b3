// The nearest-neighbour scaled blit and drawSprite's modes, against a plain reference of the
// mapping and its clipping rules, plus the messages for bad inputs.
#include "canvas.h"
#include "image_fixture.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <ostream>
#include <random>
#include <string>

namespace
{
// Every bit of each word is random, alpha included, so blends meet every kind of source weight. A
// zero width or height gives an image without pixels, which some callers want.
Image makeRandomImage(std::mt19937& a_rng, uint32_t a_width, uint32_t a_height)
{
    Image image = makeImage(a_width, a_height);
    for (uint32_t& pixel : image.m_pixels)
        pixel = a_rng();
    return image;
}

// Colour channels are weighted and truncated separately: d = 100, s = 200 at weight 128 gives 50 +
// 100 = 150. For weights up to 256 the two halves sum to at most 255, so nothing carries into the
// next channel. The result's alpha is set to 255 whatever the inputs, so even weight 0, which
// keeps the colour, can change the stored word.
uint32_t refWeighted(uint32_t a_dst, uint32_t a_src, uint32_t a_weight)
{
    uint32_t out = 255u << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t d = (a_dst >> shift) & 255, s = (a_src >> shift) & 255;
        out |= (((d * (256 - a_weight)) >> 8) + ((s * a_weight) >> 8)) << shift;
    }
    return out;
}

// The scaled blit written out pixel by pixel, exactly as its rules read.
void refUpScale(int a_mode, Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Image& a_src, uint8_t a_alpha,
                int a_sx, int a_sy, int a_sw, int a_sh)
{
    // This must come before the bad-input test: a zero width or height returns silently even when
    // the source rectangle is invalid as well.
    if (a_w == 0 || a_h == 0)
        return;
    if (a_w < 0 || a_h < 0 || a_sx < 0 || a_sy < 0 || a_sw <= 0 || a_sh <= 0)
    {
        // The message is part of what is compared: the random-geometry test captures this output
        // and the real blit's output and expects the same text.
        printf("bad inputs to drawUpScaleImage\n");
        return;
    }
    for (int i = 0; i < a_h; ++i)
    {
        const int dy = a_y + i;
        // Rows above the destination are skipped but still counted by i, so clipping never shifts
        // the mapping. With a_y = -3, a_h = 8 and a_sh = 4, the first visible row is i = 3 and
        // shows source row 12 / 8 = 1, not row 0.
        if (dy < 0)
            continue;
        // The division truncates, and since i < a_h the result stays below a_sy + a_sh. Stretching
        // 3 to 4 gives 0, 3/4, 6/4 and 9/4, that is 0, 0, 1, 2.
        const int sy = a_sy + (i * a_sh) / a_h;
        // Both sy and dy only grow with i, so once either has left its image no later row can be
        // drawn and the loop can end. The source is bounded by the image here, not by the
        // rectangle, which may hang over the image's edge.
        if (sy >= int(a_src.m_height) || dy >= int(a_dst.m_height))
            break;
        for (int j = 0; j < a_w; ++j)
        {
            const int dx = a_x + j;
            if (dx < 0)
                continue;
            const int sx = a_sx + (j * a_sw) / a_w;
            if (sx >= int(a_src.m_width) || dx >= int(a_dst.m_width))
                break;
            uint32_t& d = a_dst.m_pixels[dy * a_dst.m_width + dx];
            const uint32_t s = a_src.m_pixels[sy * a_src.m_width + sx];
            // Mode 0 copies the whole word, alpha included, and ignores a_alpha; any other mode
            // blends. The weight is the product of the two alphas shifted down by 8, so it peaks
            // at 255 * 255 >> 8 = 254 and a fully opaque source still lets a trace of the
            // destination through.
            d = a_mode == 0 ? s : refWeighted(d, s, ((s >> 24) * a_alpha) >> 8);
        }
    }
}

struct Box
{
    // The all-zero default doubles as the "nothing changed" result of changedBox, and the tests
    // compare with Box() to say so.
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box& a_other) const
    {
        return x == a_other.x && y == a_other.y && w == a_other.w && h == a_other.h;
    }
};

// GoogleTest uses this operator to print a Box when an expectation fails.
std::ostream& operator<<(std::ostream& a_out, const Box& a_box)
{
    return a_out << a_box.w << "x" << a_box.h << " at " << a_box.x << "," << a_box.y;
}

// The bounding box of the pixels that differ from a_fill.
Box changedBox(const Image& a_image, uint32_t a_fill)
{
    // The limits start inside out, so the first differing pixel sets all four. right stays at -1
    // only when no pixel differs, which is the test for the empty result below.
    int left = int(a_image.m_width), top = int(a_image.m_height), right = -1, bottom = -1;
    for (uint32_t y = 0; y < a_image.m_height; ++y)
        for (uint32_t x = 0; x < a_image.m_width; ++x)
            if (a_image.m_pixels[y * a_image.m_width + x] != a_fill)
            {
                left = std::min(left, int(x));
                right = std::max(right, int(x));
                top = std::min(top, int(y));
                bottom = std::max(bottom, int(y));
            }
    if (right < 0)
        return Box();
    return Box{left, top, right - left + 1, bottom - top + 1};
}

// Blending by the reference rules leaves alpha 255, so even a black result differs from this
// all-zero word and changedBox can see it.
const uint32_t kBackground = 0x00000000;

// The scaled blends sample and blend their rows on each of these that the processor has.
const details::BlendPath kBlendPaths[] = {details::BlendPath::Portable, details::BlendPath::Sse2,
                                          details::BlendPath::Avx2, details::BlendPath::Avx512};

// Puts the best blend path back when a test that switched paths ends, however it ends.
struct BestBlendPathAfter
{
    // A destructor also runs when an ASSERT_ macro returns from the test early, so a failure on
    // one path does not leave that path selected for the tests that follow.
    ~BestBlendPathAfter() { details::setBlendPath(details::bestBlendPath()); }
};
}  // namespace

TEST(DrawUpScaleImage, NearestNeighbourMappingAndClipping)
{
    // Which image column and row each destination column and row shows (-1: not drawn).
    struct Case
    {
        const char* what;
        uint32_t srcW, srcH;
        int sx, sy, sw, sh;
        uint32_t dstW, dstH;
        int x, y, w, h;
        // cols needs exactly dstW entries and rows exactly dstH; the size assertions below check
        // this before the vectors are indexed.
        std::vector<int> cols, rows;
    };
    // Worked example for the sprite at (2,2): 4 source columns stretched to 8 from x = -2, so
    // destination column 0 is j = 2 and shows 2 + 2 * 4 / 8 = 3. Column 6 would be j = 8, past the
    // drawn width, hence -1. For the rectangle cut at the right edge, j = 4 maps to 2 + 4 * 4 / 8
    // = 4, which a 4-pixel-wide image does not have.
    const Case cases[] = {
        {"4x4 to 8x8: 2x2 blocks", 4, 4, 0, 0, 4, 4, 10, 10, 0, 0, 8, 8,
         {0, 0, 1, 1, 2, 2, 3, 3, -1, -1}, {0, 0, 1, 1, 2, 2, 3, 3, -1, -1}},
        {"3 wide to 4: columns 0 0 1 2", 3, 1, 0, 0, 3, 1, 4, 1, 0, 0, 4, 1, {0, 0, 1, 2}, {0}},
        {"4x4 to 2x2 skips pixels", 4, 4, 0, 0, 4, 4, 2, 2, 0, 0, 2, 2, {0, 2}, {0, 2}},
        {"sprite at (2,2) stretched at x = -2 keeps the unclipped mapping", 8, 8, 2, 2, 4, 4, 8, 8, -2, 0, 8, 8,
         {3, 3, 4, 4, 5, 5, -1, -1}, {2, 2, 3, 3, 4, 4, 5, 5}},
        {"clipped at the top", 4, 4, 0, 0, 4, 4, 8, 8, 0, -3, 8, 8,
         {0, 0, 1, 1, 2, 2, 3, 3}, {1, 2, 2, 3, 3, -1, -1, -1}},
        {"clipped at the destination's right edge", 4, 4, 0, 0, 4, 4, 8, 2, 4, 0, 8, 2,
         {-1, -1, -1, -1, 0, 0, 1, 1}, {0, 2}},
        {"clipped at the destination's bottom edge", 4, 4, 0, 0, 4, 4, 2, 8, 0, 5, 2, 8,
         {0, 2}, {-1, -1, -1, -1, -1, 0, 0, 1}},
        {"source rectangle past the image's right edge is cut there", 4, 1, 2, 0, 4, 1, 10, 1, 0, 0, 8, 1,
         {2, 2, 3, 3, -1, -1, -1, -1, -1, -1}, {0}},
        {"source rectangle past the image's bottom edge ends the blit", 1, 4, 0, 2, 1, 4, 1, 6, 0, 0, 1, 4,
         {0}, {2, 3, -1, -1, -1, -1}},
        {"source corner past the image: nothing", 4, 4, 4, 0, 2, 2, 4, 4, 0, 0, 4, 4,
         {-1, -1, -1, -1}, {-1, -1, -1, -1}},
        {"wholly left of the destination: nothing", 4, 4, 0, 0, 4, 4, 4, 4, -8, 0, 8, 4,
         {-1, -1, -1, -1}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        // The pixels outside the source rectangle must never show: drawing samples only inside it.
        Image src = makeCoordinateImage(c.srcW, c.srcH);
        Image dst = makeImage(c.dstW, c.dstH, kBackground);
        drawUpScaleImage<0>(dst, c.x, c.y, c.w, c.h, src, 255, c.sx, c.sy, c.sw, c.sh);
        ASSERT_EQ(c.cols.size(), c.dstW) << c.what;
        ASSERT_EQ(c.rows.size(), c.dstH) << c.what;
        for (uint32_t dy = 0; dy < c.dstH; ++dy)
            for (uint32_t dx = 0; dx < c.dstW; ++dx)
            {
                const int col = c.cols[dx], row = c.rows[dy];
                // A pixel is drawn only when both its column and its row are mapped. The case
                // wholly left of the destination lists valid rows, but its columns are all -1, so
                // everything stays background.
                const uint32_t expected =
                    col >= 0 && row >= 0 ? src.m_pixels[uint32_t(row) * c.srcW + uint32_t(col)] : kBackground;
                EXPECT_EQ(dst.m_pixels[dy * c.dstW + dx], expected) << c.what << ": pixel " << dx << "," << dy;
            }
    }
}

TEST(DrawUpScaleImage, MatchesReferenceOverRandomGeometry)
{
    const BestBlendPathAfter restore;
    for (details::BlendPath path : kBlendPaths)
    {
        // setBlendPath reports false for a path it cannot select, and that path is skipped rather
        // than failed.
        if (!details::setBlendPath(path))
            continue;
        SCOPED_TRACE("blend path " + std::to_string(int(path)));
        // Seeding inside the loop gives each blend path the same sequence of images and
        // rectangles, so a failure on one path can be compared with the others.
        std::mt19937 rng(2024);
        for (int round = 0; round < 3000; ++round)
        {
            // Sizes run from 0 to 20, so empty images are included. The order in which the two
            // size arguments are evaluated is unspecified in C++, so a seed may give other
            // geometry with another compiler; that is harmless because both blits get the same
            // values.
            const Image src = makeRandomImage(rng, rng() % 21, rng() % 21);
            const Image start = makeRandomImage(rng, rng() % 50, rng() % 50);
            const int x = int(rng() % 140) - 70, y = int(rng() % 140) - 70;
            // Sizes run from -2 to 59, and the source values below start at -1, so rejected and
            // zero-size draws are mixed in with valid ones. That is why printed output is compared
            // here as well as pixels.
            const int w = int(rng() % 62) - 2, h = int(rng() % 62) - 2;
            const int sx = int(rng() % 26) - 1, sy = int(rng() % 26) - 1;
            const int sw = int(rng() % 26) - 1, sh = int(rng() % 26) - 1;
            const uint8_t alpha = uint8_t(rng());
            for (int mode : {0, 5})
            {
                // Both copies begin from the same random pixels, so comparing the whole images
                // also catches writes outside the rectangle.
                Image dst = start, expected = start;
                const std::string expectedOutput =
                    captureStdout([&] { refUpScale(mode, expected, x, y, w, h, src, alpha, sx, sy, sw, sh); });
                const std::string output = captureStdout([&] {
                    if (mode == 0)
                        drawUpScaleImage<0>(dst, x, y, w, h, src, alpha, sx, sy, sw, sh);
                    else
                        drawUpScaleImage<5>(dst, x, y, w, h, src, alpha, sx, sy, sw, sh);
                });
                ASSERT_EQ(output, expectedOutput);
                ASSERT_EQ(dst.m_pixels, expected.m_pixels)
                    << "mode " << mode << " src " << src.m_width << "x" << src.m_height << " rect " << sx << ","
                    << sy << " " << sw << "x" << sh << " onto " << dst.m_width << "x" << dst.m_height << " at " << x
                    << "," << y << " " << w << "x" << h;
            }
        }
    }
}

TEST(DrawUpScaleImage, MatchesReferenceAcrossStretchFactors)
{
    const BestBlendPathAfter restore;
    // Each class draws its sizes and positions at random from these inclusive ranges; the
    // destination is filled with random words, so any pixel written wrongly or outside the
    // drawn rectangle shows.
    struct Range
    {
        int lo, hi;
    };
    struct Geometry
    {
        const char* what;
        Range srcW, srcH, sx, sy, sw, sh, dstW, dstH, x, y, w, h;
        // When this is set, w is taken from sw and the class's w range is never drawn from, which
        // is why that range can be {0, 0}.
        bool unscaledWidth;  // w = sw
    };
    // Every size range starts at 1 or more, and sx and sy never go below 0, so no draw here is a
    // bad input and output need not be captured. The source corner can still lie past the image,
    // as with sx up to 20 on a source one pixel wide; then the destination must stay unchanged.
    const Geometry classes[] = {
        {"large upscales", {1, 12}, {1, 12}, {0, 3}, {0, 3}, {1, 9}, {1, 9}, {200, 320}, {100, 160}, {-40, 40},
         {-40, 40}, {60, 360}, {40, 200}, false},
        {"downscales", {40, 300}, {40, 200}, {0, 20}, {0, 20}, {40, 280}, {40, 180}, {30, 60}, {30, 60}, {-10, 30},
         {-10, 30}, {1, 39}, {1, 39}, false},
        {"ratios near one", {20, 48}, {20, 48}, {0, 8}, {0, 8}, {16, 40}, {16, 40}, {60, 90}, {60, 90}, {-20, 40},
         {-20, 40}, {12, 56}, {12, 56}, false},
        {"unscaled width", {4, 40}, {4, 80}, {0, 10}, {0, 10}, {1, 40}, {1, 80}, {30, 70}, {30, 90}, {-45, 60},
         {-45, 80}, {0, 0}, {1, 90}, true},
        {"one column", {1, 20}, {1, 20}, {0, 20}, {0, 20}, {1, 20}, {1, 20}, {4, 30}, {4, 60}, {-2, 30},
         {-30, 30}, {1, 1}, {1, 60}, false},
        {"one row", {1, 20}, {1, 20}, {0, 20}, {0, 20}, {1, 20}, {1, 20}, {4, 60}, {4, 30}, {-30, 30},
         {-2, 30}, {1, 60}, {1, 1}, false},
        {"clipped at every edge", {8, 30}, {8, 30}, {0, 30}, {0, 30}, {1, 30}, {1, 30}, {16, 48}, {16, 48},
         {-100, 60}, {-100, 60}, {1, 150}, {1, 150}, false},
    };
    for (details::BlendPath path : kBlendPaths)
    {
        if (!details::setBlendPath(path))
            continue;
        SCOPED_TRACE("blend path " + std::to_string(int(path)));
        std::mt19937 rng(77);
        // Both ends can be returned: {-40, 40} takes the remainder by 81 and adds -40. lo must not
        // exceed hi. A range such as {1, 1} gives 1 but still uses up a random number.
        const auto pick = [&rng](Range a_range) {
            return a_range.lo + int(rng() % uint32_t(a_range.hi - a_range.lo + 1));
        };
        for (const Geometry& g : classes)
            for (int round = 0; round < 400; ++round)
            {
                const Image src = makeRandomImage(rng, uint32_t(pick(g.srcW)), uint32_t(pick(g.srcH)));
                const Image start = makeRandomImage(rng, uint32_t(pick(g.dstW)), uint32_t(pick(g.dstH)));
                const int sx = pick(g.sx), sy = pick(g.sy), sw = pick(g.sw), sh = pick(g.sh);
                const int x = pick(g.x), y = pick(g.y), w = g.unscaledWidth ? sw : pick(g.w), h = pick(g.h);
                const uint8_t alpha = uint8_t(rng());
                for (int mode : {0, 5})
                {
                    Image dst = start, expected = start;
                    refUpScale(mode, expected, x, y, w, h, src, alpha, sx, sy, sw, sh);
                    if (mode == 0)
                        drawUpScaleImage<0>(dst, x, y, w, h, src, alpha, sx, sy, sw, sh);
                    else
                        drawUpScaleImage<5>(dst, x, y, w, h, src, alpha, sx, sy, sw, sh);
                    ASSERT_EQ(dst.m_pixels, expected.m_pixels)
                        << g.what << ", mode " << mode << ": src " << src.m_width << "x" << src.m_height
                        << " rect " << sx << "," << sy << " " << sw << "x" << sh << " onto " << dst.m_width << "x"
                        << dst.m_height << " at " << x << "," << y << " " << w << "x" << h;
                }
            }
    }
}

TEST(DrawUpScaleImage, MatchesReferenceOverRowWidthsAndEdges)
{
    const BestBlendPathAfter restore;
    // Row widths on either side of the vector groups (4, 8, 16 pixels) and of the 256-pixel
    // strips, each over source widths that stretch it, keep it, shrink it up to twice and
    // further; row counts odd and even, since rows are blended in pairs; the blit inside the
    // destination and over each of its edges. The source rectangle sits inside a larger image,
    // so reading a pixel next to it shows.
    const int widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 19, 24, 25, 31, 32, 33, 35, 40, 41, 47,
                          48, 49, 63, 64, 65, 100, 255, 256, 257, 300};
    struct Ratio
    {
        int num, den;  // source width = destination width * num / den, at least 1
    };
    const Ratio ratios[] = {{1, 4}, {2, 3}, {7, 8}, {1, 1}, {8, 7}, {3, 2}, {2, 1}, {5, 2}, {4, 1}};
    const int heights[] = {1, 2, 5, 28};
    for (details::BlendPath path : kBlendPaths)
    {
        if (!details::setBlendPath(path))
            continue;
        SCOPED_TRACE("blend path " + std::to_string(int(path)));
        std::mt19937 rng(5);
        for (int w : widths)
            for (const Ratio& ratio : ratios)
                for (int h : heights)
                {
                    // The integer division can reach 0, which would be a bad input: width 3 at
                    // ratio 1/4 gives 0 and is raised to 1. At the other end, 300 at 4/1 reads
                    // 1200 source columns.
                    const int sw = std::max(1, w * ratio.num / ratio.den);
                    // The vertical ratio is picked by w + h, so it varies independently of the
                    // horizontal one without another loop. For w = 8 and h = 28 the index is 36 %
                    // 9 = 0, ratio 1/4, giving 7 source rows.
                    const int sh = std::max(1, h * ratios[(w + h) % std::size(ratios)].num /
                                                   ratios[(w + h) % std::size(ratios)].den);
                    // The rectangle is drawn from (1, 2), so 3 extra pixels each way leave one
                    // column before it and two after, and two rows above it and one below.
                    const Image src = makeRandomImage(rng, uint32_t(sw + 3), uint32_t(sh + 3));
                    // At the first place, (3, 2), this size leaves three untouched columns on each
                    // side and two untouched rows above and below.
                    const Image start = makeRandomImage(rng, uint32_t(w + 6), uint32_t(h + 4));
                    const int dstW = int(start.m_width), dstH = int(start.m_height);
                    struct Place
                    {
                        int x, y;
                    };
                    // In order: inside, then over the left, right, top and bottom edges, then over
                    // the top left corner by one pixel. For w = 8 the left place is x = -5,
                    // showing 3 columns, and the right one shows 4. For w = 1 these become x = -1
                    // and x = dstW, wholly outside, so nothing may be drawn.
                    const Place places[] = {{3, 2}, {-w / 2 - 1, 2}, {dstW - w / 2, 2}, {3, -h / 2 - 1},
                                            {3, dstH - h / 2}, {-1, -1}};
                    const uint8_t alpha = uint8_t(rng());
                    for (const Place& at : places)
                    {
                        Image dst = start, expected = start;
                        refUpScale(5, expected, at.x, at.y, w, h, src, alpha, 1, 2, sw, sh);
                        drawUpScaleImage<5>(dst, at.x, at.y, w, h, src, alpha, 1, 2, sw, sh);
                        ASSERT_EQ(dst.m_pixels, expected.m_pixels)
                            << sw << "x" << sh << " onto " << w << "x" << h << " at " << at.x << "," << at.y
                            << " in " << dstW << "x" << dstH;
                    }
                }
    }
}

TEST(DrawUpScaleImage, ADrawReusesTheLastColumnsOnlyWhenEveryPartOfTheirMappingMatches)
{
    const BestBlendPathAfter restore;
    // Four visible columns each, in a destination four pixels wide. Every draw after the first
    // two (the second reuses the first's columns, with other rows) differs from the first in
    // one part of its column mapping only: how far apart the source columns are (sw / w and
    // sw % w), w itself, and where the first visible column starts (clipped off on the left).
    struct Draw
    {
        int x, w, sw, h;
    };
    const Draw first{0, 8, 4, 3};
    // The source columns shown, counted from sx = 1, are 1 1 2 2 for the first draw. Width 12
    // gives 1 1 1 2, sw = 6 gives 1 1 2 3, sw = 12 gives 1 2 4 5, x = -1 gives 1 2 2 3 and x = -2
    // gives 2 2 3 3. Each varied mapping follows a draw of the first one, so columns wrongly kept
    // from it would show; returning to the first checks the opposite change.
    const Draw draws[] = {first, {0, 8, 4, 2}, {0, 12, 4, 3}, first, {0, 8, 6, 3}, first, {0, 8, 12, 3}, first,
                          {-1, 8, 4, 3}, first, {-2, 8, 4, 3}, first};
    std::mt19937 rng(17);
    const Image src = makeRandomImage(rng, 16, 6);
    for (details::BlendPath path : kBlendPaths)
    {
        if (!details::setBlendPath(path))
            continue;
        for (const Draw& d : draws)
        {
            // A fresh destination for each draw keeps the draws independent, so only state held by
            // the blit itself can carry over from one to the next.
            const Image start = makeRandomImage(rng, 4, 4);
            Image dst = start, expected = start;
            refUpScale(5, expected, d.x, 0, d.w, d.h, src, 180, 1, 1, d.sw, 4);
            drawUpScaleImage<5>(dst, d.x, 0, d.w, d.h, src, 180, 1, 1, d.sw, 4);
            ASSERT_EQ(dst.m_pixels, expected.m_pixels)
                << "path " << int(path) << ": " << d.sw << " onto " << d.w << " at " << d.x << ", " << d.h << " rows";
        }
    }
}

TEST(DrawUpScaleImage, BadInputsAreReportedAfterTheZeroSizeTest)
{
    struct Case
    {
        int w, h, sx, sy, sw, sh;
        const char* output;
    };
    const char* bad = "bad inputs to drawUpScaleImage\n";
    const Case cases[] = {
        {0, 4, -1, -1, 0, 0, ""},  // zero size first: silent even with a bad source
        {4, 0, 0, 0, -5, 4, ""},
        {-1, 4, 0, 0, 4, 4, bad},
        {4, -1, 0, 0, 4, 4, bad},
        {4, 4, -1, 0, 4, 4, bad},
        {4, 4, 0, -1, 4, 4, bad},
        {4, 4, 0, 0, 0, 4, bad},
        {4, 4, 0, 0, 4, 0, bad},
        {4, 4, 0, 0, -2, 4, bad},
        {4, 4, 0, 0, 4, 4, ""},
    };
    const Image src = makeCoordinateImage(4, 4);
    for (const Case& c : cases)
    {
        Image dst = makeImage(8, 8, kBackground);
        const std::string output =
            captureStdout([&] { drawUpScaleImage<5>(dst, 0, 0, c.w, c.h, src, 255, c.sx, c.sy, c.sw, c.sh); });
        EXPECT_EQ(output, c.output) << c.w << " " << c.h << " " << c.sx << " " << c.sy << " " << c.sw << " " << c.sh;
        // The comparison below works both ways: a rejected or zero-size draw must change nothing,
        // and the valid last case must change something, so a blit that never drew would fail too.
        const bool drawsNothing = *c.output || c.w == 0 || c.h == 0;
        EXPECT_EQ(changedBox(dst, kBackground) == Box(), drawsNothing);
    }
}

TEST(DrawSprite, NaturalSizeModesUseTheirBlendMode)
{
    std::mt19937 rng(11);
    const Image sheet = makeRandomImage(rng, 16, 12);
    const Sprite sprite{&sheet, 3, 2, 9, 7};
    const Image start = makeRandomImage(rng, 20, 10);
    // With a 9x7 sprite on a 20x10 destination, x = -4 and 15 hang over the left and right edges,
    // and y = -3 and 6 over the top and bottom.
    for (int x : {-4, 0, 5, 15})
        for (int y : {-3, 1, 6})
        {
            struct Case
            {
                int spriteMode;
                // The blits are instances of one template with a compile-time mode, so plain
                // function pointers let them share a table.
                void (*blit)(Image&, int, int, const Image&, uint8_t, uint32_t, uint32_t, int, int);
            };
            // Sprite modes are numbered differently from blit modes: 0, 1, 2 and 3 stand for blit
            // modes 1, 3, 4 and 5.
            const Case cases[] = {{0, drawImageGeneric<1>}, {1, drawImageGeneric<3>}, {2, drawImageGeneric<4>},
                                  {3, drawImageGeneric<5>}};
            for (const Case& c : cases)
            {
                Image dst = start, expected = start;
                c.blit(expected, x, y, sheet, 140, 3, 2, 9, 7);
                // The scales 3.0 and 0.25 are there to be ignored: the expected image is drawn at
                // natural size, so a mode below 4 that applied them would fail.
                drawSprite(dst, x, y, sprite, 140, c.spriteMode, 3.0f, 0.25f);
                EXPECT_EQ(dst.m_pixels, expected.m_pixels) << "sprite mode " << c.spriteMode << " at " << x << ","
                                                            << y;
            }
            Image scaled = start, plain = start;
            drawSprite(scaled, x, y, sprite, 140, 4, 1.0f, 1.0f);
            drawSprite(plain, x, y, sprite, 140, 3, 1.0f, 1.0f);
            EXPECT_EQ(scaled.m_pixels, plain.m_pixels) << "mode 4 at scale 1 is mode 3, at " << x << "," << y;
        }
}

TEST(DrawSprite, MaskModeLeavesAlpha31UntouchedWhateverTheConstantAlpha)
{
    // The shift binds before the OR, so each pixel is 0x1FFFFFFF: white with alpha 31.
    const Image sheet = makeImage(2, 1, 31u << 24 | 0xFFFFFF);
    const Sprite sprite{&sheet, 0, 0, 2, 1};
    for (int alpha : {0, 128, 255})
    {
        Image dst = makeImage(4, 4, 0x11223344);
        drawSprite(dst, 1, 1, sprite, uint8_t(alpha), 0, 1.0f, 1.0f);
        EXPECT_EQ(changedBox(dst, 0x11223344), Box()) << "constant alpha " << alpha;
    }
}

TEST(DrawSprite, Mode4ScalesAboutTheCentre)
{
    // Offsets are worked out in double precision and sizes in single precision; the last
    // two rows differ by one pixel when either is done in the other precision.
    struct Case
    {
        uint32_t w, h;
        float scaleX, scaleY;
        Box drawn;  // where the sprite drawn at (40, 40) lands
    };
    // A sprite keeps its centre: 32 wide at 0.5 becomes 16, so it moves by (32 - 16) / 2 = 8 to
    // 48; at 2.0 it moves by -16 to 24. In the fourth row 0.1f lies slightly above 0.1, so in
    // double the offset falls just short of 9 and truncates to 8. In the last, 14 times the scale
    // is just under 30: single precision rounds it to 30, while the double offset of nearly -8
    // truncates to -7, giving y = 33.
    const Case cases[] = {
        {32, 32, 0.5f, 0.5f, {48, 48, 16, 16}},
        {32, 32, 2.0f, 2.0f, {24, 24, 64, 64}},
        {32, 16, 1.5f, 0.25f, {32, 46, 48, 4}},
        {20, 14, 0.1f, 1.0f, {48, 40, 2, 14}},              // double offset 8 (single: 9)
        {20, 14, 1.0f, 0x1.124924p+1f, {40, 33, 20, 30}},  // single height 30 (double: 29)
    };
    const Image sheet = makeImage(32, 32, 0xFFFFFFFF);
    for (const Case& c : cases)
    {
        const Sprite sprite{&sheet, 0, 0, c.w, c.h};
        // Large enough that no case is clipped (the furthest edge is 24 + 64 = 88), so the changed
        // box is the full drawn rectangle.
        Image dst = makeImage(160, 160, kBackground);
        const std::string output = captureStdout([&] { drawSprite(dst, 40, 40, sprite, 255, 4, c.scaleX, c.scaleY); });
        EXPECT_EQ(output, "");
        EXPECT_EQ(changedBox(dst, kBackground), c.drawn) << c.w << "x" << c.h << " scaled " << c.scaleX << ","
                                                         << c.scaleY;
    }
}

TEST(DrawSprite, Mode4ZeroAndNegativeScales)
{
    const Image sheet = makeImage(8, 8, 0xFFFFFFFF);
    const Sprite sprite{&sheet, 0, 0, 8, 8};
    struct Case
    {
        float scaleX, scaleY;
        const char* output;
    };
    // A zero scale makes a zero size, which the scaled blit passes over silently. A negative one
    // makes a negative size, such as 8 * -0.5 = -4, and brings up that blit's own message.
    const Case cases[] = {
        {0.0f, 1.0f, ""},
        {1.0f, 0.0f, ""},
        {-1.0f, 1.0f, "bad inputs to drawUpScaleImage\n"},
        {1.0f, -0.5f, "bad inputs to drawUpScaleImage\n"},
    };
    for (const Case& c : cases)
    {
        Image dst = makeImage(16, 16, kBackground);
        EXPECT_EQ(captureStdout([&] { drawSprite(dst, 4, 4, sprite, 255, 4, c.scaleX, c.scaleY); }), c.output);
        EXPECT_EQ(changedBox(dst, kBackground), Box());
    }
}

TEST(DrawSprite, BadModesAreReportedAndDrawNothing)
{
    const Image sheet = makeImage(4, 4, 0xFFFFFFFF);
    const Sprite sprite{&sheet, 0, 0, 4, 4};
    // 5 is the first number past the sprite modes. It is a valid mode for the scaled blit, so the
    // two numberings must not be mixed up here.
    for (int mode : {5, -1, 100})
    {
        Image dst = makeImage(8, 8, kBackground);
        EXPECT_EQ(captureStdout([&] { drawSprite(dst, 0, 0, sprite, 255, mode, 1.0f, 1.0f); }),
                  "bad drawSprite mode\n")
            << "mode " << mode;
        EXPECT_EQ(changedBox(dst, kBackground), Box());
    }
}

TEST(DrawSprite, SpriteWithoutImageDrawsNothing)
{
    const Image empty;
    // Three ways to have nothing to draw: a default sprite, a null image with a non-empty
    // rectangle, and an image that exists but has no pixels.
    const Sprite sprites[] = {Sprite{}, Sprite{nullptr, 0, 0, 4, 4}, Sprite{&empty, 0, 0, 4, 4}};
    for (const Sprite& sprite : sprites)
    {
        Image dst = makeImage(8, 8, kBackground);
        // One capture spans all five modes and the scaled draw, so a message from any of them
        // fails the check.
        const std::string output = captureStdout([&] {
            for (int mode = 0; mode <= 4; ++mode)
                drawSprite(dst, 1, 1, sprite, 255, mode, 2.0f, 2.0f);
            drawScaledSprite(dst, 0, 0, 8, 8, sprite);
        });
        EXPECT_EQ(output, "");
        EXPECT_EQ(changedBox(dst, kBackground), Box());
    }
}

// An empty image draws nothing, but the inputs are still judged before the clipping.
TEST(DrawSprite, SpriteOfAnEmptyImageStillReportsBadInputs)
{
    const Image empty;
    const Sprite sprite{&empty, 0, 0, 4, 4};
    Image dst = makeImage(8, 8, kBackground);
    // The scale of -1 turns the width of 4 into -4, which must be reported although the image has
    // no pixels to draw.
    EXPECT_EQ(captureStdout([&] { drawSprite(dst, 1, 1, sprite, 255, 4, -1.0f, 1.0f); }),
              "bad inputs to drawUpScaleImage\n");
    EXPECT_EQ(captureStdout([&] { drawScaledSprite(dst, 0, 0, -2, 8, sprite); }), "bad inputs to drawUpScaleImage\n");
    EXPECT_EQ(changedBox(dst, kBackground), Box());
}

// A sheet may describe any rectangle; centring and sizing one far beyond int, or with a
// scale that is not a number, must stay defined.
TEST(DrawSprite, Mode4WithAHugeRectangleOrAWildScaleStaysDefined)
{
    const Image sheet = makeImage(4, 4, 0xFFFFFFFF);
    const Sprite huge{&sheet, 0, 0, 4294967295u, 4294967295u};
    const Sprite small{&sheet, 0, 0, 4, 4};
    // Converting a floating-point value outside int's range to int is undefined in C++. The huge
    // side exceeds that range even at 0.5, where it is about 2147483648, and 1e30 takes the small
    // sprite out of range too.
    const float scales[] = {2.0f, 1.0f, 0.5f, -1.0f, NAN, INFINITY, -INFINITY, 1e30f};
    for (const Sprite* sprite : {&huge, &small})
        for (float scale : scales)
        {
            Image dst = makeImage(8, 8, kBackground);
            // The captured text is dropped on purpose, since some scales may print a message and
            // only the pixels matter here.
            captureStdout([&] { drawSprite(dst, 2, 2, *sprite, 255, 4, scale, scale); });
            // For the huge sprite no scale may change a pixel. For the small one the result is
            // left open, and the test only requires that the call returns.
            if (sprite == &huge)
            {
                EXPECT_EQ(changedBox(dst, kBackground), Box()) << "scale " << scale;
            }
        }
}

TEST(DrawScaledSprite, CopiesWholeWordsTransparentOnesToo)
{
    Image sheet = makeImage(6, 2, 0xFFFFFFFF);
    sheet.m_pixels[2] = 0x00123456;  // transparent, inside the sprite
    const Sprite sprite{&sheet, 2, 0, 2, 2};
    Image dst = makeImage(4, 4, 0xFF999999);
    drawScaledSprite(dst, 0, 0, 4, 4, sprite);
    // The 2x2 sprite is doubled, so its top left pixel, sheet column 2 of row 0, fills destination
    // columns and rows 0 and 1. The word must arrive with its zero alpha: a blend would have left
    // alpha 255 there.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(dst.m_pixels[y * 4 + x], x < 2 && y < 2 ? 0x00123456u : 0xFFFFFFFFu) << x << "," << y;
}

// A clipped sprite gives the whole sprite's pixels inside the clip and leaves every other
// pixel as it was, in each unscaled mode, for clips across, inside, around and beside the
// sprite and for sprites hanging off the picture; the scaled mode draws nothing.
TEST(DrawSprite, ClippedDrawsTheWholeDrawingsPixelsInsideTheClipOnly)
{
    std::mt19937 rng(7);
    const Image sheet = makeRandomImage(rng, 40, 30);
    const Sprite sprite = {&sheet, 3, 4, 20, 15};
    struct Clip { int x, y, w, h; };
    // {20, 10, 0, 4} has no width, so nothing may change. {-5, -5, 12, 12} starts off the picture,
    // and {5, 20, 60, 1} runs past its right edge on the row just below the sprite placed at (6,
    // 5), whose last row is 19.
    const Clip clips[] = {{0, 0, 64, 48}, {10, 8, 7, 5}, {12, 6, 3, 30}, {-5, -5, 12, 12},
                          {40, 40, 10, 10}, {20, 10, 0, 4}, {5, 20, 60, 1}};
    // The 20x15 sprite lies wholly inside the 64x48 picture at the first place, hangs off the top
    // left at the second and off the bottom right at the third.
    const int places[][2] = {{6, 5}, {-8, -3}, {50, 40}};
    for (int mode = SpriteMode::Mask; mode <= SpriteMode::ScaledAlphaConstantAlpha; ++mode)
        for (const auto& place : places)
            for (const Clip& c : clips)
            {
                const Image before = makeRandomImage(rng, 64, 48);
                Image whole = before, clipped = before;
                // The unclipped drawing on the same starting pixels is the reference: the clipped
                // one must match it inside the clip and match before everywhere else.
                drawSprite(whole, place[0], place[1], sprite, 170, mode, 1.0f, 1.0f);
                drawSpriteClipped(clipped, place[0], place[1], sprite, 170, mode, c.x, c.y, c.w, c.h);
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x)
                    {
                        // In the scaled mode no pixel counts as inside, so the whole picture must
                        // equal before, even though drawSprite itself accepts that mode.
                        const bool inside = mode != SpriteMode::ScaledAlphaConstantAlpha && x >= c.x &&
                                            x < c.x + c.w && y >= c.y && y < c.y + c.h;
                        const size_t i = size_t(y) * 64 + size_t(x);
                        ASSERT_EQ(clipped.m_pixels[i], inside ? whole.m_pixels[i] : before.m_pixels[i])
                            << "mode " << mode << " at (" << x << ", " << y << "), sprite at (" << place[0] << ", "
                            << place[1] << "), clip " << c.x << "," << c.y << " " << c.w << "x" << c.h;
                    }
            }
}

// Pixel words, blend modes, the clipped blit and the gradient. The vectorised row loops are
// checked against a plain per-pixel reference written here from the blend formulas, on every
// blend path this processor has.
#include "canvas.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace
{
// ---- Plain reference, one pixel and one channel at a time ----

uint32_t refWeighted(uint32_t a_dst, uint32_t a_src, uint32_t a_weight)
{
    // The weight runs from 0 to 255 but is divided by 256. At weight 0 the inverse is 256, so (d *
    // 256) >> 8 gives the destination channel back exactly. At weight 255 the source falls just
    // short: (255 * 255) >> 8 is 254.
    const uint32_t inverse = 256 - a_weight;
    // The result is opaque whatever alphas the two inputs carry, because the loop below covers
    // only the three colour channels, at shifts 0, 8 and 16.
    uint32_t out = 255u << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t d = (a_dst >> shift) & 255, s = (a_src >> shift) & 255;
        // The two products are cut to whole numbers separately, and the loops under test must do
        // the same. With d = s = 255 and weight 128 this gives 127 + 127 = 254, while adding
        // before the shift would give 255. The sum stays within 255, so the OR cannot spill into
        // the next channel.
        out |= (((d * inverse) >> 8) + ((s * a_weight) >> 8)) << shift;
    }
    return out;
}

// The model the row loops and blits are compared with. Modes 0 and 1 write source words whole,
// alpha byte included; 3, 4 and 5 go through refWeighted and differ only in where the weight comes
// from. Anything not listed is treated as mode 5.
uint32_t refBlend(int a_mode, uint32_t a_dst, uint32_t a_src, int a_threshold, uint8_t a_alpha)
{
    const uint32_t sa = a_src >> 24;
    // The cast makes a negative threshold a huge number: -1 becomes 0xFFFFFFFF, which no alpha of
    // 0 to 255 reaches, so every pixel is a hole. A threshold of 0 lets every pixel through.
    const bool solid = sa >= uint32_t(a_threshold);
    switch (a_mode)
    {
    case 0: return a_src;
    case 1: return solid ? a_src : a_dst;
    case 3: return solid ? refWeighted(a_dst, a_src, a_alpha) : a_dst;
    case 4: return refWeighted(a_dst, a_src, sa);
    // Both alphas are multiplied and cut before refWeighted cuts again, so two roundings add up:
    // 255 with 255 gives weight 254, and white over black then lands as (255 * 254) >> 8 = 253.
    default: return refWeighted(a_dst, a_src, (sa * a_alpha) >> 8);
    }
}

// Clips in a fixed order: fill in default sizes, cut at the left and top, reject what lies
// outside, then limit to both pictures. The source start moves along with each left or top cut, so
// the pixels that remain visible do not shift.
void refDrawImageGeneric(int a_mode, Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha,
                         uint32_t a_sx, uint32_t a_sy, int a_w, int a_h)
{
    // Negative sizes must be replaced before the left and top cuts. Those cuts can themselves make
    // a size negative, as x = -11 with width 10 gives -1, and that must mean nothing to draw
    // instead of the whole source.
    if (a_w < 0)
        a_w = int(a_src.m_width);
    if (a_h < 0)
        a_h = int(a_src.m_height);
    if (a_x < 0)
    {
        // The addition is unsigned and may wrap round: a start of 0xFFFFFFF0 cut by 20 columns
        // ends at 4, which can lie inside the source again. The random geometry below uses that
        // start, so the blit has to agree on this too.
        a_sx += uint32_t(-a_x);
        a_w -= -a_x;
        a_x = 0;
    }
    if (a_y < 0)
    {
        a_sy += uint32_t(-a_y);
        a_h -= -a_y;
        a_y = 0;
    }
    // These checks come before the subtractions below, which are unsigned and would wrap if a
    // start lay past its picture's edge. An empty source or destination also ends here, since no
    // coordinate is below a size of 0.
    if (uint32_t(a_x) >= a_dst.m_width || uint32_t(a_y) >= a_dst.m_height || a_sx >= a_src.m_width ||
        a_sy >= a_src.m_height || a_w <= 0 || a_h <= 0)
        return;
    const int rows = std::min({a_h, int(a_src.m_height - a_sy), int(a_dst.m_height - a_y)});
    const int cols = std::min({a_w, int(a_src.m_width - a_sx), int(a_dst.m_width - a_x)});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            uint32_t& d = a_dst.m_pixels[(a_y + r) * a_dst.m_width + a_x + c];
            // The mask threshold is fixed at 32 here, so the blits are expected to use 32 for
            // modes 1 and 3. Other thresholds are tried only through the pixel and row functions.
            d = refBlend(a_mode, d, a_src.m_pixels[(a_sy + r) * a_src.m_width + a_sx + c], 32, a_alpha);
        }
}

// ---- Runtime mode to template instance ----

void drawLineMode(int a_mode, uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold,
                  uint8_t a_alpha)
{
    // The mode is a template argument of drawLine, so a loop over runtime modes needs one case per
    // instance. The default must stay mode 5, as in refBlend, or the two sides would blend
    // differently.
    switch (a_mode)
    {
    case 0: return drawLine<0>(a_dst, a_src, a_count, a_threshold, a_alpha);
    case 1: return drawLine<1>(a_dst, a_src, a_count, a_threshold, a_alpha);
    case 3: return drawLine<3>(a_dst, a_src, a_count, a_threshold, a_alpha);
    case 4: return drawLine<4>(a_dst, a_src, a_count, a_threshold, a_alpha);
    default: return drawLine<5>(a_dst, a_src, a_count, a_threshold, a_alpha);
    }
}

void blendPixelsMode(int a_mode, uint32_t* a_dst, const uint32_t* a_src, int a_threshold, uint8_t a_alpha)
{
    switch (a_mode)
    {
    case 0: return blendPixels<0>(a_dst, a_src, a_threshold, a_alpha);
    case 1: return blendPixels<1>(a_dst, a_src, a_threshold, a_alpha);
    case 3: return blendPixels<3>(a_dst, a_src, a_threshold, a_alpha);
    case 4: return blendPixels<4>(a_dst, a_src, a_threshold, a_alpha);
    default: return blendPixels<5>(a_dst, a_src, a_threshold, a_alpha);
    }
}

// Arguments pass through unchanged, negative positions and sizes included, so that all clipping is
// done by the instance under test and none of it here.
void drawImageGenericMode(int a_mode, Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha,
                          uint32_t a_sx, uint32_t a_sy, int a_w, int a_h)
{
    switch (a_mode)
    {
    case 0: return drawImageGeneric<0>(a_dst, a_x, a_y, a_src, a_alpha, a_sx, a_sy, a_w, a_h);
    case 1: return drawImageGeneric<1>(a_dst, a_x, a_y, a_src, a_alpha, a_sx, a_sy, a_w, a_h);
    case 3: return drawImageGeneric<3>(a_dst, a_x, a_y, a_src, a_alpha, a_sx, a_sy, a_w, a_h);
    case 4: return drawImageGeneric<4>(a_dst, a_x, a_y, a_src, a_alpha, a_sx, a_sy, a_w, a_h);
    default: return drawImageGeneric<5>(a_dst, a_x, a_y, a_src, a_alpha, a_sx, a_sy, a_w, a_h);
    }
}

// Keep this list in step with the switches above. A number without a case of its own falls to the
// default in both the reference and the dispatchers, so it would merely test mode 5 again and
// still pass.
const int kModes[] = {0, 1, 3, 4, 5};

// ---- Fixtures ----

// Random pixels whose alphas hit the values the blends treat specially.
uint32_t randomPixel(std::mt19937& a_rng)
{
    // 31, 32 and 33 surround the mask threshold the blits use; the others sit at the ends and the
    // middle of the weight range, where rounding slips are likeliest to show.
    static const uint32_t s_alphas[] = {0, 1, 31, 32, 33, 127, 128, 254, 255};
    const uint32_t colour = a_rng() & 0x00FFFFFFu;
    const uint32_t pick = a_rng() % 12;
    // Nine of the twelve picks index s_alphas and three take a random alpha, so a quarter of the
    // pixels have unplanned values. The 9 must equal the length of the array, and the 12 must stay
    // above it.
    const uint32_t alpha = pick < 9 ? s_alphas[pick] : (a_rng() & 255);
    return alpha << 24 | colour;
}

Image makeRandomImage(std::mt19937& a_rng, uint32_t a_width, uint32_t a_height)
{
    Image image = makeImage(a_width, a_height);
    for (uint32_t& pixel : image.m_pixels)
        pixel = randomPixel(a_rng);
    return image;
}

// Runs the body once on every blend path this processor has, restoring the best one after.
class EveryBlendPath : public ::testing::Test
{
protected:
    // Only the path changes between runs. A generator declared outside the body keeps its state,
    // so each path gets different random pixels; that does no harm, as the expected values are
    // worked out inside the body as well.
    template <typename F>
    void forEachPath(F a_body)
    {
        for (details::BlendPath path : {details::BlendPath::Portable, details::BlendPath::Sse2,
                                        details::BlendPath::Avx2, details::BlendPath::Avx512})
        {
            // A false result means the path could not be selected, so it is skipped. Running the
            // body anyway would test whichever path was set before under the wrong name.
            if (!details::setBlendPath(path))
                continue;
            SCOPED_TRACE("blend path " + std::to_string(int(path)));
            // A fatal assertion inside the body returns from the body only, so the remaining paths
            // still run and report their own failures.
            a_body();
        }
    }
    // The chosen path outlives the test body, so it is reset here, where it also happens after a
    // fatal failure. Without it, later tests would run on the last path tried.
    void TearDown() override { details::setBlendPath(details::bestBlendPath()); }
};
}  // namespace

TEST(PixelVal, PacksAlphaFirstArgumentsIntoRgbaMemoryOrder)
{
    const uint32_t word = pixelVal(255, 1, 2, 3);
    EXPECT_EQ(word, 0xFF030201u);
    unsigned char bytes[4];
    // Copying the word to bytes shows its order in memory, which the number alone does not. Red
    // comes first only where the low byte is stored first, as on little-endian processors.
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 255);
}

TEST(BlendPixels, ModesOnChosenPixels)
{
    struct Case
    {
        const char* what;
        int mode;
        uint32_t dst, src;
        uint8_t alpha;
        uint32_t expected;
    };
    // The expected words are worked out by hand from the formulas. For constant alpha 255 over
    // white, channel 0x80 gives (128 * 255) >> 8 = 127 and the destination adds (255 * 1) >> 8 =
    // 0. For constant alpha 128, the weight is 127 and white gives (255 * 127) >> 8 = 126, or
    // 0x7E.
    const Case cases[] = {
        {"copy takes all four bytes", 0, 0xFF112233, 0x10AABBCC, 0, 0x10AABBCC},
        {"mask: alpha 31 is a hole", 1, 0xFF112233, 0x1FAABBCC, 255, 0xFF112233},
        {"mask: alpha 32 copies the word, alpha too", 1, 0xFF112233, 0x20AABBCC, 0, 0x20AABBCC},
        {"mask with constant alpha: alpha 31 is a hole", 3, 0xFF112233, 0x1FAABBCC, 255, 0xFF112233},
        {"mask with constant alpha 255: source minus one per non-zero channel", 3, 0x00FFFFFF, 0xFF0080FF, 255,
         0xFF007FFE},
        {"mask with constant alpha 0: colours kept, alpha set", 3, 0x00123456, 0xFFFFFFFF, 0, 0xFF123456},
        {"alpha: opaque white lands as 254", 4, 0xFF102030, 0xFFFFFFFF, 0, 0xFFFEFEFE},
        {"alpha: opaque black lands as 0", 4, 0xFFFFFFFF, 0xFF000000, 0, 0xFF000000},
        {"alpha: transparent source keeps colours, sets alpha", 4, 0x00345678, 0x00ABCDEF, 0, 0xFF345678},
        {"alpha: weight 128 of black over white is 127", 4, 0x00FFFFFF, 0x80000000, 0, 0xFF7F7F7F},
        {"alpha with constant alpha 0 keeps colours", 5, 0x00345678, 0xFFFFFFFF, 0, 0xFF345678},
        {"alpha with constant alpha: weight (255 * 128) >> 8 = 127", 5, 0x00000000, 0xFFFFFFFF, 128, 0xFF7E7E7E},
        {"alpha with constant alpha 255 of opaque white", 5, 0x00000000, 0xFFFFFFFF, 255, 0xFFFDFDFD},
    };
    for (const Case& c : cases)
    {
        uint32_t dst = c.dst;
        blendPixelsMode(c.mode, &dst, &c.src, 32, c.alpha);
        EXPECT_EQ(dst, c.expected) << c.what;
        // The reference is held to the same hand-made numbers. Without this, an error shared by
        // the reference and the blends would go unseen in the random comparisons below.
        EXPECT_EQ(refBlend(c.mode, c.dst, c.src, 32, c.alpha), c.expected) << "reference: " << c.what;
    }
}

TEST(BlendPixels, ThresholdIsComparedUnsigned)
{
    struct Case
    {
        int threshold;
        uint32_t srcAlpha;
        bool passes;
    };
    // Compared as signed numbers, alpha 255 would pass the thresholds -1 and -200; as unsigned
    // numbers it passes neither. 256 lies just above the largest alpha, so it also shuts out
    // everything.
    const Case cases[] = {
        {32, 31, false}, {32, 32, true}, {0, 0, true},     {255, 254, false},
        {255, 255, true}, {256, 255, false}, {-1, 255, false}, {-200, 255, false},
    };
    for (const Case& c : cases)
        for (int mode : {1, 3})
        {
            const uint32_t src = c.srcAlpha << 24 | 0x00ABCDEF;
            // The destination's alpha is 0 and its colours differ from the source's, so a pixel
            // that passes always changes: mode 1 copies the source word, and mode 3 sets the alpha
            // to 255. Comparing with the start value is therefore enough.
            uint32_t dst = 0x00123456;
            blendPixelsMode(mode, &dst, &src, c.threshold, 200);
            EXPECT_EQ(dst != 0x00123456u, c.passes) << "mode " << mode << " T " << c.threshold;
        }
}

TEST_F(EveryBlendPath, DrawLineMatchesReferenceAtEveryLengthOffsetAndThreshold)
{
    std::mt19937 rng(1234);
    const int thresholds[] = {32, 31, 33, 0, 1, 255, 256, -1};
    forEachPath([&] {
        for (int mode : kModes)
            for (int threshold : thresholds)
                for (uint64_t count = 0; count <= 40; ++count)
                {
                    // The starts vary with the length, 1 to 3 for the destination and 0 or 1 for
                    // the source, so rows begin at different alignments. The 8 spare pixels keep
                    // the largest start plus the count inside the vectors.
                    const size_t dstOffset = 1 + count % 3, srcOffset = count % 2;
                    std::vector<uint32_t> dst(count + 8), src(count + 8);
                    for (uint32_t& p : dst)
                        p = randomPixel(rng);
                    for (uint32_t& p : src)
                        p = randomPixel(rng);
                    const uint8_t alpha = uint8_t(rng());
                    std::vector<uint32_t> expected = dst;
                    for (size_t i = 0; i < count; ++i)
                        expected[dstOffset + i] =
                            refBlend(mode, dst[dstOffset + i], src[srcOffset + i], threshold, alpha);
                    drawLineMode(mode, dst.data() + dstOffset, src.data() + srcOffset, count, threshold, alpha);
                    // The whole vector is compared, not just the row, so a write before the start
                    // or past the count shows up as well.
                    ASSERT_EQ(dst, expected) << "mode " << mode << " count " << count << " T " << threshold;
                }
    });
}

TEST_F(EveryBlendPath, ClippedBlitMatchesReferenceOverRandomGeometry)
{
    std::mt19937 rng(99);
    forEachPath([&] {
        for (int round = 0; round < 400; ++round)
        {
            const Image src = makeRandomImage(rng, rng() % 41, rng() % 12);
            const Image start = makeRandomImage(rng, rng() % 48, rng() % 14);
            const int x = int(rng() % 100) - 50, y = int(rng() % 30) - 15;
            // The 3 allows starts at and beyond the source's edge, and also keeps the divisor
            // above zero when the source has no columns or rows.
            uint32_t sx = rng() % (src.m_width + 3), sy = rng() % (src.m_height + 3);
            if (rng() % 10 == 0)
                sx = 0xFFFFFFF0u;
            // Both sizes start at -1, so the whole-source default, the empty rectangle and sizes
            // larger than the source all turn up.
            const int w = int(rng() % 48) - 1, h = int(rng() % 16) - 1;
            const uint8_t alpha = uint8_t(rng());
            for (int mode : kModes)
            {
                Image dst = start, expected = start;
                refDrawImageGeneric(mode, expected, x, y, src, alpha, sx, sy, w, h);
                drawImageGenericMode(mode, dst, x, y, src, alpha, sx, sy, w, h);
                ASSERT_EQ(dst.m_pixels, expected.m_pixels)
                    << "mode " << mode << " src " << src.m_width << "x" << src.m_height << " dst " << dst.m_width
                    << "x" << dst.m_height << " at " << x << "," << y << " rect " << sx << "," << sy << " " << w
                    << "x" << h;
            }
        }
    });
}

TEST_F(EveryBlendPath, FullScreenBlendsMatchReference)
{
    std::mt19937 rng(7);
    const Image src = makeRandomImage(rng, 480, 650);
    const Image start = makeRandomImage(rng, 480, 650);
    forEachPath([&] {
        // Mode 0 is left out, since it blends nothing. The sizes of -1 take the whole source, and
        // both pictures are 480 x 650, so nothing is clipped.
        for (int mode : {1, 3, 4, 5})
        {
            Image dst = start, expected = start;
            refDrawImageGeneric(mode, expected, 0, 0, src, 77, 0, 0, -1, -1);
            drawImageGenericMode(mode, dst, 0, 0, src, 77, 0, 0, -1, -1);
            ASSERT_EQ(dst.m_pixels, expected.m_pixels) << "mode " << mode;
        }
    });
}

TEST(DrawImage, ClipsAtEachEdge)
{
    // A 10 x 10 picture onto a 100 x 100 one: which destination rectangle is written, and
    // which source column and row land at its top-left corner.
    struct Case
    {
        int x, y;
        uint32_t dstX, dstY, srcX, srcY, cols, rows;
    };
    // At -3, -4 three columns and four rows fall outside, so source pixel 3, 4 lands at 0, 0 and 7
    // x 6 pixels remain. Cases with no columns and rows make the inside test below false
    // everywhere, so the whole picture must stay 0.
    const Case cases[] = {
        {-3, -4, 0, 0, 3, 4, 7, 6},  // top-left corner
        {95, 0, 95, 0, 0, 0, 5, 10},  // right edge: 5 leftmost columns
        {0, 97, 0, 97, 0, 0, 10, 3},  // bottom edge
        {-9, 50, 0, 50, 9, 0, 1, 10}, // one column left
        {90, 90, 90, 90, 0, 0, 10, 10},
        {100, 0, 0, 0, 0, 0, 0, 0},  // at the width: nothing
        {500, 0, 0, 0, 0, 0, 0, 0},
        {-10, 0, 0, 0, 0, 0, 0, 0},  // minus the source width: nothing
        {-11, 0, 0, 0, 0, 0, 0, 0},
        {0, 100, 0, 0, 0, 0, 0, 0},
        {0, -10, 0, 0, 0, 0, 0, 0},
    };
    const Image src = makeCoordinateImage(10, 10);
    for (const Case& c : cases)
    {
        Image dst = makeImage(100, 100);
        drawImage(dst, c.x, c.y, src);
        for (uint32_t y = 0; y < 100; ++y)
            for (uint32_t x = 0; x < 100; ++x)
            {
                const bool inside = x >= c.dstX && x < c.dstX + c.cols && y >= c.dstY && y < c.dstY + c.rows;
                const uint32_t expected =
                    inside ? src.m_pixels[(c.srcY + y - c.dstY) * 10 + c.srcX + x - c.dstX] : 0u;
                ASSERT_EQ(dst.m_pixels[y * 100 + x], expected) << "blit at " << c.x << "," << c.y << " pixel "
                                                               << x << "," << y;
            }
    }
}

TEST(DrawImage, IntoAnEmptyImageDrawsNothing)
{
    Image dst;
    const Image src = makeCoordinateImage(4, 4);
    drawImage(dst, 0, 0, src);
    drawImageWithAlpha(dst, -1, -1, src);
    EXPECT_TRUE(dst.m_pixels.empty());
    Image target = makeImage(4, 4, 0x12345678);
    drawImage(target, 0, 0, Image());
    EXPECT_EQ(target.m_pixels, std::vector<uint32_t>(16, 0x12345678));
}

TEST(DrawImageGeneric, SourceRectangleIsCutOnlyAtTheSourceImageEdge)
{
    struct Case
    {
        int x;
        uint32_t sx, sy;
        int w, h;
        uint32_t dstX, srcX, srcY, cols, rows;
    };
    // The third case cuts two columns at the left: the source start moves from 2 to 4 and the
    // width shrinks from 4 to 2. The second asks for 5 x 5 from 8, 8 of a 10 x 10 source, of which
    // 2 x 2 exist.
    const Case cases[] = {
        {0, 2, 3, 4, 2, 0, 2, 3, 4, 2},    // inside the source: the requested rectangle
        {0, 8, 8, 5, 5, 0, 8, 8, 2, 2},    // past the source's corner: cut there
        {-2, 2, 3, 4, 2, 0, 4, 3, 2, 2},   // left clipping moves the rectangle's corner
        {5, 0, 0, -1, 3, 5, 0, 0, 10, 3},  // negative width: the source's whole width
        {0, 10, 0, 3, 3, 0, 0, 0, 0, 0},   // corner at the source's width: nothing
        {0, 0, 0, 0, 3, 0, 0, 0, 0, 0},    // zero width: nothing
    };
    const Image src = makeCoordinateImage(10, 10);
    for (const Case& c : cases)
    {
        Image dst = makeImage(20, 20);
        drawImageGeneric<0>(dst, c.x, 0, src, 255, c.sx, c.sy, c.w, c.h);
        Image expected = makeImage(20, 20);
        for (uint32_t r = 0; r < c.rows; ++r)
            for (uint32_t col = 0; col < c.cols; ++col)
                expected.m_pixels[r * 20 + c.dstX + col] = src.m_pixels[(c.srcY + r) * 10 + c.srcX + col];
        EXPECT_EQ(dst.m_pixels, expected.m_pixels) << "rect " << c.sx << "," << c.sy << " " << c.w << "x" << c.h;
    }
}

TEST(NamedBlits, UseTheirBlendModeOverTheWholeSource)
{
    std::mt19937 rng(5);
    const Image src = makeRandomImage(rng, 9, 5);
    const Image start = makeRandomImage(rng, 12, 8);
    struct Case
    {
        int mode;
        uint8_t alpha;
        // Lambdas without captures convert to this plain pointer. Each repeats position 2, -1, and
        // the last one alpha 90, so these must match the case's alpha and the reference call
        // below.
        void (*blit)(Image&, const Image&);
    };
    const Case cases[] = {
        {0, 0, [](Image& d, const Image& s) { drawImage(d, 2, -1, s); }},
        {1, 0, [](Image& d, const Image& s) { drawImageWithMask(d, 2, -1, s); }},
        {4, 0, [](Image& d, const Image& s) { drawImageWithAlpha(d, 2, -1, s); }},
        {3, 90, [](Image& d, const Image& s) { drawImageWithMaskWithConstantAlpha(d, 2, -1, s, 90); }},
    };
    for (const Case& c : cases)
    {
        Image dst = start, expected = start;
        refDrawImageGeneric(c.mode, expected, 2, -1, src, c.alpha, 0, 0, -1, -1);
        c.blit(dst, src);
        EXPECT_EQ(dst.m_pixels, expected.m_pixels) << "mode " << c.mode;
    }
}

TEST(DrawTestGradient, MatchesItsFormulaAtEverySize)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {480, 650}, {3, 7}, {7, 3}, {1000, 1}, {1, 1000}, {401, 601}};
    for (auto [width, height] : sizes)
    {
        // The fill is a value the gradient cannot produce, since its alpha is not 255, so a pixel
        // left unwritten fails the comparison.
        Image image = makeImage(width, height, 0xDEADBEEF);
        drawTestGradient(image);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t a = (x * 400) / width, b = (y * 600) / height;
                // The largest value is (399 + 150 + 4) >> 2 = 138, so even with 50 added it stays
                // within a byte and the casts below lose nothing.
                const uint32_t v = (a + 150 + (b % 5)) >> 2;
                ASSERT_EQ(image.m_pixels[y * width + x], pixelVal(255, uint8_t(v), uint8_t(v + 30), uint8_t(v + 50)))
                    << width << "x" << height << " at " << x << "," << y;
            }
    }
}

TEST(DrawTestGradient, CornerValuesAndEmptyImage)
{
    Image one = makeImage(1, 1);
    drawTestGradient(one);
    EXPECT_EQ(one.m_pixels[0], 0xFF574325u);  // red 37, green 67, blue 87
    Image wide = makeImage(480, 1);
    drawTestGradient(wide);
    EXPECT_EQ(wide.m_pixels[479] & 0xFF, 137u);  // (399 + 150) >> 2
    Image empty;
    drawTestGradient(empty);
    EXPECT_TRUE(empty.m_pixels.empty());
}

// A row of layers must give what the copy of its base and the masked constant-alpha blit of
// each layer's part in turn give: rows of every length around the vector widths, parts
// starting and ending at each group edge, stacks that overlap, alpha 0 (the plain form) and
// the alphas around the mask's and the weights' edges. A layer's pixels end where its part
// does, so a read past it is caught by the address checker; its pixels before the part are
// ones that would pass the mask, so a blend outside the part shows.
TEST_F(EveryBlendPath, LayeredLineEqualsTheCopyAndTheBlitsInTurn)
{
    struct Part
    {
        uint64_t begin, end;
    };
    std::mt19937 rng(2024);
    const uint8_t alphas[] = {0, 1, 36, 127, 128, 254, 255};
    std::vector<uint64_t> widths;
    for (uint64_t width = 0; width <= 40; ++width)
        widths.push_back(width);
    for (uint64_t width : {63, 64, 65, 480})
        widths.push_back(width);
    forEachPath([&] {
        for (uint64_t width : widths)
        {
            std::vector<uint64_t> edges;
            for (uint64_t edge : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33})
                if (edge <= width)
                    edges.push_back(edge);
            // The last column, or 0 for an empty row: the subtraction is capped so that width 0
            // does not wrap. Edges may repeat, which only repeats a case.
            edges.push_back(width - std::min<uint64_t>(width, 1));
            edges.push_back(width);
            // Starts with one stack that has no layers, for which the row must come out as a plain
            // copy of the base.
            std::vector<std::vector<Part>> stacks = {{}};
            for (uint64_t begin : edges)
                for (uint64_t end : edges)
                    if (begin <= end)
                        stacks.push_back({{begin, end}});
            for (int round = 0; round < 30; ++round)
            {
                std::vector<Part> stack(1 + rng() % 4);
                for (Part& part : stack)
                {
                    part.begin = rng() % (width + 1);
                    // The end is drawn from what is left after the begin, so begin <= end <= width
                    // always holds, and empty parts occur too.
                    part.end = part.begin + rng() % (width - part.begin + 1);
                }
                stacks.push_back(stack);
            }
            for (const std::vector<Part>& stack : stacks)
                for (uint8_t alpha : alphas)
                {
                    std::vector<uint32_t> base(width);
                    for (uint32_t& p : base)
                        p = randomPixel(rng);
                    std::vector<std::vector<uint32_t>> pixels;
                    std::vector<LayerRow> layers;
                    for (const Part& part : stack)
                    {
                        std::vector<uint32_t> row(part.end);
                        for (uint64_t i = 0; i < part.end; ++i)
                            row[i] = i < part.begin ? 0xFF000000u | uint32_t(rng()) : randomPixel(rng);
                        pixels.push_back(std::move(row));
                    }
                    // Each entry points into the rows held by pixels, so those rows must stay
                    // alive and unchanged until the line has been drawn.
                    for (size_t k = 0; k < stack.size(); ++k)
                        layers.push_back({pixels[k].data(), stack[k].begin, stack[k].end});
                    std::vector<uint32_t> expected = base;
                    // Layers are applied in list order, each blending over the result of the ones
                    // before, so where parts overlap the order affects the outcome.
                    for (size_t k = 0; k < stack.size(); ++k)
                        for (uint64_t i = stack[k].begin; i < stack[k].end; ++i)
                            expected[i] = refBlend(3, expected[i], pixels[k][i], 32, alpha);
                    // The row lies between guard pixels that must stay as they are.
                    std::vector<uint32_t> dst(width + 2, 0x5A5A5A5Au);
                    drawLayeredLine(dst.data() + 1, base.data(), width, layers.data(), layers.size(), alpha);
                    std::vector<uint32_t> row(dst.begin() + 1, dst.end() - 1);
                    std::string parts;
                    for (const Part& part : stack)
                        parts += " [" + std::to_string(part.begin) + ", " + std::to_string(part.end) + ")";
                    ASSERT_EQ(row, expected) << "width " << width << " alpha " << int(alpha) << " parts" << parts;
                    ASSERT_EQ(dst.front(), 0x5A5A5A5Au);
                    ASSERT_EQ(dst.back(), 0x5A5A5A5Au);
                }
        }
    });
}

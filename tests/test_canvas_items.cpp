// The canvas of placed sprites: item defaults, drawing order and offset, and the two hit tests.
#include "canvas.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace
{
// Pixels hold alpha in the top byte, then blue, green and red in the lowest byte, so this is
// opaque black.
const uint32_t kBackground = 0xFF000000;

// A sheet of two opaque 32 x 32 sprites side by side, red and blue, for drawing and hitting.
struct TwoSprites
{
    Image m_image = makeImage(64, 32, 0xFF0000FF);
    // Both sprites point into m_image of this same object, so a fixture must stay where it was
    // built: the sprites of a copy would still refer to the first object's image.
    Sprite m_red{&m_image, 0, 0, 32, 32};
    Sprite m_blue{&m_image, 32, 0, 32, 32};
    TwoSprites()
    {
        // Repaints columns 32 to 63, the half that m_blue covers; the fill colour from makeImage
        // stays as the red half.
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 32; x < 64; ++x)
                m_image.m_pixels[y * 64 + x] = 0xFFFF0000;
    }
};
}  // namespace

TEST(CanvasAddSprite, AppendsAnItemWithTheDefaults)
{
    TwoSprites sprites;
    Canvas canvas;
    // Three earlier items make the checked one land at index 3, which shows that a new item goes
    // to the end and not to the front.
    for (int i = 0; i < 3; ++i)
        canvasAddSprite(canvas, 0, 0, sprites.m_red);
    canvasAddSprite(canvas, -5, 17, sprites.m_blue);
    ASSERT_EQ(canvas.m_items.size(), 4u);
    const CanvasItem& item = canvas.m_items[3];
    EXPECT_TRUE(item.m_visible);
    EXPECT_EQ(item.m_x, -5);
    EXPECT_EQ(item.m_y, 17);
    EXPECT_EQ(item.m_alpha, 255);
    EXPECT_EQ(item.m_mode, 2);
    EXPECT_EQ(item.m_spare, 0);
    EXPECT_EQ(item.m_scaleX, 1.0f);
    EXPECT_EQ(item.m_scaleY, 1.0f);
    // The item keeps the address of the caller's sprite, not a copy, so the sprite has to outlive
    // the canvas. That is why the tests declare their sprites before the canvas that uses them.
    EXPECT_EQ(item.m_sprite, &sprites.m_blue);
    EXPECT_TRUE(canvas.m_image.m_pixels.empty());
}

TEST(DrawCanvas, EmptyCanvasDrawsNothingAndHitsNothing)
{
    const Canvas canvas;
    Image dst = makeImage(8, 8, kBackground);
    drawCanvas(dst, 0, 0, canvas);
    EXPECT_EQ(dst.m_pixels, std::vector<uint32_t>(64, kBackground));
    // -1 is the result for a miss, since 0 is already a valid item index.
    EXPECT_EQ(canvasHitTest(canvas, 0, 0), -1);
    EXPECT_EQ(canvasHitTestWithAlpha(canvas, 0, 0), -1);
}

TEST(DrawCanvas, DrawsVisibleItemsInIndexOrderAtTheOffsetWithTheirOwnFields)
{
    TwoSprites sprites;
    Canvas canvas;
    canvasAddSprite(canvas, 10, 20, sprites.m_red);
    canvasAddSprite(canvas, 10, 20, sprites.m_blue);  // over the first
    canvasAddSprite(canvas, 50, 0, sprites.m_red);
    // canvasAddSprite takes only a position and a sprite, so the other fields are changed on the
    // stored item afterwards.
    canvas.m_items[2].m_mode = 4;
    canvas.m_items[2].m_alpha = 100;
    canvas.m_items[2].m_scaleX = 2.0f;
    canvas.m_items[2].m_scaleY = 0.5f;
    canvasAddSprite(canvas, 0, 60, sprites.m_blue);
    canvas.m_items[3].m_visible = false;
    canvasAddSprite(canvas, 90, 40, sprites.m_blue);
    canvas.m_items[4].m_mode = 1;
    canvas.m_items[4].m_alpha = 60;

    Image dst = makeImage(160, 120, kBackground);
    drawCanvas(dst, 5, 7, canvas);

    // The expected image is built by calling drawSprite directly, once per visible item, in index
    // order and with the offset already added: item 0 at (10, 20) with offset (5, 7) goes to (15,
    // 27). Item 3 has no call because it is invisible.
    Image expected = makeImage(160, 120, kBackground);
    drawSprite(expected, 15, 27, sprites.m_red, 255, 2, 1.0f, 1.0f);
    drawSprite(expected, 15, 27, sprites.m_blue, 255, 2, 1.0f, 1.0f);
    drawSprite(expected, 55, 7, sprites.m_red, 100, 4, 2.0f, 0.5f);
    drawSprite(expected, 95, 47, sprites.m_blue, 60, 1, 1.0f, 1.0f);
    EXPECT_EQ(dst.m_pixels, expected.m_pixels);
    // Drawing at alpha 255 in mode 2 over this background leaves FE where the sheet has FF, so the
    // check is for 0xFFFE0000 and not the sheet's own 0xFFFF0000.
    EXPECT_EQ(dst.m_pixels[27 * 160 + 15], 0xFFFE0000u) << "the second item lies on top";
    // Item 3 at (0, 60) would have its top-left corner at (5, 67) once the offset is added.
    EXPECT_EQ(dst.m_pixels[67 * 160 + 5], kBackground) << "the invisible item is not drawn";
}

TEST(CanvasHitTest, RectangleEdgesAreSigned)
{
    TwoSprites sprites;
    Canvas canvas;
    canvasAddSprite(canvas, 10, 20, sprites.m_red);
    canvasAddSprite(canvas, -40, -40, sprites.m_red);
    struct Case
    {
        int px, py, expected;
    };
    // A 32-pixel side starting at 10 covers 10 to 41, so 41 hits and 42 misses; the item at -40
    // covers -40 to -9, so -9 hits and -8 misses. The negative item fails if coordinates are
    // compared as unsigned. The sprites are opaque, so both tests must agree.
    const Case cases[] = {
        {10, 20, 0}, {41, 51, 0}, {42, 30, -1}, {30, 52, -1}, {9, 30, -1}, {30, 19, -1},
        {-40, -40, 1}, {-9, -9, 1}, {-8, -9, -1}, {0, 0, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(canvasHitTest(canvas, c.px, c.py), c.expected) << c.px << "," << c.py;
        EXPECT_EQ(canvasHitTestWithAlpha(canvas, c.px, c.py), c.expected) << c.px << "," << c.py;
    }
}

TEST(CanvasHitTest, TopmostItemWins)
{
    TwoSprites sprites;
    Canvas canvas;
    canvasAddSprite(canvas, 0, 0, sprites.m_red);
    canvasAddSprite(canvas, 0, 0, sprites.m_blue);
    canvasAddSprite(canvas, 16, 16, sprites.m_red);
    // Only items 0 and 1 cover (5, 5), and the higher index wins because it is drawn later. All
    // three cover (20, 20), while only item 2, spanning 16 to 47, reaches (40, 40).
    EXPECT_EQ(canvasHitTest(canvas, 5, 5), 1);
    EXPECT_EQ(canvasHitTestWithAlpha(canvas, 5, 5), 1);
    EXPECT_EQ(canvasHitTest(canvas, 20, 20), 2);
    EXPECT_EQ(canvasHitTestWithAlpha(canvas, 40, 40), 2);
}

TEST(CanvasHitTest, AlphaTestFallsThroughTransparentPixels)
{
    // Column 0 of the top sprite is alpha 31, column 1 alpha 32, column 2 alpha 0.
    Image top = makeImage(3, 1);
    // The values sit on both sides of the limit used by canvasHitTestWithAlpha: 31 is passed
    // through and 32 counts as a hit.
    top.m_pixels = {31u << 24, 32u << 24, 0};
    const Sprite topSprite{&top, 0, 0, 3, 1};
    TwoSprites sprites;
    struct Case
    {
        int px;
        bool withItemBelow;
        int plain, withAlpha;
    };
    // With the red item below, the top sprite has index 1 and column 0 gives 1 for the plain test
    // but 0 for the alpha test, which goes on to the item beneath. Without it the top sprite has
    // index 0 and the same column ends in -1.
    const Case cases[] = {
        {0, true, 1, 0}, {0, false, 0, -1}, {1, true, 1, 1}, {1, false, 0, 0}, {2, true, 1, 0}, {2, false, 0, -1},
    };
    for (const Case& c : cases)
    {
        Canvas canvas;
        if (c.withItemBelow)
            canvasAddSprite(canvas, 0, 0, sprites.m_red);
        canvasAddSprite(canvas, 0, 0, topSprite);
        const int topIndex = c.withItemBelow ? 1 : 0;
        EXPECT_EQ(canvasHitTest(canvas, c.px, 0), c.plain) << "column " << c.px;
        EXPECT_EQ(canvasHitTestWithAlpha(canvas, c.px, 0), c.withAlpha) << "column " << c.px;
        // The last argument is the alpha threshold. Column 2 has alpha 0 and still hits, so a
        // pixel equal to the threshold passes.
        EXPECT_EQ((canvasHitTestGeneric<false, true>(canvas, c.px, 0, 0)), topIndex) << "threshold 0 passes all";
    }
}

TEST(CanvasHitTest, IgnoresVisibilityModeAlphaAndScale)
{
    TwoSprites sprites;
    Canvas canvas;
    canvasAddSprite(canvas, 10, 10, sprites.m_red);
    CanvasItem& item = canvas.m_items[0];
    item.m_visible = false;
    item.m_alpha = 0;
    item.m_mode = 4;
    item.m_scaleX = item.m_scaleY = 2.0f;

    // The same dst is used for both draws; the first must leave it untouched, or the later checks
    // for changed pixels would prove nothing.
    Image dst = makeImage(80, 80, kBackground);
    drawCanvas(dst, 0, 0, canvas);
    EXPECT_EQ(dst.m_pixels, std::vector<uint32_t>(80 * 80, kBackground)) << "invisible: not drawn";
    EXPECT_EQ(canvasHitTest(canvas, 10, 10), 0) << "invisible: still hit";
    EXPECT_EQ(canvasHitTestWithAlpha(canvas, 10, 10), 0) << "invisible: still hit";

    // Drawn at twice its size about its centre, but hit only inside its natural rectangle.
    item.m_visible = true;
    item.m_alpha = 255;
    drawCanvas(dst, 0, 0, canvas);
    // The natural rectangle runs from 10 to 41 with its centre at 26; doubled to 64 pixels it
    // starts at 26 - 32 = -6 and ends at 57. Pixel (0, 0) is therefore painted although the item's
    // position is (10, 10).
    EXPECT_NE(dst.m_pixels[0], kBackground) << "the scaled item covers (-6, -6) to (57, 57)";
    EXPECT_NE(dst.m_pixels[57 * 80 + 57], kBackground);
    struct Case
    {
        int px, py;
        bool hit;
    };
    // (5, 5), (9, 20), (42, 41) and (50, 50) all lie inside the enlarged drawing but outside 10 to
    // 41, so they must miss.
    const Case cases[] = {{5, 5, false}, {9, 20, false}, {10, 10, true}, {41, 41, true}, {42, 41, false},
                          {50, 50, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(canvasHitTest(canvas, c.px, c.py), c.hit ? 0 : -1) << c.px << "," << c.py;
        EXPECT_EQ(canvasHitTestWithAlpha(canvas, c.px, c.py), c.hit ? 0 : -1) << c.px << "," << c.py;
    }
}

TEST(CanvasHitTest, HitTestsIgnoreTheDrawingOffset)
{
    TwoSprites sprites;
    Canvas canvas;
    canvasAddSprite(canvas, 10, 20, sprites.m_red);
    Image dst = makeImage(60, 60, kBackground);
    drawCanvas(dst, 5, 7, canvas);
    EXPECT_EQ(dst.m_pixels[27 * 60 + 15], 0xFF0000FEu);
    EXPECT_EQ(dst.m_pixels[26 * 60 + 15], kBackground);
    // Hit tests take canvas coordinates, so a caller that draws at an offset has to subtract it
    // from the point first. Both points tell the two readings apart: if the offset were applied,
    // the item would span (15, 27) to (46, 58), so (10, 20) would miss and (42, 52) would hit.
    EXPECT_EQ(canvasHitTest(canvas, 10, 20), 0);
    EXPECT_EQ(canvasHitTest(canvas, 42, 52), -1);
}

TEST(CanvasHitTest, AlphaTestNeverReadsPastTheImage)
{
    // A 4 x 4 opaque image whose sprite claims 8 x 8 from (2, 2): only its top-left 2 x 2 lies
    // on the image. A point over the rest is inside the rectangle but has no pixel.
    Image image = makeImage(4, 4, 0xFFFFFFFF);
    const Sprite sprite{&image, 2, 2, 8, 8};
    Canvas canvas;
    canvasAddSprite(canvas, 100, 100, sprite);
    struct Case
    {
        int px, py;
        int withAlpha;
    };
    // Point 101 is 1 into the sprite and maps to image column 2 + 1 = 3, the last one; 102 maps to
    // column 4, which does not exist. (107, 107) is the last point of the 8 x 8 rectangle.
    const Case cases[] = {{100, 100, 0}, {101, 101, 0}, {102, 100, -1}, {100, 102, -1}, {107, 107, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(canvasHitTest(canvas, c.px, c.py), 0) << c.px << "," << c.py;
        EXPECT_EQ(canvasHitTestWithAlpha(canvas, c.px, c.py), c.withAlpha) << c.px << "," << c.py;
    }
    // An image with no pixels is the extreme case: the rectangle alone still gives a plain hit,
    // while the alpha test has nothing to read and must report a miss.
    const Image empty;
    const Sprite onEmpty{&empty, 0, 0, 8, 8};
    Canvas emptyCanvas;
    canvasAddSprite(emptyCanvas, 0, 0, onEmpty);
    EXPECT_EQ(canvasHitTest(emptyCanvas, 3, 3), 0);
    EXPECT_EQ(canvasHitTestWithAlpha(emptyCanvas, 3, 3), -1);
}

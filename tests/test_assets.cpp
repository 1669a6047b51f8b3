// The committed pictures and sprite sheets of data/, loaded with the game's own loaders
// from a working directory laid out like the game's: what the drawing code relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "layout.h"
#include "testdir.h"

namespace
{

uint32_t alphaOf(uint32_t a_pixel)
{
    return a_pixel >> 24;
}

uint32_t pixelAt(const Image& a_image, uint32_t a_x, uint32_t a_y)
{
    return a_image.m_pixels[size_t(a_y) * a_image.m_width + a_x];
}

// The pixels of a sprite's rectangle, row by row.
std::vector<uint32_t> spritePixels(const Sprite& a_sprite)
{
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < a_sprite.m_height; ++y)
        for (uint32_t x = 0; x < a_sprite.m_width; ++x)
            pixels.push_back(pixelAt(*a_sprite.m_image, a_sprite.m_x + x, a_sprite.m_y + y));
    return pixels;
}

// Pixels the mask blits would treat as solid although they were meant to be soft: the
// threshold is 32, so alpha 1..31 is a hole and anything from 32 up lands opaque.
int maskAmbiguous(const std::vector<uint32_t>& a_pixels)
{
    int count = 0;
    for (uint32_t p : a_pixels)
        count += alphaOf(p) >= 1 && alphaOf(p) < 32;
    return count;
}

int opaqueCount(const std::vector<uint32_t>& a_pixels)
{
    int count = 0;
    for (uint32_t p : a_pixels)
        count += alphaOf(p) == 255;
    return count;
}

// An 8-bit RGBA PNG: signature, then IHDR with bit depth 8 and colour type 6. The game's
// loader asks libpng for no conversion, so nothing else decodes into pixel words.
void expectRgba8Png(const std::string& a_path)
{
    std::string bytes = readFile(a_path);
    ASSERT_GE(bytes.size(), 26u) << a_path;
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << a_path;
    EXPECT_EQ(bytes.substr(12, 4), "IHDR") << a_path;
    EXPECT_EQ(int(uint8_t(bytes[24])), 8) << a_path << ": bit depth";
    EXPECT_EQ(int(uint8_t(bytes[25])), 6) << a_path << ": colour type";
}

bool insideImage(const Sprite& a_sprite)
{
    return a_sprite.m_width > 0 && a_sprite.m_height > 0 && a_sprite.m_x + a_sprite.m_width <= a_sprite.m_image->m_width &&
           a_sprite.m_y + a_sprite.m_height <= a_sprite.m_image->m_height;
}

bool loadSheet(SpriteSheet& a_sheet, const char* a_path)
{
    bool ok = false;
    std::string printed = captureStdout([&] { ok = loadSpriteSheet(a_sheet, a_path); });
    EXPECT_EQ(printed.find("Error"), std::string::npos) << printed;
    return ok;
}

class Assets : public testing::Test
{
protected:
    TempWorkDir m_dir{TempWorkDir::WithGameFiles};
};

}  // namespace

TEST_F(Assets, PicturesHaveTheirSizesAndTheAlphaTheirBlitsNeed)
{
    enum Alpha
    {
        Opaque,  // copied whole with drawImage
        Hard,    // drawn through the mask at a constant alpha
        Soft,    // alpha-blended
        Icon,    // the desktop's: a shape on transparency, solid in the middle
        Full,    // the page's maskable icon: opaque to its edges
    };
    struct Case
    {
        const char* m_path;
        uint32_t m_width;
        uint32_t m_height;
        Alpha m_alpha;
    };
    const Case cases[] = {
        {"data/background.png", 480, 650, Opaque},
        {"data/title.png", 480, 650, Hard},
        {"data/splash.png", 480, 650, Hard},
        {"data/grid.png", 360, 360, Soft},
        {"data/icons/32x32.png", 32, 32, Icon},
        {"data/icons/48x48.png", 48, 48, Icon},
        {"data/icons/64x64.png", 64, 64, Icon},
        {"data/icons/128x128.png", 128, 128, Icon},
        {"data/icons/192x192.png", 192, 192, Icon},
        {"data/icons/256x256.png", 256, 256, Icon},
        {"data/icons/512x512.png", 512, 512, Icon},
        {"data/icons/maskable/512x512.png", 512, 512, Full},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_path);
        expectRgba8Png(c.m_path);
        Image image;
        ASSERT_TRUE(loadPngImage(image, c.m_path));
        EXPECT_EQ(image.m_width, c.m_width);
        EXPECT_EQ(image.m_height, c.m_height);
        int opaque = opaqueCount(image.m_pixels);
        int total = int(image.m_pixels.size());
        switch (c.m_alpha)
        {
        case Opaque:
        case Full:
            EXPECT_EQ(opaque, total);
            break;
        case Hard:
            EXPECT_EQ(maskAmbiguous(image.m_pixels), 0);
            // Drawn over the backdrop: it must show something and leave the rest visible.
            EXPECT_GT(opaque, 0);
            EXPECT_LT(opaque, total);
            break;
        case Soft:
            EXPECT_GT(total - opaque, 0);
            break;
        case Icon:
            for (uint32_t corner : {pixelAt(image, 0, 0), pixelAt(image, c.m_width - 1, c.m_height - 1)})
                EXPECT_EQ(alphaOf(corner), 0u);
            EXPECT_EQ(alphaOf(pixelAt(image, c.m_width / 2, c.m_height / 2)), 255u);
            EXPECT_GT(opaque, total / 2);
            break;
        }
    }
}

TEST_F(Assets, MainSheetFollowsTheSpriteLayout)
{
    SpriteSheet sheet;
    ASSERT_TRUE(loadSheet(sheet, "data/sprites-32x32.txt"));
    expectRgba8Png("data/sprites-32x32.png");
    ASSERT_GT(sheet.m_image.m_width, 0u) << "the sheet's image path is relative to the working directory";
    ASSERT_GE(sheet.m_sprites.size(), size_t(c_numSheetSprites));
    for (size_t i = 0; i < sheet.m_sprites.size(); ++i)
        EXPECT_TRUE(insideImage(sheet.m_sprites[i])) << "sprite " << i;

    for (int tile = 0; tile < c_numTileTypes; ++tile)
    {
        const Sprite& s = sheet.m_sprites[tile];
        EXPECT_EQ(s.m_width, 32u) << "tile " << tile;
        EXPECT_EQ(s.m_height, 32u) << "tile " << tile;
    }
    const Sprite& mark = sheet.m_sprites[c_selectionMarkSprite];
    EXPECT_EQ(maskAmbiguous(spritePixels(mark)), 0);
    EXPECT_GT(opaqueCount(spritePixels(mark)), 0);

    // The font: drawn through the mask at a fixed advance, one baseline for all.
    std::set<std::vector<uint32_t>> distinct;
    const Sprite& firstGlyph = sheet.m_sprites[c_firstGlyphSprite];
    for (int glyph = c_firstGlyphSprite; glyph < c_firstGlyphSprite + c_numGlyphs; ++glyph)
    {
        SCOPED_TRACE("glyph sprite " + std::to_string(glyph));
        const Sprite& s = sheet.m_sprites[glyph];
        EXPECT_LE(s.m_width, uint32_t(c_glyphAdvance));
        EXPECT_EQ(s.m_height, firstGlyph.m_height);
        std::vector<uint32_t> pixels = spritePixels(s);
        EXPECT_EQ(maskAmbiguous(pixels), 0);
        EXPECT_GT(opaqueCount(pixels), 0);
        distinct.insert(pixels);
    }
    EXPECT_EQ(distinct.size(), size_t(c_numGlyphs)) << "every character has a glyph of its own";
    EXPECT_GE(firstGlyph.m_height, 18u);
    EXPECT_LE(firstGlyph.m_height, 26u);

    for (int sparkle = c_firstSparkleSprite; sparkle < c_numSheetSprites; ++sparkle)
    {
        std::vector<uint32_t> pixels = spritePixels(sheet.m_sprites[sparkle]);
        int visible = int(pixels.size()) - int(std::count_if(pixels.begin(), pixels.end(),
                                                              [](uint32_t p) { return alphaOf(p) == 0; }));
        EXPECT_GT(visible, 0) << "sparkle " << sparkle;
    }
}

// The game picks the tile under the pointer by its alpha (32 and up): a press anywhere on a
// tile's cell, away from its rounded corners, must find it, whatever its shape.
TEST_F(Assets, TilesCanBePickedAnywhereOnTheirCell)
{
    SpriteSheet sheet;
    ASSERT_TRUE(loadSheet(sheet, "data/sprites-32x32.txt"));
    ASSERT_GE(sheet.m_sprites.size(), 12u);
    for (int tile = 0; tile < c_numTileTypes; ++tile)
    {
        const Sprite& s = sheet.m_sprites[tile];
        int holes = 0;
        for (uint32_t y = 2; y < 30; ++y)
            for (uint32_t x = 2; x < 30; ++x)
                holes += alphaOf(pixelAt(*s.m_image, s.m_x + x, s.m_y + y)) < 32;
        EXPECT_EQ(holes, 0) << "tile " << tile;
    }
}

// Players who cannot tell the hues apart go by the silhouettes: any two tile types must
// differ in many pixels of their solid shape, not just in colour.
TEST_F(Assets, TileTypesDifferInShape)
{
    SpriteSheet sheet;
    ASSERT_TRUE(loadSheet(sheet, "data/sprites-32x32.txt"));
    ASSERT_GE(sheet.m_sprites.size(), 12u);
    std::vector<std::vector<bool>> shapes;
    for (int tile = 0; tile < 12; ++tile)
    {
        std::vector<bool> solid;
        for (uint32_t p : spritePixels(sheet.m_sprites[tile]))
            solid.push_back(alphaOf(p) >= 128);
        shapes.push_back(solid);
    }
    for (int a = 0; a < 12; ++a)
        for (int b = a + 1; b < 12; ++b)
        {
            int differing = 0;
            for (size_t i = 0; i < shapes[a].size(); ++i)
                differing += shapes[a][i] != shapes[b][i];
            EXPECT_GE(differing, 60) << "tiles " << a << " and " << b;
        }
}

TEST_F(Assets, NineSliceFramesFitTheirWidgets)
{
    struct Case
    {
        const char* m_sheet;
        const char* m_png;
        int m_width;  // the size the game draws the frame at
        int m_height;
    };
    const Case cases[] = {
        {"data/button.txt", "data/button.png", c_buttonWidth, c_buttonHeight},
        {"data/dialog.txt", "data/dialog.png", c_dialogWidth, c_dialogHeight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_sheet);
        SpriteSheet sheet;
        ASSERT_TRUE(loadSheet(sheet, c.m_sheet));
        expectRgba8Png(c.m_png);
        ASSERT_EQ(sheet.m_sprites.size(), 9u);
        for (int i = 0; i < 9; ++i)
        {
            SCOPED_TRACE("piece " + std::to_string(i));
            const Sprite& s = sheet.m_sprites[i];
            EXPECT_TRUE(insideImage(s));
            std::vector<uint32_t> pixels = spritePixels(s);
            bool corner = i == 0 || i == 2 || i == 6 || i == 8;
            if (corner)
                EXPECT_EQ(maskAmbiguous(pixels), 0);
            else
                // Edges and centre are stretched with a plain copy, alpha included.
                EXPECT_EQ(opaqueCount(pixels), int(pixels.size()));
        }
        const std::vector<Sprite>& s = sheet.m_sprites;
        EXPECT_LE(int(s[0].m_width + s[1].m_width + s[2].m_width), c.m_width);
        EXPECT_LE(int(s[0].m_height + s[3].m_height + s[6].m_height), c.m_height);
    }
}

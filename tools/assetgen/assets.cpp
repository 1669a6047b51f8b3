// Assembles everything the game loads: converts each painting into the game's pixel words
// the way it will be drawn (soft alpha for blended pictures, hard alpha for masked ones),
// packs the sprite sheets and writes the PNG files and sheet files of data/.
#include "assetgen.h"

#include <cstdio>
#include <filesystem>

namespace
{

// The main sheet's layout: a row of 32 x 32 cells (tiles, selection mark), the sparkles
// after them, then two rows of 14 x 22 glyph cells.
const int c_sheetWidth = 512;
const int c_sparkleSize = 24;
const int c_glyphsTop = 32;
const int c_glyphsPerRow = 36;

void addSprite(SpriteSheet& a_sheet, const Image& a_piece, int a_x, int a_y)
{
    pasteImage(a_sheet.m_image, a_x, a_y, a_piece);
    a_sheet.m_sprites.push_back(
        Sprite{&a_sheet.m_image, uint32_t(a_x), uint32_t(a_y), a_piece.m_width, a_piece.m_height});
}

void sizeSheet(SpriteSheet& a_sheet, int a_width, int a_height)
{
    a_sheet.m_image.m_width = uint32_t(a_width);
    a_sheet.m_image.m_height = uint32_t(a_height);
    a_sheet.m_image.m_pixels.assign(size_t(a_width) * a_height, 0);
    a_sheet.m_sprites.clear();
}

bool buildSpriteSheet(SpriteSheet& a_sheet, Font* a_font)
{
    const int glyphs = c_numGlyphs;
    const int rows = (glyphs + c_glyphsPerRow - 1) / c_glyphsPerRow;
    sizeSheet(a_sheet, c_sheetWidth, c_glyphsTop + rows * c_glyphHeight);
    Layer layer;
    Image piece;
    for (int type = 0; type < c_numTileTypes; ++type)
    {
        resizeLayer(layer, 32, 32);
        paintTilePlate(layer);
        paintTile(layer, type, 0, 0, 32);
        toSoftImage(piece, layer);
        addSprite(a_sheet, piece, 32 * type, 0);
    }
    paintSelectionMark(layer);
    toHardImage(piece, layer);
    precompensateMaskBlend(piece);
    addSprite(a_sheet, piece, 32 * c_numTileTypes, 0);
    for (int i = 0; i < glyphs; ++i)
    {
        if (!paintGlyph(layer, a_font, c_glyphOrder[i]))
            return false;
        toHardImage(piece, layer);
        precompensateMaskBlend(piece);
        addSprite(a_sheet, piece, (i % c_glyphsPerRow) * c_glyphAdvance, c_glyphsTop + (i / c_glyphsPerRow) * c_glyphHeight);
    }
    for (int phase = 0; phase < c_numSparkleSprites; ++phase)
    {
        paintSparkle(layer, phase);
        toSoftImage(piece, layer);
        addSprite(a_sheet, piece, 32 * (c_numTileTypes + 1) + c_sparkleSize * phase, 0);
    }
    return true;
}

// Cuts a frame painted at its drawn size into the nine pieces, row-major. The middle
// column is a_middleWidth wide (it only ever stretches); the middle row keeps the whole
// height between the corners, so at the drawn size nothing is stretched vertically.
// Corners go through the hard mask at constant alpha 255, edges and centre are copied:
// both are adjusted so that they land on the same colours.
void buildNineSlice(SpriteSheet& a_sheet, const Layer& a_painting, int a_corner, int a_cornerHeight,
                    int a_middleWidth)
{
    Image whole, corners;
    toHardImage(whole, a_painting);
    capColours(whole);
    corners = whole;
    precompensateMaskBlend(corners);

    const int w = a_painting.m_width, h = a_painting.m_height;
    const int columnX[3] = {0, (w - a_middleWidth) / 2, w - a_corner};
    const int columnW[3] = {a_corner, a_middleWidth, a_corner};
    const int rowY[3] = {0, a_cornerHeight, h - a_cornerHeight};
    const int rowH[3] = {a_cornerHeight, h - 2 * a_cornerHeight, a_cornerHeight};
    sizeSheet(a_sheet, 2 * a_corner + a_middleWidth, h);
    Image piece;
    int y = 0;
    for (int row = 0; row < 3; ++row)
    {
        int x = 0;
        for (int col = 0; col < 3; ++col)
        {
            const Image& source = (row == 1 || col == 1) ? whole : corners;
            piece.m_width = uint32_t(columnW[col]);
            piece.m_height = uint32_t(rowH[row]);
            piece.m_pixels.resize(size_t(columnW[col]) * rowH[row]);
            for (int py = 0; py < rowH[row]; ++py)
                for (int px = 0; px < columnW[col]; ++px)
                    piece.m_pixels[size_t(py) * columnW[col] + px] =
                        source.m_pixels[size_t(rowY[row] + py) * w + columnX[col] + px];
            addSprite(a_sheet, piece, x, y);
            x += columnW[col];
        }
        y += rowH[row];
    }
}

// Pictures drawn over a known backdrop through the hard mask: every pixel the painting
// covers noticeably is stored opaque, already blended over the backdrop's own pixel, so
// soft edges and shadows survive the mask. The rest stay holes; the cut-off, 2 %, is below
// a visible step yet keeps faint shadow fringes from being blended twice when the whole
// title sequence fades out.
void precompose(Image& a_image, const Layer& a_painting, const Image& a_backdrop)
{
    a_image = a_backdrop;
    for (size_t i = 0; i < a_painting.m_pixels.size(); ++i)
    {
        const Rgba& top = a_painting.m_pixels[i];
        if (top.a < 0.02f)
        {
            a_image.m_pixels[i] = 0;
            continue;
        }
        uint32_t b = a_backdrop.m_pixels[i];
        Rgba bottom{(b & 255) / 255.0f, ((b >> 8) & 255) / 255.0f, ((b >> 16) & 255) / 255.0f, 1};
        Rgba c = over(top, bottom);
        a_image.m_pixels[i] = pixelVal(255, uint8_t(std::lround(clamp01(c.r) * 255)),
                                       uint8_t(std::lround(clamp01(c.g) * 255)),
                                       uint8_t(std::lround(clamp01(c.b) * 255)));
    }
    capColours(a_image);
    precompensateMaskBlend(a_image);
}

// What the title sequence shows under the splash: the title drawn over the backdrop.
void drawnTitle(Image& a_screen, const Image& a_background, const Image& a_title)
{
    a_screen = a_background;
    for (size_t i = 0; i < a_title.m_pixels.size(); ++i)
        if (a_title.m_pixels[i] >> 24)
        {
            uint32_t p = a_title.m_pixels[i];
            // The precompensated colour lands one lower.
            auto land = [](uint32_t c) { return c * 255 / 256; };
            a_screen.m_pixels[i] =
                pixelVal(255, uint8_t(land(p & 255)), uint8_t(land((p >> 8) & 255)), uint8_t(land((p >> 16) & 255)));
        }
}

}  // namespace

bool buildAssets(Assets& a_assets, Font* a_font)
{
    if (!buildSpriteSheet(a_assets.m_sprites, a_font))
        return false;
    Layer layer;
    paintButton(layer);
    buildNineSlice(a_assets.m_button, layer, 14, 20, 4);
    paintDialog(layer);
    buildNineSlice(a_assets.m_dialog, layer, 20, 22, 4);

    paintBackground(layer);
    toSoftImage(a_assets.m_background, layer);
    // Copied whole, so the bytes land as they are; kept at 254 so the mask-blitted title
    // and splash can match them exactly.
    capColours(a_assets.m_background);
    paintTitle(layer, a_font);
    precompose(a_assets.m_title, layer, a_assets.m_background);
    Image underSplash;
    drawnTitle(underSplash, a_assets.m_background, a_assets.m_title);
    paintSplash(layer, a_font);
    precompose(a_assets.m_splash, layer, underSplash);
    paintGrid(layer);
    toSoftImage(a_assets.m_grid, layer);
    for (int i = 0; i < c_iconCount; ++i)
    {
        paintIcon(layer, c_iconSizes[i], false);
        toSoftImage(a_assets.m_icons[i], layer);
    }
    paintIcon(layer, c_maskableIconSize, true);
    toSoftImage(a_assets.m_maskableIcon, layer);
    return true;
}

static bool writeSheet(const SpriteSheet& a_sheet, const std::string& a_dataDir, const char* a_name)
{
    std::string png = std::string(a_name) + ".png";
    if (!writePng(a_sheet.m_image, a_dataDir + "/" + png))
        return false;
    std::string path = a_dataDir + "/" + a_name + ".txt";
    FILE* file = fopen(path.c_str(), "w");
    if (!file)
    {
        printf("cannot write %s\n", path.c_str());
        return false;
    }
    // The game opens the image relative to its working directory, the repository root.
    fprintf(file, "data/%s\n", png.c_str());
    for (const Sprite& sprite : a_sheet.m_sprites)
        fprintf(file, "%u %u %u %u\n", sprite.m_x, sprite.m_y, sprite.m_width, sprite.m_height);
    return fclose(file) == 0;
}

bool writeAssets(const Assets& a_assets, const std::string& a_dataDir)
{
    // The icons are the desktop's and the page's, not the game's: a folder of their own,
    // installed apart; the maskable one, which no icon theme takes, in a folder below it.
    std::error_code error;
    std::filesystem::create_directories(a_dataDir + "/icons/maskable", error);
    const std::string maskable = std::to_string(c_maskableIconSize);
    if (!writePng(a_assets.m_maskableIcon, a_dataDir + "/icons/maskable/" + maskable + "x" + maskable + ".png"))
        return false;
    for (int i = 0; i < c_iconCount; ++i)
    {
        const std::string size = std::to_string(c_iconSizes[i]);
        if (!writePng(a_assets.m_icons[i], a_dataDir + "/icons/" + size + "x" + size + ".png"))
            return false;
    }
    return writePng(a_assets.m_grid, a_dataDir + "/grid.png") &&
           writePng(a_assets.m_background, a_dataDir + "/background.png") &&
           writePng(a_assets.m_title, a_dataDir + "/title.png") &&
           writePng(a_assets.m_splash, a_dataDir + "/splash.png") &&
           writeSheet(a_assets.m_sprites, a_dataDir, "sprites-32x32") &&
           writeSheet(a_assets.m_button, a_dataDir, "button") && writeSheet(a_assets.m_dialog, a_dataDir, "dialog");
}

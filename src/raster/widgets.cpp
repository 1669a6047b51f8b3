// Bitmap text, nine-slice frames, buttons and sparkles.
#include "widgets.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "layout.h"

const Sprite* sheetSprite(const SpriteSheet& a_sheet, int a_index)
{
    if (a_index < 0 || a_index >= int(a_sheet.m_sprites.size()))
        return nullptr;
    return &a_sheet.m_sprites[a_index];
}

namespace
{
// The sprite of every byte, built from the glyph order when the program is compiled.
struct GlyphTable
{
    int m_sprite[256] = {};
};

constexpr GlyphTable glyphTable()
{
    GlyphTable table;
    for (int i = 0; i < c_numGlyphs; ++i)
        table.m_sprite[static_cast<unsigned char>(c_glyphOrder[i])] = c_firstGlyphSprite + i;
    return table;
}

constexpr GlyphTable c_glyphTable = glyphTable();
}  // namespace

int letterIndex(char ch)
{
    return c_glyphTable.m_sprite[static_cast<unsigned char>(ch)];
}

namespace
{
// a_draw(glyph, x) for each glyph of a_text drawn from a_x: white space draws nothing but
// advances the pen like any character.
template <typename Draw>
void forEachGlyph(const SpriteSheet& a_font, int a_x, const char* a_text, const Draw& a_draw)
{
    for (const char* c = a_text; *c != '\0'; ++c, a_x += c_glyphAdvance)
        if (!isspace(static_cast<unsigned char>(*c)))
            if (const Sprite* glyph = sheetSprite(a_font, letterIndex(*c)))
                a_draw(*glyph, a_x);
}
}  // namespace

void drawText(Image& a_dst, const SpriteSheet& a_font, int a_x, int a_y, const char* a_text)
{
    forEachGlyph(a_font, a_x, a_text, [&](const Sprite& a_glyph, int a_at) {
        drawSprite(a_dst, a_at, a_y, a_glyph, 255, SpriteMode::MaskConstantAlpha, 1.0f, 1.0f);
    });
}

void drawTextClipped(Image& a_dst, const SpriteSheet& a_font, int a_x, int a_y, const char* a_text, int a_clipX,
                     int a_clipY, int a_clipW, int a_clipH)
{
    forEachGlyph(a_font, a_x, a_text, [&](const Sprite& a_glyph, int a_at) {
        drawSpriteClipped(a_dst, a_at, a_y, a_glyph, 255, SpriteMode::MaskConstantAlpha, a_clipX, a_clipY, a_clipW,
                          a_clipH);
    });
}

void drawNineSlice(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const SpriteSheet& a_sheet)
{
    if (a_sheet.m_sprites.size() != c_nineSlicePieces)
    {
        printf("not a 9-slice button\n");
        return;
    }
    const std::vector<Sprite>& pieces = a_sheet.m_sprites;
    // Piece sizes are unsigned 32-bit and their sums, like the positions, may pass int's
    // range: all of it is reckoned in 64 bits.
    const int64_t c0 = pieces[0].m_width, c1 = pieces[1].m_width, c2 = pieces[2].m_width;
    const int64_t r0 = pieces[0].m_height, r1 = pieces[3].m_height, r2 = pieces[6].m_height;
    if (a_w < c0 + c1 + c2)
    {
        printf("width not wide enough\n");
        return;
    }
    if (a_h < r0 + r1 + r2)
    {
        printf("height not high enough\n");
        return;
    }
    // Corners keep their size; edges and the centre stretch to fill the rest. Every size
    // now lies within a_w or a_h, so it fits an int.
    const int64_t columnWidths[3] = {c0, a_w - c0 - c2, c2};
    const int64_t rowHeights[3] = {r0, a_h - r0 - r2, r2};
    int64_t rowY = a_y;
    for (int j = 0; j < 3; ++j)
    {
        int64_t columnX = a_x;
        for (int i = 0; i < 3; ++i)
        {
            const Sprite& piece = pieces[3 * j + i];
            // A piece placed beyond int's range lies outside every image: nothing to draw.
            if (columnX <= INT_MAX && rowY <= INT_MAX)
            {
                if (i == 1 || j == 1)
                    drawScaledSprite(a_dst, int(columnX), int(rowY), int(columnWidths[i]), int(rowHeights[j]), piece);
                else
                    drawSprite(a_dst, int(columnX), int(rowY), piece, 255, SpriteMode::MaskConstantAlpha, 1.0f, 1.0f);
            }
            columnX += columnWidths[i];
        }
        rowY += rowHeights[j];
    }
}

void buttonLabelPosition(int a_x, int a_y, int a_w, int a_h, const char* a_label, int& a_labelX, int& a_labelY)
{
    const int labelWidth = c_glyphAdvance * int(strlen(a_label));
    a_labelX = a_x + (a_w - labelWidth) / 2;
    a_labelY = a_y + a_h / 2 - c_labelRise;
}

void drawButton(Image& a_dst, const SpriteSheet& a_frame, const SpriteSheet& a_font, int a_x, int a_y, int a_w,
                int a_h, const char* a_label)
{
    int labelX = 0, labelY = 0;
    buttonLabelPosition(a_x, a_y, a_w, a_h, a_label, labelX, labelY);
    drawNineSlice(a_dst, a_x, a_y, a_w, a_h, a_frame);
    drawText(a_dst, a_font, labelX, labelY, a_label);
}

void drawSparkles(Image& a_dst, const SpriteSheet& a_sheet, int a_x, int a_y, int a_count, int a_frame,
                  float a_radius)
{
    const float step = float(6.28 / (7 * a_count));
    for (int i = 0; i < a_count; ++i)
    {
        const int k = (a_frame + i) % (7 * a_count);
        const float angle = step * float(k);
        const int px = int(a_x + 5 + a_radius * 0.1 * std::cos(angle));
        const int py = int(a_y - 8 + a_radius * 0.1 * std::sin(angle));
        // The alpha wraps once the fade has run out; that is the sparkle's flicker.
        const uint8_t alpha = uint8_t(255 - 25 * a_frame);
        if (const Sprite* sparkle = sheetSprite(a_sheet, c_firstSparkleSprite + (a_frame + i) % c_numSparkleSprites))
            drawSprite(a_dst, px, py, *sparkle, alpha, SpriteMode::AlphaConstantAlpha, 1.0f, 1.0f);
    }
}

bool fitBoardFrame(const Image& a_frame, int a_columns, int a_rows, int a_cellSize, int a_margin, Image& a_out)
{
    const int side = 10 * a_cellSize + 2 * a_margin;
    if (int(a_frame.m_width) != side || int(a_frame.m_height) != side || a_columns < 1 || a_rows < 1 ||
        a_cellSize < 1 || a_margin < 0)
        return false;
    // Where output coordinate a_at of a line of a_cells cells comes from in the picture's line.
    auto source = [&](int a_at, int a_cells) {
        const int end = a_cells * a_cellSize + 2 * a_margin;
        if (a_at < a_margin)
            return a_at;
        if (a_at >= end - a_margin)
            return side - (end - a_at);
        const int cell = (a_at - a_margin) / a_cellSize;
        return a_margin + (2 + cell % 2) * a_cellSize + (a_at - a_margin) % a_cellSize;
    };
    const int width = a_columns * a_cellSize + 2 * a_margin;
    const int height = a_rows * a_cellSize + 2 * a_margin;
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = source(x, a_columns);
    Image out;
    out.m_width = uint32_t(width);
    out.m_height = uint32_t(height);
    out.m_pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
    {
        const uint32_t* row = a_frame.m_pixels.data() + size_t(source(y, a_rows)) * size_t(side);
        uint32_t* to = out.m_pixels.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            to[x] = row[columns[size_t(x)]];
    }
    a_out = std::move(out);
    return true;
}

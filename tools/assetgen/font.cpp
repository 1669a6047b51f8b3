// Text through FreeType: characters of DejaVu Sans Bold rasterised unhinted into fine
// coverage bitmaps (the generator turns them into distance fields), the 65 glyph sprites
// of the game's bitmap font, and outlined display text for the title pictures.
#include "assetgen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

struct Font
{
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

Font* openFont(const char* a_path)
{
    Font* font = new Font;
    if (FT_Init_FreeType(&font->m_library) != 0)
    {
        printf("cannot initialise FreeType\n");
        delete font;
        return nullptr;
    }
    if (FT_New_Face(font->m_library, a_path, 0, &font->m_face) != 0)
    {
        printf("cannot open the font %s\n", a_path);
        FT_Done_FreeType(font->m_library);
        delete font;
        return nullptr;
    }
    return font;
}

void closeFont(Font* a_font)
{
    FT_Done_Face(a_font->m_face);
    FT_Done_FreeType(a_font->m_library);
    delete a_font;
}

static bool loadChar(Font* a_font, char a_ch, float a_pixelSize, float a_xScale, float a_rotation)
{
    // 26.6 fixed point size; the transform squeezes and rotates the outline before rasterising.
    FT_Set_Char_Size(a_font->m_face, 0, FT_F26Dot6(std::lround(a_pixelSize * 64)), 72, 72);
    float c = std::cos(a_rotation), s = std::sin(a_rotation);
    FT_Matrix matrix{FT_Fixed(std::lround(c * a_xScale * 65536)), FT_Fixed(std::lround(-s * 65536)),
                     FT_Fixed(std::lround(s * a_xScale * 65536)), FT_Fixed(std::lround(c * 65536))};
    FT_Set_Transform(a_font->m_face, &matrix, nullptr);
    if (FT_Load_Char(a_font->m_face, FT_ULong(a_ch), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
    {
        printf("cannot render the character %c\n", a_ch);
        return false;
    }
    return true;
}

bool measureInk(Font* a_font, char a_ch, float a_pixelSize, float a_xScale, float& a_left, float& a_width)
{
    const float fine = 8;
    if (!loadChar(a_font, a_ch, a_pixelSize * fine, a_xScale, 0))
        return false;
    a_left = a_font->m_face->glyph->bitmap_left / fine;
    a_width = a_font->m_face->glyph->bitmap.width / fine;
    return true;
}

float charAdvance(Font* a_font, char a_ch, float a_pixelSize)
{
    if (!loadChar(a_font, a_ch, a_pixelSize, 1, 0))
        return 0;
    return a_font->m_face->glyph->advance.x / 64.0f;
}

float drawCharCoverage(Font* a_font, std::vector<uint8_t>& a_coverage, int a_width, int a_height, float a_scale,
                       char a_ch, float a_pixelSize, float a_xScale, float a_rotation, float a_penX,
                       float a_baseline)
{
    if (!loadChar(a_font, a_ch, a_pixelSize * a_scale, a_xScale, a_rotation))
        return 0;
    FT_GlyphSlot slot = a_font->m_face->glyph;
    int left = int(std::lround(a_penX * a_scale)) + slot->bitmap_left;
    int top = int(std::lround(a_baseline * a_scale)) - slot->bitmap_top;
    for (unsigned row = 0; row < slot->bitmap.rows; ++row)
        for (unsigned col = 0; col < slot->bitmap.width; ++col)
        {
            int x = left + int(col), y = top + int(row);
            if (x < 0 || y < 0 || x >= a_width || y >= a_height)
                continue;
            uint8_t& dst = a_coverage[size_t(y) * a_width + x];
            dst = std::max(dst, slot->bitmap.buffer[row * slot->bitmap.pitch + col]);
        }
    return slot->advance.x / 64.0f / a_scale;
}

// The font's size and baseline fit every glyph with its outline into the cell.
static const float c_glyphBaseline = 16;
static const float c_glyphSize = 18;
static const float c_glyphOutline = 1.5f;

// White to warm gold, outlined in dark navy: reads on the blue-grey play screen, on the
// orange buttons and on the dialog panel alike. Glyphs are drawn through the hard alpha
// mask, so the outline's outer edge is hard and everything inside it is anti-aliased.
bool paintGlyph(Layer& a_layer, Font* a_font, char a_ch)
{
    resizeLayer(a_layer, c_glyphAdvance, c_glyphHeight);
    float left, width;
    if (!measureInk(a_font, a_ch, c_glyphSize, 1, left, width))
        return false;
    // Wide letters (M, W, m, w, @, %) are squeezed to keep their outline inside the cell.
    const float room = c_glyphAdvance - 2 * c_glyphOutline - 0.2f;
    float squeeze = width > room ? room / width : 1.0f;
    if (!measureInk(a_font, a_ch, c_glyphSize, squeeze, left, width))
        return false;
    const float fine = 8;
    int fw = int(c_glyphAdvance * fine), fh = int(c_glyphHeight * fine);
    std::vector<uint8_t> coverage(size_t(fw) * fh, 0);
    float penX = (c_glyphAdvance - width) / 2 - left;
    drawCharCoverage(a_font, coverage, fw, fh, fine, a_ch, c_glyphSize, squeeze, 0, penX, c_glyphBaseline);
    Field field;
    fieldFromCoverage(field, coverage, fw, fh, fine);

    const Rgba top = hexColour(0xffffff), bottom = hexColour(0xffd04a), outline = hexColour(0x121a33);
    shadeLayer(a_layer, [&](Vec2 p) {
        float d = sampleField(field, p);
        if (d < 0)
            return mix(top, bottom, smoothstep(c_glyphBaseline - 13, c_glyphBaseline, p.y));
        if (d < c_glyphOutline)
            return outline;
        return Rgba{};
    });
    return true;
}

void paintText(Layer& a_layer, Font* a_font, const char* a_text, float a_centreX, float a_baseline,
               const TextStyle& a_style)
{
    const float fine = 4;
    int fw = int(a_layer.m_width * fine), fh = int(a_layer.m_height * fine);
    std::vector<uint8_t> coverage(size_t(fw) * fh, 0);
    float width = 0;
    for (const char* c = a_text; *c; ++c)
        width += charAdvance(a_font, *c, a_style.m_pixelSize);
    float pen = a_centreX - width / 2;
    for (const char* c = a_text; *c; ++c)
        pen += drawCharCoverage(a_font, coverage, fw, fh, fine, *c, a_style.m_pixelSize, 1, 0, pen, a_baseline);
    Field field;
    fieldFromCoverage(field, coverage, fw, fh, fine);
    float ascent = a_style.m_pixelSize * 0.76f;
    shadeLayer(a_layer, [&](Vec2 p) {
        float d = sampleField(field, p);
        if (d < 0)
            return mix(a_style.m_fillTop, a_style.m_fillBottom, smoothstep(a_baseline - ascent, a_baseline, p.y));
        if (d < a_style.m_outlineWidth)
            return a_style.m_outline;
        float shadow = sampleField(field, p - Vec2{0, a_style.m_shadowOffset});
        return faded(hexColour(0x000000), a_style.m_shadowAlpha * (1 - smoothstep(a_style.m_outlineWidth - 0.5f,
                                                                                   a_style.m_outlineWidth + 3, shadow)));
    });
}

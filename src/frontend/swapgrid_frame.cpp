// Frame records: how they are compared, and the pixels a sparkle can touch.
#include "swapgrid_frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "layout.h"
#include "widgets.h"

namespace
{
const int c_imageSamples = 16;

bool sameBits(float a_first, float a_second)
{
    return std::memcmp(&a_first, &a_second, sizeof(float)) == 0;
}

bool sameMark(const ImageMark& a_first, const ImageMark& a_second)
{
    return a_first.pixels == a_second.pixels && a_first.width == a_second.width &&
           a_first.height == a_second.height && a_first.sample == a_second.sample;
}

bool sameSprites(const std::vector<Sprite>& a_first, const std::vector<Sprite>& a_second)
{
    return std::equal(a_first.begin(), a_first.end(), a_second.begin(), a_second.end(),
                      [](const Sprite& a, const Sprite& b) {
                          return a.m_image == b.m_image && a.m_x == b.m_x && a.m_y == b.m_y &&
                                 a.m_width == b.m_width && a.m_height == b.m_height;
                      });
}

bool sameItem(const CanvasItem& a, const CanvasItem& b)
{
    return a.m_visible == b.m_visible && a.m_x == b.m_x && a.m_y == b.m_y && a.m_alpha == b.m_alpha &&
           a.m_mode == b.m_mode && a.m_spare == b.m_spare && sameBits(a.m_scaleX, b.m_scaleX) &&
           sameBits(a.m_scaleY, b.m_scaleY) && a.m_sprite == b.m_sprite;
}

bool sameSparkle(const SparkleDraw& a, const SparkleDraw& b)
{
    return a.x == b.x && a.y == b.y && a.count == b.count && a.frame == b.frame && sameBits(a.radius, b.radius);
}

// What every frame draws: the buffer, its size, and the button and text pictures.
bool sameCommon(const FrameRecord& a, const FrameRecord& b)
{
    return a.m_valid && b.m_valid && a.m_titlePhase == b.m_titlePhase && a.m_buffer == b.m_buffer &&
           a.m_width == b.m_width && a.m_height == b.m_height && sameMark(a.m_font, b.m_font) &&
           sameSprites(a.m_fontSprites, b.m_fontSprites) && sameMark(a.m_button, b.m_button) &&
           sameSprites(a.m_buttonSprites, b.m_buttonSprites);
}

bool sameFlights(const FrameRecord& a, const FrameRecord& b)
{
    return std::equal(a.m_flights.begin(), a.m_flights.end(), b.m_flights.begin(), b.m_flights.end(), sameSparkle);
}

bool sameIdleSparkle(const FrameRecord& a, const FrameRecord& b)
{
    return a.m_sparkleShown == b.m_sparkleShown && (!a.m_sparkleShown || sameSparkle(a.m_sparkle, b.m_sparkle));
}
}  // namespace

ImageMark markImage(const Image& a_image)
{
    ImageMark mark;
    mark.pixels = a_image.m_pixels.data();
    mark.width = a_image.m_width;
    mark.height = a_image.m_height;
    const size_t count = a_image.m_pixels.size();
    uint64_t sample = count;
    for (int i = 0; count > 0 && i < c_imageSamples; ++i)
    {
        const size_t at = size_t(i) * (count - 1) / (c_imageSamples - 1);
        sample = (sample ^ a_image.m_pixels[at]) * 0x100000001B3ull;
    }
    mark.sample = sample;
    return mark;
}

bool sameBackdrop(const FrameRecord& a, const FrameRecord& b)
{
    return sameCommon(a, b) && a.m_titlePhase < 0 && a.m_offset == b.m_offset && a.m_boardX == b.m_boardX &&
           a.m_boardY == b.m_boardY && sameMark(a.m_grid, b.m_grid);
}

bool sameKeys(const KeyboardMarks& a, const KeyboardMarks& b)
{
    return a.cursorShown == b.cursorShown && a.column == b.column && a.row == b.row && a.pickedItem == b.pickedItem &&
           a.hintShown == b.hintShown && a.hintColumn1 == b.hintColumn1 && a.hintRow1 == b.hintRow1 &&
           a.hintColumn2 == b.hintColumn2 && a.hintRow2 == b.hintRow2;
}

bool sameTop(const FrameRecord& a, const FrameRecord& b)
{
    return sameBackdrop(a, b) && a.m_selectedItem == b.m_selectedItem && sameKeys(a.m_keys, b.m_keys) &&
           std::equal(a.m_items.begin(), a.m_items.end(), b.m_items.begin(), b.m_items.end(), sameItem) &&
           a.m_highestScore == b.m_highestScore && a.m_score == b.m_score && a.m_noMoreMoves == b.m_noMoreMoves &&
           sameMark(a.m_dialog, b.m_dialog) && sameSprites(a.m_dialogSprites, b.m_dialogSprites);
}

bool sameButSparkle(const FrameRecord& a, const FrameRecord& b)
{
    if (a.m_titlePhase >= 0 || b.m_titlePhase >= 0)
        return sameCommon(a, b);
    return sameTop(a, b) && sameFlights(a, b);
}

bool sameFrame(const FrameRecord& a, const FrameRecord& b)
{
    return sameButSparkle(a, b) && (a.m_titlePhase >= 0 || sameIdleSparkle(a, b));
}

PixelRect textBounds(int a_x, int a_y, const char* a_text, const SpriteSheet& a_font)
{
    PixelRect bounds;
    int x = a_x;
    for (const char* c = a_text; *c != '\0'; ++c, x += c_glyphAdvance)
    {
        const Sprite* glyph = sheetSprite(a_font, letterIndex(*c));
        if (glyph && !isspace(static_cast<unsigned char>(*c)))
            bounds = unionRect(bounds, {x, a_y, int(std::min<uint32_t>(glyph->m_width, 1u << 20)),
                                        int(std::min<uint32_t>(glyph->m_height, 1u << 20))});
    }
    return bounds;
}

bool overlaps(const PixelRect& a, const PixelRect& b)
{
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}

PixelRect sparkleBounds(const SparkleDraw& a_sparkle, const SpriteSheet& a_sheet)
{
    // Each sparkle lies within radius / 10 of (x + 5, y - 8), truncated toward zero.
    const float reach = std::fabs(a_sparkle.radius) * 0.1f;
    if (!(reach < 1.0e6f))
        return {-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
    int width = 0;
    int height = 0;
    for (int k = 0; k < c_numSparkleSprites; ++k)
    {
        if (const Sprite* sparkle = sheetSprite(a_sheet, c_firstSparkleSprite + k))
        {
            width = std::max(width, int(std::min<uint32_t>(sparkle->m_width, 1u << 20)));
            height = std::max(height, int(std::min<uint32_t>(sparkle->m_height, 1u << 20)));
        }
    }
    const int margin = int(reach) + 2;
    return {a_sparkle.x + 5 - margin, a_sparkle.y - 8 - margin, width + 2 * margin, height + 2 * margin};
}

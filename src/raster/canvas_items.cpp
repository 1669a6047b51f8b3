// The canvas: an ordered list of placed sprites, drawn first to last, and the hit tests
// that find the topmost item under a point (optionally only where its pixel is solid).
#include "canvas.h"

#include <cstddef>

void canvasAddSprite(Canvas& a_canvas, int a_x, int a_y, const Sprite& a_sprite)
{
    a_canvas.m_items.push_back(CanvasItem{true, a_x, a_y, 255, SpriteMode::Alpha, 0, 1.0f, 1.0f, &a_sprite});
}

void drawCanvas(Image& a_dst, int a_x, int a_y, const Canvas& a_canvas)
{
    for (const CanvasItem& item : a_canvas.m_items)
    {
        if (item.m_visible && item.m_sprite)
            drawSprite(a_dst, a_x + item.m_x, a_y + item.m_y, *item.m_sprite, item.m_alpha, item.m_mode,
                       item.m_scaleX, item.m_scaleY);
    }
}

namespace
{
// Alpha of the sprite's pixel at (a_dx, a_dy) inside its rectangle, or -1 where the
// rectangle reaches past its image, which is then not solid.
int64_t spriteAlphaAt(const Sprite& a_sprite, int64_t a_dx, int64_t a_dy)
{
    const Image* image = a_sprite.m_image;
    if (!image)
        return -1;
    const int64_t column = int64_t(a_sprite.m_x) + a_dx;
    const int64_t row = int64_t(a_sprite.m_y) + a_dy;
    if (column >= int64_t(image->m_width) || row >= int64_t(image->m_height))
        return -1;
    return image->m_pixels[size_t(row) * image->m_width + size_t(column)] >> 24;
}
}  // namespace

template <bool flag, bool withAlpha>
int canvasHitTestGeneric(const Canvas& a_canvas, int a_px, int a_py, int a_threshold)
{
    static_assert(!flag, "only the plain hit tests exist");
    for (size_t i = a_canvas.m_items.size(); i-- > 0;)
    {
        const CanvasItem& item = a_canvas.m_items[i];
        if (!item.m_sprite)
            continue;
        const Sprite& sprite = *item.m_sprite;
        const int64_t dx = int64_t(a_px) - item.m_x;
        const int64_t dy = int64_t(a_py) - item.m_y;
        if (dx < 0 || dy < 0 || dx >= int64_t(sprite.m_width) || dy >= int64_t(sprite.m_height))
            continue;
        if constexpr (withAlpha)
        {
            const int64_t alpha = spriteAlphaAt(sprite, dx, dy);
            if (alpha < 0 || uint32_t(alpha) < uint32_t(a_threshold))
                continue;
        }
        return int(i);
    }
    return -1;
}

template int canvasHitTestGeneric<false, false>(const Canvas&, int, int, int);
template int canvasHitTestGeneric<false, true>(const Canvas&, int, int, int);

int canvasHitTest(const Canvas& a_canvas, int a_px, int a_py)
{
    return canvasHitTestGeneric<false, false>(a_canvas, a_px, a_py, 0);
}

int canvasHitTestWithAlpha(const Canvas& a_canvas, int a_px, int a_py)
{
    return canvasHitTestGeneric<false, true>(a_canvas, a_px, a_py, 32);
}

// The nearest-neighbour scaled blit and the sprite drawing entry points.
#include "canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// How many of the positions 0, 1, ... map inside a_limit through floor(j * a_srcSize / a_size):
// the smallest j with floor(j * a_srcSize / a_size) >= a_limit. The mapping is monotone, so
// the source edge cuts every row (or the whole blit) at the same place.
int64_t positionsBefore(int64_t a_limit, int64_t a_srcSize, int64_t a_size)
{
    if (a_limit <= 0)
        return 0;
    return (a_limit * a_size + a_srcSize - 1) / a_srcSize;
}

// The image a sprite draws from, or null when there is nothing to draw.
const Image* spriteImage(const Sprite& a_sprite)
{
    const Image* image = a_sprite.m_image;
    if (!image || image->m_width == 0 || image->m_height == 0)
        return nullptr;
    return image;
}
}  // namespace

template <int mode>
void drawUpScaleImage(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Image& a_src, uint8_t a_alpha,
                      int a_sx, int a_sy, int a_sw, int a_sh)
{
    static_assert(mode == 0 || mode == 5, "scaled blits copy or blend with constant alpha");
    if (a_w == 0 || a_h == 0)
        return;
    if (a_w < 0 || a_h < 0 || a_sx < 0 || a_sy < 0 || a_sw <= 0 || a_sh <= 0)
    {
        printf("bad inputs to drawUpScaleImage\n");
        return;
    }
    // Wide arithmetic throughout: positions near the int range and products j * sw stay exact.
    const int64_t x = a_x, y = a_y, w = a_w, h = a_h, sx = a_sx, sy = a_sy, sw = a_sw, sh = a_sh;
    const int64_t firstCol = std::max<int64_t>(0, -x);
    const int64_t firstRow = std::max<int64_t>(0, -y);
    const int64_t endCol = std::min({w, int64_t(a_dst.m_width) - x, positionsBefore(a_src.m_width - sx, sw, w)});
    const int64_t endRow = std::min({h, int64_t(a_dst.m_height) - y, positionsBefore(a_src.m_height - sy, sh, h)});
    if (firstCol >= endCol || firstRow >= endRow)
        return;

    // Column j shows source column sx + q with q = floor(j * sw / w), stepped without division.
    const uint32_t firstQuotient = uint32_t(firstCol * sw / w);
    const uint32_t firstRemainder = uint32_t(firstCol * sw % w);
    const uint32_t stepQuotient = uint32_t(sw / w);
    const uint32_t stepRemainder = uint32_t(sw % w);
    const uint32_t divisor = uint32_t(w);
    const size_t count = size_t(endCol - firstCol);

    const uint32_t* previousSource = nullptr;
    const uint32_t* previousRow = nullptr;
    for (int64_t i = firstRow; i < endRow; ++i)
    {
        uint32_t* dst = a_dst.m_pixels.data() + size_t(y + i) * a_dst.m_width + size_t(x + firstCol);
        const uint32_t* src = a_src.m_pixels.data() + size_t(sy + i * sh / h) * a_src.m_width + size_t(sx);
        if constexpr (mode == 0)
        {
            // Stretched rows repeat: a copied row equals the one above when both sample one source row.
            if (src == previousSource)
            {
                std::memcpy(dst, previousRow, count * sizeof(uint32_t));
                previousRow = dst;
                continue;
            }
            previousSource = src;
            previousRow = dst;
        }
        uint32_t quotient = firstQuotient;
        uint32_t remainder = firstRemainder;
        for (uint32_t* end = dst + count; dst != end; ++dst)
        {
            blendPixels<mode>(dst, src + quotient, 32, a_alpha);
            quotient += stepQuotient;
            remainder += stepRemainder;
            const uint32_t carry = remainder >= divisor;
            quotient += carry;
            remainder -= carry * divisor;
        }
    }
}

template void drawUpScaleImage<0>(Image&, int, int, int, int, const Image&, uint8_t, int, int, int, int);
template void drawUpScaleImage<5>(Image&, int, int, int, int, const Image&, uint8_t, int, int, int, int);

void drawScaledSprite(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Sprite& a_sprite)
{
    const Image* image = spriteImage(a_sprite);
    if (!image)
        return;
    drawUpScaleImage<0>(a_dst, a_x, a_y, a_w, a_h, *image, 255, int(a_sprite.m_x), int(a_sprite.m_y),
                        int(a_sprite.m_width), int(a_sprite.m_height));
}

void drawSprite(Image& a_dst, int a_x, int a_y, const Sprite& a_sprite, uint8_t a_alpha, int a_mode,
                float a_scaleX, float a_scaleY)
{
    if (a_mode < 0 || a_mode > 4)
    {
        printf("bad drawSprite mode\n");
        return;
    }
    const Image* image = spriteImage(a_sprite);
    if (!image)
        return;
    const uint32_t sx = a_sprite.m_x, sy = a_sprite.m_y;
    const int sw = int(a_sprite.m_width), sh = int(a_sprite.m_height);
    switch (a_mode)
    {
    case 0:
        drawImageGeneric<1>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    case 1:
        drawImageGeneric<3>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    case 2:
        drawImageGeneric<4>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    case 3:
        drawImageGeneric<5>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    default:
    {
        // The offsets keep the scaled box centred on the unscaled one; they are worked out in
        // double precision and the sizes in single precision, each truncated toward zero.
        const int x = a_x + int(double(a_sprite.m_width) * 0.5 * (1.0 - double(a_scaleX)));
        const int y = a_y + int(double(a_sprite.m_height) * 0.5 * (1.0 - double(a_scaleY)));
        const int w = int(float(a_sprite.m_width) * a_scaleX);
        const int h = int(float(a_sprite.m_height) * a_scaleY);
        drawUpScaleImage<5>(a_dst, x, y, w, h, *image, a_alpha, int(sx), int(sy), sw, sh);
        break;
    }
    }
}

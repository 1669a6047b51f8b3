// The nearest-neighbour scaled blit and the sprite drawing entry points.
#include "canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// A real number truncated toward zero, pinned to the int range; NaN gives 0.
int pinnedInt(double a_value)
{
    if (!(a_value == a_value))
        return 0;
    if (a_value <= double(INT_MIN))
        return INT_MIN;
    if (a_value >= double(INT_MAX))
        return INT_MAX;
    return int(a_value);
}

// q = floor(k * from / to) for k = first, first + 1, ..., stepped with a remainder instead
// of a division. Every value stays below 2^32: remainders below 2 * to, quotients near from.
struct NearestWalk
{
    uint32_t quotient;
    uint32_t remainder;
    uint32_t stepQuotient;
    uint32_t stepRemainder;
    uint32_t divisor;

    void advance()
    {
        remainder += stepRemainder;
        const bool carry = remainder >= divisor;
        quotient += stepQuotient + carry;
        remainder -= carry ? divisor : 0;
    }
};

NearestWalk nearestWalk(int64_t a_first, int64_t a_from, int64_t a_to)
{
    return {uint32_t(a_first * a_from / a_to), uint32_t(a_first * a_from % a_to), uint32_t(a_from / a_to),
            uint32_t(a_from % a_to), uint32_t(a_to)};
}

// A stretched row (w > sw) is a run of equal pixels per source pixel. Source pixel q covers
// the columns from ceil(q * w / sw) up to ceil((q + 1) * w / sw); with slack e = that bound
// times sw minus (q + 1) * w (0 <= e < sw), the next run is w / sw long, one more when
// e < w % sw, and e moves on by sw - w % sw or - w % sw accordingly.
struct RunWalk
{
    uint32_t firstRun;  // columns from the first visible one to the end of its source pixel's run
    uint32_t firstSlack;
    uint32_t stepRun;
    uint32_t stepSlack;
    uint32_t srcSize;
};

RunWalk runWalk(int64_t a_firstCol, int64_t a_sw, int64_t a_w)
{
    const int64_t next = a_firstCol * a_sw / a_w + 1;
    const int64_t bound = (next * a_w + a_sw - 1) / a_sw;
    return {uint32_t(bound - a_firstCol), uint32_t(bound * a_sw - next * a_w), uint32_t(a_w / a_sw),
            uint32_t(a_w % a_sw), uint32_t(a_sw)};
}

// a_count >= 1 words of a_value. Four at a time, the last four overlapping what came before,
// so there is no tail loop; a short run stores its first, middle and last word.
void fillRun(uint32_t* a_dst, size_t a_count, uint32_t a_value)
{
#ifdef __SSE2__
    if (a_count >= 4)
    {
        const __m128i value = _mm_set1_epi32(int(a_value));
        uint32_t* const last = a_dst + a_count - 4;
        for (; a_dst < last; a_dst += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a_dst), value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), value);
        return;
    }
    a_dst[0] = a_value;
    a_dst[a_count / 2] = a_value;
    a_dst[a_count - 1] = a_value;
#else
    std::fill_n(a_dst, a_count, a_value);
#endif
}

void stretchRow(uint32_t* a_dst, const uint32_t* a_src, size_t a_count, const RunWalk& a_walk)
{
    size_t run = std::min<size_t>(a_walk.firstRun, a_count);
    uint32_t slack = a_walk.firstSlack;
    for (;;)
    {
        fillRun(a_dst, run, *a_src);
        a_dst += run;
        a_count -= run;
        if (a_count == 0)
            return;
        ++a_src;
        const bool longer = slack < a_walk.stepSlack;
        slack += longer ? a_walk.srcSize - a_walk.stepSlack : 0u - a_walk.stepSlack;
        run = std::min<size_t>(a_walk.stepRun + longer, a_count);
    }
}

template <int mode>
void blendRow(uint32_t* a_dst, const uint32_t* a_src, size_t a_count, NearestWalk a_walk, uint8_t a_alpha)
{
    for (uint32_t* end = a_dst + a_count; a_dst != end; ++a_dst)
    {
        blendPixels<mode>(a_dst, a_src + a_walk.quotient, 32, a_alpha);
        a_walk.advance();
    }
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

    // Every row maps its columns alike, and clipping cuts every row at the same columns.
    const size_t count = size_t(endCol - firstCol);
    const NearestWalk columns = nearestWalk(firstCol, sw, w);
    const RunWalk runs = mode == 0 && sw < w ? runWalk(firstCol, sw, w) : RunWalk{};
    NearestWalk rows = nearestWalk(firstRow, sh, h);
    const uint32_t* srcColumn = a_src.m_pixels.data() + size_t(sx);
    uint32_t* dst = a_dst.m_pixels.data() + size_t(y + firstRow) * a_dst.m_width + size_t(x + firstCol);
    uint32_t previousRow = 0;
    for (int64_t i = firstRow; i < endRow; ++i, rows.advance(), dst += a_dst.m_width)
    {
        const uint32_t* src = srcColumn + size_t(sy + rows.quotient) * a_src.m_width;
        if constexpr (mode == 0)
        {
            // A row that samples the same source row as the one above is a copy of it.
            if (i > firstRow && rows.quotient == previousRow)
                std::memcpy(dst, dst - a_dst.m_width, count * sizeof(uint32_t));
            else if (sw == w)
                std::memcpy(dst, src + columns.quotient, count * sizeof(uint32_t));
            else if (sw < w)
                stretchRow(dst, src + columns.quotient, count, runs);
            else
                blendRow<0>(dst, src, count, columns, a_alpha);
            previousRow = rows.quotient;
        }
        else
            blendRow<mode>(dst, src, count, columns, a_alpha);
    }
}

template void drawUpScaleImage<0>(Image&, int, int, int, int, const Image&, uint8_t, int, int, int, int);
template void drawUpScaleImage<5>(Image&, int, int, int, int, const Image&, uint8_t, int, int, int, int);

// A sprite of no image draws nothing. An empty image needs no test of its own: the blits
// clip everything away against it, after checking their inputs.
void drawScaledSprite(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Sprite& a_sprite)
{
    const Image* image = a_sprite.m_image;
    if (!image)
        return;
    drawUpScaleImage<BlendMode::Copy>(a_dst, a_x, a_y, a_w, a_h, *image, 255, int(a_sprite.m_x), int(a_sprite.m_y),
                                      int(a_sprite.m_width), int(a_sprite.m_height));
}

void drawSprite(Image& a_dst, int a_x, int a_y, const Sprite& a_sprite, uint8_t a_alpha, int a_mode,
                float a_scaleX, float a_scaleY)
{
    if (a_mode < SpriteMode::Mask || a_mode > SpriteMode::ScaledAlphaConstantAlpha)
    {
        printf("bad drawSprite mode\n");
        return;
    }
    const Image* image = a_sprite.m_image;
    if (!image)
        return;
    const uint32_t sx = a_sprite.m_x, sy = a_sprite.m_y;
    const int sw = int(a_sprite.m_width), sh = int(a_sprite.m_height);
    switch (a_mode)
    {
    case SpriteMode::Mask:
        drawImageGeneric<BlendMode::Mask>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    case SpriteMode::MaskConstantAlpha:
        drawImageGeneric<BlendMode::MaskConstantAlpha>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    case SpriteMode::Alpha:
        drawImageGeneric<BlendMode::Alpha>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    case SpriteMode::AlphaConstantAlpha:
        drawImageGeneric<BlendMode::AlphaConstantAlpha>(a_dst, a_x, a_y, *image, a_alpha, sx, sy, sw, sh);
        break;
    default:
    {
        // The offsets keep the scaled box centred on the unscaled one; they are worked out in
        // double precision and the sizes in single precision, each truncated toward zero.
        // Results beyond int (a huge rectangle or scale, or NaN) are pinned, never overflowed.
        const int x = pinnedInt(a_x + std::trunc(double(a_sprite.m_width) * 0.5 * (1.0 - double(a_scaleX))));
        const int y = pinnedInt(a_y + std::trunc(double(a_sprite.m_height) * 0.5 * (1.0 - double(a_scaleY))));
        const int w = pinnedInt(float(a_sprite.m_width) * a_scaleX);
        const int h = pinnedInt(float(a_sprite.m_height) * a_scaleY);
        drawUpScaleImage<BlendMode::AlphaConstantAlpha>(a_dst, x, y, w, h, *image, a_alpha, int(sx), int(sy), sw, sh);
        break;
    }
    }
}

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

using details::NearestWalk;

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

// A shrunk row copied (mode 0): one source pixel per destination pixel, nearest first.
void sampleRow(uint32_t* a_dst, const uint32_t* a_src, size_t a_count, NearestWalk a_walk)
{
    for (uint32_t* end = a_dst + a_count; a_dst != end; ++a_dst, a_walk.advance())
        *a_dst = a_src[a_walk.quotient];
}

// Copies (mode 0) a_rowCount scaled rows: destination row i shows the source row a_rows'
// quotient has reached (rows of a_srcStride words from a_srcColumn), sampled at a_columns.
// A row that shows the same source row as the one above is a copy of that row; a stretched
// row is written as runs of equal words.
void copyScaledRows(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn, size_t a_srcStride,
                    size_t a_count, NearestWalk a_columns, NearestWalk a_rows, int64_t a_rowCount,
                    const RunWalk& a_runs, int64_t a_sw, int64_t a_w)
{
    uint32_t previousRow = 0;
    for (int64_t i = 0; i < a_rowCount; ++i, a_rows.advance(), a_dst += a_dstStride)
    {
        const uint32_t* src = a_srcColumn + size_t(a_rows.quotient) * a_srcStride;
        if (i > 0 && a_rows.quotient == previousRow)
            std::memcpy(a_dst, a_dst - a_dstStride, a_count * sizeof(uint32_t));
        else if (a_sw == a_w)
            std::memcpy(a_dst, src + a_columns.quotient, a_count * sizeof(uint32_t));
        else if (a_sw < a_w)
            stretchRow(a_dst, src + a_columns.quotient, a_count, a_runs);
        else
            sampleRow(a_dst, src, a_count, a_columns);
        previousRow = a_rows.quotient;
    }
}

// The column list of the last blended draw that fits one strip, for the next draw whose
// columns map alike: a frame's scaled sprites come one after another, mostly at one size and
// scale, and listing the columns costs about a tenth of a tile's draw. One list for the
// process, since the page's build has no thread-local storage: one thread draws at a time.
struct KeptColumns
{
    NearestWalk walk;
    size_t count;  // 0: nothing kept
    uint32_t columnOf[details::c_scaledRowWords + 3];
};

bool sameWalk(const NearestWalk& a_one, const NearestWalk& a_other)
{
    return a_one.quotient == a_other.quotient && a_one.remainder == a_other.remainder &&
           a_one.stepQuotient == a_other.stepQuotient && a_one.stepRemainder == a_other.stepRemainder &&
           a_one.divisor == a_other.divisor;
}

// Blends (mode 5) the rows copyScaledRows would copy, a strip of columns at a time, whose
// source columns are listed once for all its rows. Four walks a column apart, each stepping
// four columns, list them, so that no column waits on the one before; a strip's list may run
// up to three columns past its end.
template <int mode>
void blendScaledRows(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn, size_t a_srcStride,
                     uint64_t a_readable, size_t a_count, NearestWalk a_columns, NearestWalk a_rows,
                     int64_t a_rowCount, uint8_t a_alpha)
{
    static_assert(details::c_scaledRowWords % 4 == 0, "each strip starts where the walks stand");
    static KeptColumns s_kept = {};
    uint32_t* const columnOf = s_kept.columnOf;
    if (s_kept.count == a_count && sameWalk(s_kept.walk, a_columns))
        return details::drawScaledRows<mode>(a_dst, a_dstStride, a_srcColumn, a_srcStride, a_readable, columnOf,
                                             a_count, a_rows, a_rowCount, a_alpha);
    s_kept.walk = a_columns;
    s_kept.count = a_count <= details::c_scaledRowWords ? a_count : 0;
    const uint64_t stride = uint64_t(a_columns.stepRemainder) * 4;
    NearestWalk walk0 = a_columns;
    walk0.stepQuotient = a_columns.stepQuotient * 4 + uint32_t(stride / a_columns.divisor);
    walk0.stepRemainder = uint32_t(stride % a_columns.divisor);
    const auto nextWalk = [&a_columns](NearestWalk a_walk) {
        a_columns.advance();
        a_walk.quotient = a_columns.quotient;
        a_walk.remainder = a_columns.remainder;
        return a_walk;
    };
    NearestWalk walk1 = nextWalk(walk0), walk2 = nextWalk(walk0), walk3 = nextWalk(walk0);
    for (size_t first = 0; first < a_count; first += details::c_scaledRowWords)
    {
        const size_t count = std::min(size_t(details::c_scaledRowWords), a_count - first);
        for (size_t j = 0; j < count; j += 4)
        {
            columnOf[j] = walk0.quotient;
            columnOf[j + 1] = walk1.quotient;
            columnOf[j + 2] = walk2.quotient;
            columnOf[j + 3] = walk3.quotient;
            walk0.advance();
            walk1.advance();
            walk2.advance();
            walk3.advance();
        }
        details::drawScaledRows<mode>(a_dst + first, a_dstStride, a_srcColumn, a_srcStride, a_readable, columnOf,
                                      count, a_rows, a_rowCount, a_alpha);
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
    const NearestWalk rows = nearestWalk(firstRow, sh, h);
    const uint32_t* srcColumn = a_src.m_pixels.data() + size_t(sx);
    uint32_t* dst = a_dst.m_pixels.data() + size_t(y + firstRow) * a_dst.m_width + size_t(x + firstCol);
    if constexpr (mode == 5)
        blendScaledRows<mode>(dst, a_dst.m_width, srcColumn + size_t(sy) * a_src.m_width, a_src.m_width,
                              a_src.m_width - uint64_t(sx), count, columns, rows, endRow - firstRow, a_alpha);
    else
        copyScaledRows(dst, a_dst.m_width, srcColumn + size_t(sy) * a_src.m_width, a_src.m_width, count, columns,
                       rows, endRow - firstRow, sw < w ? runWalk(firstCol, sw, w) : RunWalk{}, sw, w);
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

namespace
{
// The source rectangle (a_sx, a_sy, a_sw, a_sh) of a_image at (a_x, a_y) in one of the
// unscaled sprite modes.
void drawUnscaled(Image& a_dst, int a_x, int a_y, const Image& a_image, uint8_t a_alpha, int a_mode, uint32_t a_sx,
                  uint32_t a_sy, int a_sw, int a_sh)
{
    switch (a_mode)
    {
    case SpriteMode::Mask:
        drawImageGeneric<BlendMode::Mask>(a_dst, a_x, a_y, a_image, a_alpha, a_sx, a_sy, a_sw, a_sh);
        break;
    case SpriteMode::MaskConstantAlpha:
        drawImageGeneric<BlendMode::MaskConstantAlpha>(a_dst, a_x, a_y, a_image, a_alpha, a_sx, a_sy, a_sw, a_sh);
        break;
    case SpriteMode::Alpha:
        drawImageGeneric<BlendMode::Alpha>(a_dst, a_x, a_y, a_image, a_alpha, a_sx, a_sy, a_sw, a_sh);
        break;
    default:
        drawImageGeneric<BlendMode::AlphaConstantAlpha>(a_dst, a_x, a_y, a_image, a_alpha, a_sx, a_sy, a_sw, a_sh);
        break;
    }
}
}  // namespace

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
    if (a_mode != SpriteMode::ScaledAlphaConstantAlpha)
    {
        drawUnscaled(a_dst, a_x, a_y, *image, a_alpha, a_mode, sx, sy, sw, sh);
        return;
    }
    // The offsets keep the scaled box centred on the unscaled one; they are worked out in
    // double precision and the sizes in single precision, each truncated toward zero.
    // Results beyond int (a huge rectangle or scale, or NaN) are pinned, never overflowed.
    const int x = pinnedInt(a_x + std::trunc(double(a_sprite.m_width) * 0.5 * (1.0 - double(a_scaleX))));
    const int y = pinnedInt(a_y + std::trunc(double(a_sprite.m_height) * 0.5 * (1.0 - double(a_scaleY))));
    const int w = pinnedInt(float(a_sprite.m_width) * a_scaleX);
    const int h = pinnedInt(float(a_sprite.m_height) * a_scaleY);
    drawUpScaleImage<BlendMode::AlphaConstantAlpha>(a_dst, x, y, w, h, *image, a_alpha, int(sx), int(sy), sw, sh);
}

void drawSpriteClipped(Image& a_dst, int a_x, int a_y, const Sprite& a_sprite, uint8_t a_alpha, int a_mode,
                       int a_clipX, int a_clipY, int a_clipW, int a_clipH)
{
    const Image* image = a_sprite.m_image;
    // A sprite starting outside its picture draws nothing (and its offset cannot wrap).
    if (a_mode < SpriteMode::Mask || a_mode > SpriteMode::AlphaConstantAlpha || !image ||
        a_sprite.m_x >= image->m_width || a_sprite.m_y >= image->m_height)
        return;
    const int64_t x1 = std::max<int64_t>(a_x, a_clipX), y1 = std::max<int64_t>(a_y, a_clipY);
    const int64_t x2 = std::min(int64_t(a_x) + a_sprite.m_width, int64_t(a_clipX) + a_clipW);
    const int64_t y2 = std::min(int64_t(a_y) + a_sprite.m_height, int64_t(a_clipY) + a_clipH);
    if (x2 <= x1 || y2 <= y1)
        return;
    drawUnscaled(a_dst, int(x1), int(y1), *image, a_alpha, a_mode, a_sprite.m_x + uint32_t(x1 - a_x),
                 a_sprite.m_y + uint32_t(y1 - a_y), int(x2 - x1), int(y2 - y1));
}

// Pixel words, the row blend loops (portable, SSE2, AVX2 and AVX-512, all bit-identical)
// with the scaled blend's rows, the clipped unscaled blit with its four named forms, and the
// backdrop gradient.
#include "canvas.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SWAPGRID_CANVAS_X86 1
#include <immintrin.h>
#endif

uint32_t pixelVal(uint8_t a_alpha, uint8_t a_red, uint8_t a_green, uint8_t a_blue)
{
    return uint32_t(a_alpha) << 24 | uint32_t(a_blue) << 16 | uint32_t(a_green) << 8 | uint32_t(a_red);
}

namespace
{
// Zero-initialised before any dynamic initialisation, so Portable is in force until the
// processor has been asked; every path gives the same pixels, so the switch is invisible.
details::BlendPath s_blendPath = details::bestBlendPath();

// The masked modes pass a pixel when sa >= T, compared unsigned; with T above 255 none
// passes, otherwise the test is the signed sa > T - 1 the vector compares can make.
bool thresholdPassesNone(int a_threshold)
{
    return static_cast<uint32_t>(a_threshold) > 255;
}

template <int mode>
void drawLinePortable(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold, uint8_t a_alpha)
{
    for (uint32_t* end = a_dst + a_count; a_dst != end; ++a_dst, ++a_src)
        blendPixels<mode>(a_dst, a_src, a_threshold, a_alpha);
}

#ifdef SWAPGRID_CANVAS_X86
// Four pixels at a time. Channels are widened to 16 bits as byte << 8, so that the high half
// of the 16 x 16 product, (c << 8) * w >> 16, is exactly (c * w) >> 8 with no separate shift.
struct Sse2Weights
{
    __m128i lo;  // pixels 0 and 1, one weight per 16-bit channel lane
    __m128i hi;  // pixels 2 and 3
};

// a_perPixel holds one weight (0-255) in the low 16 bits of each 32-bit lane.
inline Sse2Weights spreadWeightsSse2(__m128i a_perPixel)
{
    const __m128i pair = _mm_or_si128(a_perPixel, _mm_slli_epi32(a_perPixel, 16));
    return {_mm_unpacklo_epi32(pair, pair), _mm_unpackhi_epi32(pair, pair)};
}

inline __m128i weightedBlendSse2(__m128i a_dst, __m128i a_src, Sse2Weights a_w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, a_dst), _mm_sub_epi16(full, a_w.lo)),
                                     _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, a_src), a_w.lo));
    const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, a_dst), _mm_sub_epi16(full, a_w.hi)),
                                     _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, a_src), a_w.hi));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(0xFF000000u)));
}

// a_thresholdBelow is T - 1 in every 32-bit lane; a_alpha16 the constant alpha in every 16-bit lane.
template <int mode>
inline __m128i blend4Sse2(__m128i a_dst, __m128i a_src, __m128i a_thresholdBelow, __m128i a_alpha16)
{
    const __m128i sa = _mm_srli_epi32(a_src, 24);
    if constexpr (mode == 1)
    {
        const __m128i pass = _mm_cmpgt_epi32(sa, a_thresholdBelow);
        return _mm_or_si128(_mm_and_si128(pass, a_src), _mm_andnot_si128(pass, a_dst));
    }
    else if constexpr (mode == 3)
    {
        const __m128i pass = _mm_cmpgt_epi32(sa, a_thresholdBelow);
        const __m128i blended = weightedBlendSse2(a_dst, a_src, {a_alpha16, a_alpha16});
        return _mm_or_si128(_mm_and_si128(pass, blended), _mm_andnot_si128(pass, a_dst));
    }
    else if constexpr (mode == 4)
        return weightedBlendSse2(a_dst, a_src, spreadWeightsSse2(sa));
    else
        return weightedBlendSse2(a_dst, a_src, spreadWeightsSse2(_mm_srli_epi16(_mm_mullo_epi16(sa, a_alpha16), 8)));
}

template <int mode>
void drawLineSse2(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold, uint8_t a_alpha)
{
    const __m128i thresholdBelow = _mm_set1_epi32(a_threshold - 1);
    const __m128i alpha16 = _mm_set1_epi16(a_alpha);
    for (; a_count >= 4; a_count -= 4, a_dst += 4, a_src += 4)
    {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_dst));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a_dst), blend4Sse2<mode>(d, s, thresholdBelow, alpha16));
    }
    drawLinePortable<mode>(a_dst, a_src, a_count, a_threshold, a_alpha);
}

// Eight pixels at a time, with no unpacking: red and blue, then green and alpha, each in the
// high byte of a 16-bit lane (byte << 8), so that the high half of the 16 x 16 product is
// (c * w) >> 8. a_weights holds each pixel's weight in both 16-bit lanes of its word.
#define SWAPGRID_AVX2 __attribute__((target("avx2")))

SWAPGRID_AVX2 inline __m256i weightedBlendAvx2(__m256i a_dst, __m256i a_src, __m256i a_weights)
{
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), a_weights);
    const __m256i greenAlpha = _mm256_set1_epi32(int(0xFF00FF00u));
    const __m256i redBlue = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(a_dst, 8), inverse),
                                             _mm256_mulhi_epu16(_mm256_slli_epi16(a_src, 8), a_weights));
    const __m256i green = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(a_dst, greenAlpha), inverse),
                                           _mm256_mulhi_epu16(_mm256_and_si256(a_src, greenAlpha), a_weights));
    // red | blue, green moved up a byte, opaque alpha over whatever the sum left there.
    return _mm256_or_si256(_mm256_or_si256(redBlue, _mm256_slli_epi16(green, 8)),
                           _mm256_set1_epi32(int(0xFF000000u)));
}

template <int mode>
SWAPGRID_AVX2 inline __m256i blend8Avx2(__m256i a_dst, __m256i a_src, __m256i a_thresholdBelow, __m256i a_alpha16)
{
    if constexpr (mode == 1)
    {
        const __m256i pass = _mm256_cmpgt_epi32(_mm256_srli_epi32(a_src, 24), a_thresholdBelow);
        return _mm256_blendv_epi8(a_dst, a_src, pass);
    }
    else if constexpr (mode == 3)
    {
        const __m256i pass = _mm256_cmpgt_epi32(_mm256_srli_epi32(a_src, 24), a_thresholdBelow);
        return _mm256_blendv_epi8(a_dst, weightedBlendAvx2(a_dst, a_src, a_alpha16), pass);
    }
    else if constexpr (mode == 4)
    {
        // The source alpha byte into the low byte of both 16-bit lanes.
        const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                                                3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
        return weightedBlendAvx2(a_dst, a_src, _mm256_shuffle_epi8(a_src, spread));
    }
    else
    {
        // The blend's own green and alpha bytes (alpha << 8 in the high 16-bit lane) times A
        // leave (sa * A) >> 8 in the low byte of that lane, spread like the alpha above.
        const __m256i spread = _mm256_setr_epi8(2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1,  //
                                                2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1);
        const __m256i product =
            _mm256_mulhi_epu16(_mm256_and_si256(a_src, _mm256_set1_epi32(int(0xFF00FF00u))), a_alpha16);
        return weightedBlendAvx2(a_dst, a_src, _mm256_shuffle_epi8(product, spread));
    }
}

template <int mode>
SWAPGRID_AVX2 void drawLineAvx2(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold,
                                uint8_t a_alpha)
{
    const __m256i thresholdBelow = _mm256_set1_epi32(a_threshold - 1);
    const __m256i alpha16 = _mm256_set1_epi16(a_alpha);
    for (; a_count >= 8; a_count -= 8, a_dst += 8, a_src += 8)
    {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_dst));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_src));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_dst), blend8Avx2<mode>(d, s, thresholdBelow, alpha16));
    }
    // The compiler emits no vzeroupper for target-attributed code, and the SSE code that
    // follows runs several times slower with the upper halves of the registers dirty.
    _mm256_zeroupper();
    drawLineSse2<mode>(a_dst, a_src, a_count, a_threshold, a_alpha);
}

// How a group of eight destination pixels of a scaled row finds its source pixels, as the
// AVX-512 groups below do: a window of up to eight is loaded and permuted into place, one of
// up to sixteen loaded as two halves, each permuted alike and chosen between lane by lane, a
// wider one gathered. Only the window's own pixels are read.
struct SampledGroupAvx2
{
    __m256i offsets;      // each lane's column minus the window's first
    __m256i windowLanes;  // the window's pixels in its last eight
    __m256i upper;        // the lanes whose column lies in the window's second eight
    uint32_t at;          // the group's first pixel in the row
    uint32_t window;      // the window's first column
    uint32_t span;        // columns from the window's first to the group's last
};

SWAPGRID_AVX2 inline SampledGroupAvx2 sampledGroupAvx2(const uint32_t* a_columns, uint64_t a_at)
{
    SampledGroupAvx2 group;
    group.at = uint32_t(a_at);
    group.window = a_columns[a_at];
    group.span = a_columns[a_at + 7] - group.window + 1;
    group.offsets = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_columns + a_at)),
                                     _mm256_set1_epi32(int(group.window)));
    const uint32_t inLastEight = group.span <= 8 ? group.span : group.span - 8;
    group.windowLanes =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(int(inLastEight)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    group.upper = _mm256_cmpgt_epi32(group.offsets, _mm256_set1_epi32(7));
    return group;
}

// A window of eight ending past the a_readable columns of every source row is moved left to
// end at the last of them, so that it loads without a mask; it still holds the group's columns.
SWAPGRID_AVX2 inline void moveWindowInsideAvx2(SampledGroupAvx2& a_group, uint64_t a_readable)
{
    const uint32_t window = uint32_t(std::min<uint64_t>(a_group.window, a_readable - 8));
    a_group.offsets = _mm256_add_epi32(a_group.offsets, _mm256_set1_epi32(int(a_group.window - window)));
    a_group.window = window;
}

// With narrow, the group spans eight columns at most and its window lies inside the row.
template <bool narrow>
SWAPGRID_AVX2 inline __m256i sampleAvx2(const uint32_t* a_src, const SampledGroupAvx2& a_group)
{
    const int* window = reinterpret_cast<const int*>(a_src + a_group.window);
    if (narrow)
        return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)),
                                           a_group.offsets);
    if (a_group.span <= 8)
        return _mm256_permutevar8x32_epi32(_mm256_maskload_epi32(window, a_group.windowLanes), a_group.offsets);
    if (a_group.span <= 16)
    {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
        const __m256i second = _mm256_maskload_epi32(window + 8, a_group.windowLanes);
        return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(first, a_group.offsets),
                                  _mm256_permutevar8x32_epi32(second, a_group.offsets), a_group.upper);
    }
    return _mm256_i32gather_epi32(window, a_group.offsets, 4);
}

// Rows of eight pixels or more, eight at a time with no masked stores. A row that is no
// multiple of eight ends in a group overlapping the one before: it is blended from the row as
// it was, so the pixels the two share come out as the other group makes them, and stored last.
template <int mode, bool narrow>
SWAPGRID_AVX2 void blendScaledRowsAvx2(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn,
                                       size_t a_srcStride, const SampledGroupAvx2* a_groups, uint64_t a_groupCount,
                                       details::NearestWalk a_rows, int64_t a_rowCount, uint8_t a_alpha)
{
    const SampledGroupAvx2& last = a_groups[a_groupCount - 1];
    const __m256i thresholdBelow = _mm256_set1_epi32(31);
    const __m256i alpha16 = _mm256_set1_epi16(a_alpha);
    for (int64_t i = 0; i < a_rowCount; ++i, a_rows.advance())
    {
        uint32_t* const row = a_dst + size_t(i) * a_dstStride;
        const uint32_t* const src = a_srcColumn + size_t(a_rows.quotient) * a_srcStride;
        __m256i* const end = reinterpret_cast<__m256i*>(row + last.at);
        const __m256i ending =
            blend8Avx2<mode>(_mm256_loadu_si256(end), sampleAvx2<narrow>(src, last), thresholdBelow, alpha16);
        for (uint64_t g = 0; g + 1 < a_groupCount; ++g)
        {
            __m256i* const dst = reinterpret_cast<__m256i*>(row + 8 * g);
            const __m256i s = sampleAvx2<narrow>(src, a_groups[g]);
            _mm256_storeu_si256(dst, blend8Avx2<mode>(_mm256_loadu_si256(dst), s, thresholdBelow, alpha16));
        }
        _mm256_storeu_si256(end, ending);
    }
    _mm256_zeroupper();
}

template <int mode>
SWAPGRID_AVX2 void drawScaledRowsAvx2(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn,
                                      size_t a_srcStride, uint64_t a_readable, const uint32_t* a_columns,
                                      uint64_t a_count, details::NearestWalk a_rows, int64_t a_rowCount,
                                      uint8_t a_alpha)
{
    SampledGroupAvx2 groups[details::c_scaledRowWords / 8];
    const uint64_t groupCount = (a_count + 7) / 8;
    bool narrow = a_readable >= 8;
    for (uint64_t g = 0; g < groupCount; ++g)
    {
        groups[g] = sampledGroupAvx2(a_columns, g + 1 < groupCount ? 8 * g : a_count - 8);
        narrow = narrow && groups[g].span <= 8;
    }
    if (narrow)
        for (uint64_t g = 0; g < groupCount; ++g)
            moveWindowInsideAvx2(groups[g], a_readable);
    if (narrow)
        blendScaledRowsAvx2<mode, true>(a_dst, a_dstStride, a_srcColumn, a_srcStride, groups, groupCount, a_rows,
                                        a_rowCount, a_alpha);
    else
        blendScaledRowsAvx2<mode, false>(a_dst, a_dstStride, a_srcColumn, a_srcStride, groups, groupCount, a_rows,
                                         a_rowCount, a_alpha);
}

// Sixteen pixels at a time, the AVX2 arithmetic in registers twice as wide; a row's last
// pixels are one masked load and store, which touch nothing outside the row.
#define SWAPGRID_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// GCC 12's own AVX-512 headers start some results from a deliberately undefined register,
// which its flow analysis then reports as possibly uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Red and blue, then green and alpha, each in the high byte of a 16-bit lane (byte << 8),
// so that the high half of the 16 x 16 product is (c * w) >> 8 with no shift or unpacking.
// a_weights holds each pixel's weight in both 16-bit lanes of its word.
SWAPGRID_AVX512 inline __m512i weightedBlendAvx512(__m512i a_dst, __m512i a_src, __m512i a_weights)
{
    const __m512i inverse = _mm512_sub_epi16(_mm512_set1_epi16(256), a_weights);
    const __m512i greenAlpha = _mm512_set1_epi32(int(0xFF00FF00u));
    const __m512i redBlue =
        _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(a_dst, 8), inverse),
                         _mm512_mulhi_epu16(_mm512_slli_epi16(a_src, 8), a_weights));
    const __m512i green = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_and_si512(a_dst, greenAlpha), inverse),
                                           _mm512_mulhi_epu16(_mm512_and_si512(a_src, greenAlpha), a_weights));
    // red | blue, green moved up a byte, opaque alpha over whatever the sum left there.
    return _mm512_ternarylogic_epi32(redBlue, _mm512_slli_epi16(green, 8), _mm512_set1_epi32(int(0xFF000000u)),
                                     0xFE);
}

template <int mode>
SWAPGRID_AVX512 inline __m512i blend16Avx512(__m512i a_dst, __m512i a_src, __m512i a_thresholdBelow,
                                             __m512i a_alpha16)
{
    if constexpr (mode == 1 || mode == 3)
    {
        const __mmask16 pass = _mm512_cmpgt_epi32_mask(_mm512_srli_epi32(a_src, 24), a_thresholdBelow);
        if constexpr (mode == 1)
            return _mm512_mask_blend_epi32(pass, a_dst, a_src);
        else
            return _mm512_mask_blend_epi32(pass, a_dst, weightedBlendAvx512(a_dst, a_src, a_alpha16));
    }
    else if constexpr (mode == 4)
    {
        // The source alpha byte into the low byte of both 16-bit lanes.
        const __m512i spread = _mm512_broadcast_i32x4(
            _mm_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
        return weightedBlendAvx512(a_dst, a_src, _mm512_shuffle_epi8(a_src, spread));
    }
    else
    {
        // The blend's own green and alpha bytes (alpha << 8 in the high 16-bit lane) times A
        // leave (sa * A) >> 8 in the low byte of that lane, spread like the alpha above.
        const __m512i spread = _mm512_broadcast_i32x4(
            _mm_setr_epi8(2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1));
        const __m512i product =
            _mm512_mulhi_epu16(_mm512_and_si512(a_src, _mm512_set1_epi32(int(0xFF00FF00u))), a_alpha16);
        return weightedBlendAvx512(a_dst, a_src, _mm512_shuffle_epi8(product, spread));
    }
}

inline __mmask16 firstLanes(uint64_t a_count)
{
    return a_count >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << a_count) - 1);
}

template <int mode>
SWAPGRID_AVX512 void drawLineAvx512(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold,
                                    uint8_t a_alpha)
{
    const __m512i thresholdBelow = _mm512_set1_epi32(a_threshold - 1);
    const __m512i alpha16 = _mm512_set1_epi16(a_alpha);
    for (; a_count >= 16; a_count -= 16, a_dst += 16, a_src += 16)
    {
        const __m512i d = _mm512_loadu_si512(a_dst);
        const __m512i s = _mm512_loadu_si512(a_src);
        _mm512_storeu_si512(a_dst, blend16Avx512<mode>(d, s, thresholdBelow, alpha16));
    }
    if (a_count > 0)
    {
        const __mmask16 lanes = firstLanes(a_count);
        const __m512i d = _mm512_maskz_loadu_epi32(lanes, a_dst);
        const __m512i s = _mm512_maskz_loadu_epi32(lanes, a_src);
        _mm512_mask_storeu_epi32(a_dst, lanes, blend16Avx512<mode>(d, s, thresholdBelow, alpha16));
    }
    // As after AVX2: the SSE code that may follow must find the upper halves clean.
    _mm256_zeroupper();
}

// How a group of up to sixteen destination pixels of a scaled row finds its source pixels.
// The columns never decrease, so they lie in a window from the group's first column: within
// sixteen pixels (a stretch) or thirty-two (a shrink to half or more) the window is loaded
// and its pixels permuted into place; a steeper shrink gathers them. Only the window's own
// pixels are read. Every row maps its columns alike, so the groups are made once a draw.
struct SampledGroup
{
    __m512i offsets;        // each lane's column minus the window's first
    uint32_t window;        // the window's first column
    uint32_t span;          // columns from the window's first to the group's last
    __mmask16 lanes;        // the group's pixels
    __mmask16 windowLanes;  // the window's pixels in its last sixteen
};

SWAPGRID_AVX512 inline SampledGroup sampledGroupAvx512(const uint32_t* a_columns, uint64_t a_size)
{
    SampledGroup group;
    group.window = a_columns[0];
    group.span = a_columns[a_size - 1] - group.window + 1;
    group.lanes = firstLanes(a_size);
    group.offsets =
        _mm512_sub_epi32(_mm512_maskz_loadu_epi32(group.lanes, a_columns), _mm512_set1_epi32(int(group.window)));
    group.windowLanes = firstLanes(group.span <= 16 ? group.span : group.span - 16);
    return group;
}

SWAPGRID_AVX512 inline __m512i sampleAvx512(const uint32_t* a_src, const SampledGroup& a_group)
{
    const uint32_t* window = a_src + a_group.window;
    if (a_group.span <= 16)
        return _mm512_permutexvar_epi32(a_group.offsets, _mm512_maskz_loadu_epi32(a_group.windowLanes, window));
    if (a_group.span <= 32)
        return _mm512_permutex2var_epi32(_mm512_loadu_si512(window), a_group.offsets,
                                         _mm512_maskz_loadu_epi32(a_group.windowLanes, window + 16));
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), a_group.lanes, a_group.offsets, window, 4);
}

// Eight or fewer last pixels of a row share one group with those of the next row: the low
// eight lanes are the first row's, the high eight the second's. A window of up to sixteen
// is loaded from each row and the two permuted together; a wider one is gathered row by row.
SWAPGRID_AVX512 inline SampledGroup pairedTailAvx512(const uint32_t* a_columns, uint64_t a_size)
{
    SampledGroup group = sampledGroupAvx512(a_columns, a_size);
    const __m512i twice = _mm512_shuffle_i64x2(group.offsets, group.offsets, _MM_SHUFFLE(1, 0, 1, 0));
    group.offsets = group.span <= 16 ? _mm512_mask_add_epi32(twice, 0xFF00, twice, _mm512_set1_epi32(16)) : twice;
    group.lanes = __mmask16(group.lanes | group.lanes << 8);
    return group;
}

SWAPGRID_AVX512 inline __m512i samplePairAvx512(const uint32_t* a_src, const uint32_t* a_nextSrc,
                                                const SampledGroup& a_group)
{
    const uint32_t* window = a_src + a_group.window;
    const uint32_t* nextWindow = a_nextSrc + a_group.window;
    if (a_group.span <= 16)
        return _mm512_permutex2var_epi32(_mm512_maskz_loadu_epi32(a_group.windowLanes, window), a_group.offsets,
                                         _mm512_maskz_loadu_epi32(a_group.windowLanes, nextWindow));
    const __m512i first = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), __mmask16(a_group.lanes & 0x00FF),
                                                      a_group.offsets, window, 4);
    return _mm512_mask_i32gather_epi32(first, __mmask16(a_group.lanes & 0xFF00), a_group.offsets, nextWindow, 4);
}

// A scaled row's groups: its whole groups of sixteen, then the rest of it.
struct ScaledRowAvx512
{
    SampledGroup whole[details::c_scaledRowWords / 16];
    SampledGroup last;
    uint64_t wholeGroups;
    uint64_t tail;    // pixels after the whole groups
    uint64_t tailAt;  // the first of them
};

// Rows are taken two at a time so that their short ends can share a group. Whole groups of
// sixteen load and store without masks; with narrow, each samples a window of sixteen that
// lies inside the row.
template <int mode, bool narrow>
SWAPGRID_AVX512 void blendScaledRowsAvx512(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn,
                                           size_t a_srcStride, const ScaledRowAvx512& a_row,
                                           details::NearestWalk a_rows, int64_t a_rowCount, uint8_t a_alpha)
{
    const uint64_t wholeGroups = a_row.wholeGroups, tail = a_row.tail, tailAt = a_row.tailAt;
    const SampledGroup& last = a_row.last;
    const bool pairedTail = tail > 0 && tail <= 8;
    const __m512i thresholdBelow = _mm512_set1_epi32(31);
    const __m512i alpha16 = _mm512_set1_epi16(a_alpha);
    for (int64_t i = 0; i < a_rowCount; i += 2)
    {
        // A lone last row pairs with itself, the second half of its short end masked off.
        const bool second = i + 1 < a_rowCount;
        uint32_t* const row = a_dst + size_t(i) * a_dstStride;
        uint32_t* const nextRow = second ? row + a_dstStride : row;
        const uint32_t* const src = a_srcColumn + size_t(a_rows.quotient) * a_srcStride;
        a_rows.advance();
        const uint32_t* const nextSrc = second ? a_srcColumn + size_t(a_rows.quotient) * a_srcStride : src;
        a_rows.advance();
        for (int r = 0; r < 1 + int(second); ++r)
        {
            uint32_t* const rowDst = r == 0 ? row : nextRow;
            const uint32_t* const rowSrc = r == 0 ? src : nextSrc;
            for (uint64_t g = 0; g < wholeGroups; ++g)
            {
                const SampledGroup& group = a_row.whole[g];
                const uint32_t* const window = rowSrc + group.window;
                const __m512i s = narrow ? _mm512_permutexvar_epi32(group.offsets, _mm512_loadu_si512(window))
                                         : sampleAvx512(rowSrc, group);
                uint32_t* dst = rowDst + 16 * g;
                _mm512_storeu_si512(dst, blend16Avx512<mode>(_mm512_loadu_si512(dst), s, thresholdBelow, alpha16));
            }
            if (tail > 8)
            {
                uint32_t* dst = rowDst + tailAt;
                const __m512i d = _mm512_maskz_loadu_epi32(last.lanes, dst);
                _mm512_mask_storeu_epi32(dst, last.lanes,
                                         blend16Avx512<mode>(d, sampleAvx512(rowSrc, last), thresholdBelow, alpha16));
            }
        }
        if (pairedTail)
        {
            const __mmask8 lanes = __mmask8(last.lanes);
            const __mmask8 nextLanes = second ? lanes : __mmask8(0);
            const __m512i d = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi32(lanes, row + tailAt)),
                                                 _mm256_maskz_loadu_epi32(nextLanes, nextRow + tailAt), 1);
            const __m512i blended =
                blend16Avx512<mode>(d, samplePairAvx512(src, nextSrc, last), thresholdBelow, alpha16);
            _mm256_mask_storeu_epi32(row + tailAt, lanes, _mm512_castsi512_si256(blended));
            _mm256_mask_storeu_epi32(nextRow + tailAt, nextLanes, _mm512_extracti64x4_epi64(blended, 1));
        }
    }
    _mm256_zeroupper();
}

template <int mode>
SWAPGRID_AVX512 void drawScaledRowsAvx512(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn,
                                          size_t a_srcStride, uint64_t a_readable, const uint32_t* a_columns,
                                          uint64_t a_count, details::NearestWalk a_rows, int64_t a_rowCount,
                                          uint8_t a_alpha)
{
    ScaledRowAvx512 row;
    row.wholeGroups = a_count / 16;
    row.tail = a_count % 16;
    row.tailAt = a_count - row.tail;
    bool narrow = a_readable >= 16;
    for (uint64_t g = 0; g < row.wholeGroups; ++g)
    {
        row.whole[g] = sampledGroupAvx512(a_columns + 16 * g, 16);
        narrow = narrow && row.whole[g].span <= 16;
    }
    // A window of sixteen ending past the readable columns moves left to end at the last of
    // them, so that it loads without a mask; it still holds the group's columns.
    for (uint64_t g = 0; narrow && g < row.wholeGroups; ++g)
    {
        SampledGroup& group = row.whole[g];
        const uint32_t window = uint32_t(std::min<uint64_t>(group.window, a_readable - 16));
        group.offsets = _mm512_add_epi32(group.offsets, _mm512_set1_epi32(int(group.window - window)));
        group.window = window;
    }
    row.last = row.tail == 0  ? SampledGroup{}
               : row.tail <= 8 ? pairedTailAvx512(a_columns + row.tailAt, row.tail)
                               : sampledGroupAvx512(a_columns + row.tailAt, row.tail);
    if (narrow)
        blendScaledRowsAvx512<mode, true>(a_dst, a_dstStride, a_srcColumn, a_srcStride, row, a_rows, a_rowCount,
                                          a_alpha);
    else
        blendScaledRowsAvx512<mode, false>(a_dst, a_dstStride, a_srcColumn, a_srcStride, row, a_rows, a_rowCount,
                                           a_alpha);
}
#pragma GCC diagnostic pop
#endif
}  // namespace

namespace details
{
BlendPath bestBlendPath()
{
#ifdef SWAPGRID_CANVAS_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return BlendPath::Avx512;
    return __builtin_cpu_supports("avx2") ? BlendPath::Avx2 : BlendPath::Sse2;
#else
    return BlendPath::Portable;
#endif
}

bool setBlendPath(BlendPath a_path)
{
    if (int(a_path) > int(bestBlendPath()))
        return false;
    s_blendPath = a_path;
    return true;
}

BlendPath blendPath()
{
    return s_blendPath;
}
}  // namespace details

template <int mode>
void drawLine(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold, uint8_t a_alpha)
{
    if constexpr (mode == 0)
    {
        // memmove rather than memcpy only so that a careless overlap stays defined.
        if (a_count > 0)
            std::memmove(a_dst, a_src, a_count * sizeof(uint32_t));
        return;
    }
    if constexpr (mode == 1 || mode == 3)
    {
        if (thresholdPassesNone(a_threshold))
            return;
    }
#ifdef SWAPGRID_CANVAS_X86
    if (s_blendPath == details::BlendPath::Avx512)
        return drawLineAvx512<mode>(a_dst, a_src, a_count, a_threshold, a_alpha);
    if (s_blendPath == details::BlendPath::Avx2)
        return drawLineAvx2<mode>(a_dst, a_src, a_count, a_threshold, a_alpha);
    if (s_blendPath == details::BlendPath::Sse2)
        return drawLineSse2<mode>(a_dst, a_src, a_count, a_threshold, a_alpha);
#endif
    drawLinePortable<mode>(a_dst, a_src, a_count, a_threshold, a_alpha);
}

namespace details
{
template <int mode>
void drawScaledRows(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn, size_t a_srcStride,
                    uint64_t a_readable, const uint32_t* a_columns, uint64_t a_count, NearestWalk a_rows,
                    int64_t a_rowCount, uint8_t a_alpha)
{
#ifdef SWAPGRID_CANVAS_X86
    if (s_blendPath == BlendPath::Avx512)
        return drawScaledRowsAvx512<mode>(a_dst, a_dstStride, a_srcColumn, a_srcStride, a_readable, a_columns,
                                          a_count, a_rows, a_rowCount, a_alpha);
    if (s_blendPath == BlendPath::Avx2 && a_count >= 8)
        return drawScaledRowsAvx2<mode>(a_dst, a_dstStride, a_srcColumn, a_srcStride, a_readable, a_columns, a_count,
                                        a_rows, a_rowCount, a_alpha);
#endif
    // The other paths, and AVX2 for rows under eight pixels, sample a row into a strip and
    // blend that; a row that shows the same source row as the one above blends the strip again.
    uint32_t strip[c_scaledRowWords];
    uint32_t sampledRow = 0;
    for (int64_t i = 0; i < a_rowCount; ++i, a_rows.advance(), a_dst += a_dstStride)
    {
        if (i == 0 || a_rows.quotient != sampledRow)
        {
            const uint32_t* src = a_srcColumn + size_t(a_rows.quotient) * a_srcStride;
            for (uint64_t j = 0; j < a_count; ++j)
                strip[j] = src[a_columns[j]];
            sampledRow = a_rows.quotient;
        }
        drawLine<mode>(a_dst, strip, a_count, 32, a_alpha);
    }
}
template void drawScaledRows<5>(uint32_t*, size_t, const uint32_t*, size_t, uint64_t, const uint32_t*, uint64_t,
                                NearestWalk, int64_t, uint8_t);
}  // namespace details

template <int mode>
void drawImageGeneric(Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha, uint32_t a_srcX,
                      uint32_t a_srcY, int a_srcWidth, int a_srcHeight)
{
    int w = a_srcWidth < 0 ? int(a_src.m_width) : a_srcWidth;
    int h = a_srcHeight < 0 ? int(a_src.m_height) : a_srcHeight;
    if (a_x < 0)
    {
        a_srcX += 0u - uint32_t(a_x);
        w += a_x;
        a_x = 0;
    }
    if (a_y < 0)
    {
        a_srcY += 0u - uint32_t(a_y);
        h += a_y;
        a_y = 0;
    }
    if (uint32_t(a_x) >= a_dst.m_width || uint32_t(a_y) >= a_dst.m_height || a_srcX >= a_src.m_width ||
        a_srcY >= a_src.m_height || w <= 0 || h <= 0)
        return;
    const int rows = std::min({h, int(a_src.m_height - a_srcY), int(a_dst.m_height - uint32_t(a_y))});
    const int cols = std::min({w, int(a_src.m_width - a_srcX), int(a_dst.m_width - uint32_t(a_x))});
    if (rows <= 0 || cols <= 0)
        return;
    uint32_t* dst = a_dst.m_pixels.data() + (uint32_t(a_y) * a_dst.m_width + uint32_t(a_x));
    const uint32_t* src = a_src.m_pixels.data() + (a_srcY * a_src.m_width + a_srcX);
    for (int r = 0; r < rows; ++r, dst += a_dst.m_width, src += a_src.m_width)
        drawLine<mode>(dst, src, uint64_t(cols), c_blitThreshold, a_alpha);
}

#define SWAPGRID_BLEND_MODE(mode)                                                                       \
    template void drawLine<mode>(uint32_t*, const uint32_t*, uint64_t, int, uint8_t);                   \
    template void drawImageGeneric<mode>(Image&, int, int, const Image&, uint8_t, uint32_t, uint32_t, int, \
                                         int);
SWAPGRID_BLEND_MODE(0)
SWAPGRID_BLEND_MODE(1)
SWAPGRID_BLEND_MODE(3)
SWAPGRID_BLEND_MODE(4)
SWAPGRID_BLEND_MODE(5)
#undef SWAPGRID_BLEND_MODE

void drawImage(Image& a_dst, int a_x, int a_y, const Image& a_src)
{
    drawImageGeneric<BlendMode::Copy>(a_dst, a_x, a_y, a_src, 255, 0, 0, -1, -1);
}

void drawImageWithMask(Image& a_dst, int a_x, int a_y, const Image& a_src)
{
    drawImageGeneric<BlendMode::Mask>(a_dst, a_x, a_y, a_src, 255, 0, 0, -1, -1);
}

void drawImageWithAlpha(Image& a_dst, int a_x, int a_y, const Image& a_src)
{
    drawImageGeneric<BlendMode::Alpha>(a_dst, a_x, a_y, a_src, 255, 0, 0, -1, -1);
}

void drawImageWithMaskWithConstantAlpha(Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha)
{
    drawImageGeneric<BlendMode::MaskConstantAlpha>(a_dst, a_x, a_y, a_src, a_alpha, 0, 0, -1, -1);
}

// Pixel (x, y) is v = ((x * 400) / W + 150 + ((y * 600) / H) % 5) >> 2 in red, v + 30 green,
// v + 50 blue. A row depends on y only through (y * 600) / H % 5, so at most five distinct
// rows exist: each is built once, with one division per column, in the first row that needs
// it, and every other row is copied from there.
void drawTestGradient(Image& a_dst)
{
    const uint32_t width = a_dst.m_width;
    const uint32_t height = a_dst.m_height;
    if (width == 0 || height == 0)
        return;
    uint32_t* pixels = a_dst.m_pixels.data();
    const auto band = [height](uint32_t a_y) { return (a_y * 600u) / height % 5u; };

    uint32_t* bandRow[5] = {};
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint32_t b = band(y);
        if (!bandRow[b])
            bandRow[b] = pixels + size_t(y) * width;
    }
    for (uint32_t x = 0; x < width; ++x)
    {
        const uint32_t a = (x * 400u) / width + 150u;
        for (uint32_t b = 0; b < 5; ++b)
        {
            if (bandRow[b])
            {
                const uint32_t v = (a + b) >> 2;
                bandRow[b][x] = pixelVal(255, uint8_t(v), uint8_t(v + 30), uint8_t(v + 50));
            }
        }
    }
    uint32_t* row = pixels;
    for (uint32_t y = 0; y < height; ++y, row += width)
    {
        const uint32_t* model = bandRow[band(y)];
        if (model != row)
            std::memcpy(row, model, size_t(width) * sizeof(uint32_t));
    }
}

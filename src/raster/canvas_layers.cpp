// Rows of layers: a base row with pictures blended over it in turn, each as the masked
// constant-alpha blit blends it, in one pass. On SSE2, AVX2 and AVX-512 each pixel stays in
// registers from its base to its last blend, with the channels kept apart in between; the
// arithmetic and its order are the blit's, so every path gives the blit's bits.
#include "canvas.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SWAPGRID_LAYERS_X86 1
#include <immintrin.h>
#endif

namespace
{
// The plain form, and the rest of a row the vector loops leave (from a_from on): the copy,
// then each layer's part blended by drawLine.
void blendInTurn(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_count, const LayerRow* a_layers,
                 size_t a_layerCount, uint8_t a_alpha, uint64_t a_from)
{
    if (a_from >= a_count)
        return;
    std::memcpy(a_dst + a_from, a_base + a_from, (a_count - a_from) * sizeof(uint32_t));
    for (size_t k = 0; k < a_layerCount; ++k)
    {
        const uint64_t begin = std::max(a_layers[k].m_begin, a_from);
        if (begin < a_layers[k].m_end)
            drawLine<BlendMode::MaskConstantAlpha>(a_dst + begin, a_layers[k].m_pixels + begin,
                                                   a_layers[k].m_end - begin, c_blitThreshold, a_alpha);
    }
}

#ifdef SWAPGRID_LAYERS_X86
// The vector forms hold a pixel as red and blue, then green and alpha, each channel in the
// low byte of a 16-bit lane. A weight w is kept as w << 8, so that the high half of the
// 16 x 16 product is (c * w) >> 8; the inverse 256 - w fits only for w >= 1, so alpha 0
// takes the plain form. A source passes the mask when its word is at least the threshold
// << 24, compared unsigned; lanes outside a layer's part read as 0 and never pass.
static_assert(c_blitThreshold >= 1 && c_blitThreshold <= 255, "the mask is tested on whole words");
const uint32_t c_passAtLeast = uint32_t(c_blitThreshold) << 24;

// Whether a layer has pixels among the a_width from a_x on, and whether all of them are its.
inline bool meets(const LayerRow& a_layer, uint64_t a_x, uint64_t a_width)
{
    return a_layer.m_begin < a_x + a_width && a_layer.m_end > a_x;
}

inline bool covers(const LayerRow& a_layer, uint64_t a_x, uint64_t a_width)
{
    return a_layer.m_begin <= a_x && a_layer.m_end >= a_x + a_width;
}

// The lanes of a group of a_width from a_x on that lie in the layer's part (it meets them).
inline uint32_t partLanes(const LayerRow& a_layer, uint64_t a_x, uint64_t a_width)
{
    const uint32_t from = a_layer.m_begin > a_x ? uint32_t(a_layer.m_begin - a_x) : 0;
    const uint32_t to = uint32_t(std::min(a_layer.m_end - a_x, a_width));
    return ((1u << to) - 1) & ~((1u << from) - 1);
}

// Four pixels at a time; a group a layer covers only in part reads its pixels through a
// zeroed copy.
void drawLayeredLineSse2(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_count, const LayerRow* a_layers,
                         size_t a_layerCount, uint8_t a_alpha)
{
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i weight = _mm_set1_epi16(int16_t(a_alpha << 8));
    const __m128i inverse = _mm_set1_epi16(int16_t((256 - a_alpha) << 8));
    // The signed compare of sa against T - 1 tests sa >= T for T in 1-255.
    const __m128i thresholdBelow = _mm_set1_epi32(c_blitThreshold - 1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    uint64_t x = 0;
    for (; x + 4 <= a_count; x += 4)
    {
        const __m128i base = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_base + x));
        __m128i redBlue = _mm_and_si128(base, low);
        __m128i greenAlpha = _mm_srli_epi16(base, 8);
        __m128i blended = _mm_setzero_si128();
        for (size_t k = 0; k < a_layerCount; ++k)
        {
            const LayerRow& layer = a_layers[k];
            if (!meets(layer, x, 4))
                continue;
            __m128i s;
            if (covers(layer, x, 4))
                s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer.m_pixels + x));
            else
            {
                uint32_t part[4] = {};
                const uint32_t lanes = partLanes(layer, x, 4);
                for (int i = 0; i < 4; ++i)
                    if (lanes >> i & 1)
                        part[i] = layer.m_pixels[x + uint64_t(i)];
                s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(part));
            }
            const __m128i pass = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), thresholdBelow);
            const __m128i newRedBlue = _mm_add_epi16(_mm_mulhi_epu16(redBlue, inverse),
                                                     _mm_mulhi_epu16(_mm_and_si128(s, low), weight));
            const __m128i newGreenAlpha = _mm_add_epi16(_mm_mulhi_epu16(greenAlpha, inverse),
                                                        _mm_mulhi_epu16(_mm_srli_epi16(s, 8), weight));
            redBlue = _mm_or_si128(_mm_and_si128(pass, newRedBlue), _mm_andnot_si128(pass, redBlue));
            greenAlpha = _mm_or_si128(_mm_and_si128(pass, newGreenAlpha), _mm_andnot_si128(pass, greenAlpha));
            blended = _mm_or_si128(blended, pass);
        }
        // A pixel any layer blended is opaque; one none did keeps its base's alpha.
        const __m128i out = _mm_or_si128(_mm_or_si128(redBlue, _mm_slli_epi16(greenAlpha, 8)),
                                         _mm_and_si128(blended, opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a_dst + x), out);
    }
    blendInTurn(a_dst, a_base, a_count, a_layers, a_layerCount, a_alpha, x);
}

// Eight pixels at a time; a group a layer covers only in part reads it with a masked load.
#define SWAPGRID_LAYERS_AVX2 __attribute__((target("avx2")))

SWAPGRID_LAYERS_AVX2 void drawLayeredLineAvx2(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_count,
                                              const LayerRow* a_layers, size_t a_layerCount, uint8_t a_alpha)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i weight = _mm256_set1_epi16(int16_t(a_alpha << 8));
    const __m256i inverse = _mm256_set1_epi16(int16_t((256 - a_alpha) << 8));
    const __m256i passAtLeast = _mm256_set1_epi32(int(c_passAtLeast));
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    uint64_t x = 0;
    for (; x + 8 <= a_count; x += 8)
    {
        const __m256i base = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_base + x));
        __m256i redBlue = _mm256_and_si256(base, low);
        __m256i greenAlpha = _mm256_srli_epi16(base, 8);
        __m256i blended = _mm256_setzero_si256();
        for (size_t k = 0; k < a_layerCount; ++k)
        {
            const LayerRow& layer = a_layers[k];
            if (!meets(layer, x, 8))
                continue;
            const int* pixels = reinterpret_cast<const int*>(layer.m_pixels + x);
            __m256i s;
            if (covers(layer, x, 8))
                s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
            else
            {
                const __m256i lanes = _mm256_and_si256(
                    _mm256_srlv_epi32(_mm256_set1_epi32(int(partLanes(layer, x, 8))), lane), _mm256_set1_epi32(1));
                s = _mm256_maskload_epi32(pixels, _mm256_sub_epi32(_mm256_setzero_si256(), lanes));
            }
            const __m256i pass = _mm256_cmpeq_epi32(_mm256_max_epu32(s, passAtLeast), s);
            const __m256i newRedBlue = _mm256_add_epi16(_mm256_mulhi_epu16(redBlue, inverse),
                                                        _mm256_mulhi_epu16(_mm256_and_si256(s, low), weight));
            const __m256i newGreenAlpha = _mm256_add_epi16(_mm256_mulhi_epu16(greenAlpha, inverse),
                                                           _mm256_mulhi_epu16(_mm256_srli_epi16(s, 8), weight));
            redBlue = _mm256_blendv_epi8(redBlue, newRedBlue, pass);
            greenAlpha = _mm256_blendv_epi8(greenAlpha, newGreenAlpha, pass);
            blended = _mm256_or_si256(blended, pass);
        }
        const __m256i out = _mm256_or_si256(_mm256_or_si256(redBlue, _mm256_slli_epi16(greenAlpha, 8)),
                                            _mm256_and_si256(blended, opaque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_dst + x), out);
    }
    // The SSE code of the rest must find the upper halves of the registers clean.
    _mm256_zeroupper();
    blendInTurn(a_dst, a_base, a_count, a_layers, a_layerCount, a_alpha, x);
}

// Sixteen pixels at a time; the row's last pixels and a layer's partly covered groups are
// masked loads and stores.
#define SWAPGRID_LAYERS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// GCC 12's own AVX-512 headers start some results from a deliberately undefined register,
// which its flow analysis then reports as possibly uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// A layer's place among the groups of sixteen of a row: the first and last group it meets
// and the lanes of its part in those two (one group: the first's).
struct LayerGroups
{
    const uint32_t* pixels;
    uint64_t first;
    uint64_t last;
    __mmask16 firstLanes;
    __mmask16 lastLanes;
};

// A layer over a run of groups, and the lanes of each group that lie in its part.
struct RunLayer
{
    const uint32_t* pixels;
    __mmask16 lanes;
};

struct WeightsAvx512
{
    __m512i low;
    __m512i weight;
    __m512i inverse;
    __m512i passAtLeast;
    __m512i opaque;  // the alpha of a blended pixel, in its place in the green and alpha lanes
};

// One layer over a group: the blended channels have an opaque alpha, which the lanes
// whose pixel does not pass leave as it was.
SWAPGRID_LAYERS_AVX512 inline void blendLayerAvx512(__m512i& a_redBlue, __m512i& a_greenAlpha, const RunLayer& a_layer,
                                                    uint64_t a_at, const WeightsAvx512& a_w)
{
    const __m512i s = _mm512_maskz_loadu_epi32(a_layer.lanes, a_layer.pixels + a_at);
    const __mmask16 pass = _mm512_cmpge_epu32_mask(s, a_w.passAtLeast);
    const __m512i redBlue = _mm512_add_epi16(_mm512_mulhi_epu16(a_redBlue, a_w.inverse),
                                             _mm512_mulhi_epu16(_mm512_and_si512(s, a_w.low), a_w.weight));
    const __m512i greenAlpha = _mm512_add_epi16(_mm512_mulhi_epu16(a_greenAlpha, a_w.inverse),
                                                _mm512_mulhi_epu16(_mm512_srli_epi16(s, 8), a_w.weight));
    a_redBlue = _mm512_mask_blend_epi32(pass, a_redBlue, redBlue);
    a_greenAlpha = _mm512_mask_blend_epi32(pass, a_greenAlpha, _mm512_or_si512(greenAlpha, a_w.opaque));
}

// The groups a_from to a_to (whole ones) under the same a_layerCount layers; with a count
// given at compile time (shown > 0) the layers stay in registers.
template <int shown>
SWAPGRID_LAYERS_AVX512 inline void blendRunAvx512(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_from,
                                                  uint64_t a_to, const RunLayer* a_layers, size_t a_layerCount,
                                                  const WeightsAvx512& a_w)
{
    RunLayer layers[shown > 0 ? shown : 1];
    for (int k = 0; k < shown; ++k)
        layers[k] = a_layers[k];
    for (uint64_t at = 16 * a_from; at < 16 * a_to; at += 16)
    {
        const __m512i base = _mm512_loadu_si512(a_base + at);
        __m512i redBlue = _mm512_and_si512(base, a_w.low);
        __m512i greenAlpha = _mm512_srli_epi16(base, 8);
        if (shown > 0)
            for (int k = 0; k < shown; ++k)
                blendLayerAvx512(redBlue, greenAlpha, layers[k], at, a_w);
        else
            for (size_t k = 0; k < a_layerCount; ++k)
                blendLayerAvx512(redBlue, greenAlpha, a_layers[k], at, a_w);
        _mm512_storeu_si512(a_dst + at, _mm512_or_si512(redBlue, _mm512_slli_epi16(greenAlpha, 8)));
    }
}

// The row is cut into runs of groups over which the same layers show with the same lanes:
// a layer's partly covered first and last groups are runs of their own. Each run's groups
// then go through its layers with no choosing; a short row end is a masked group.
SWAPGRID_LAYERS_AVX512 void drawLayeredLineAvx512(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_count,
                                                  const LayerRow* a_layers, size_t a_layerCount, uint8_t a_alpha)
{
    const WeightsAvx512 w = {_mm512_set1_epi32(0x00FF00FF), _mm512_set1_epi16(int16_t(a_alpha << 8)),
                             _mm512_set1_epi16(int16_t((256 - a_alpha) << 8)),
                             _mm512_set1_epi32(int(c_passAtLeast)), _mm512_set1_epi32(0x00FF0000)};
    const __mmask16 whole = 0xFFFF;
    LayerGroups layers[c_layerRowsAtMost];
    size_t layerCount = 0;
    for (size_t k = 0; k < a_layerCount; ++k)
    {
        const LayerRow& row = a_layers[k];
        if (row.m_begin >= row.m_end)
            continue;
        LayerGroups& layer = layers[layerCount++];
        layer.pixels = row.m_pixels;
        layer.first = row.m_begin / 16;
        layer.last = (row.m_end - 1) / 16;
        const uint32_t from = uint32_t(row.m_begin % 16);
        const uint32_t to = uint32_t(std::min<uint64_t>(row.m_end - 16 * layer.first, 16));
        layer.firstLanes = __mmask16(((1u << to) - 1) & ~((1u << from) - 1));
        layer.lastLanes = __mmask16((1u << (row.m_end - 16 * layer.last)) - 1);
    }
    const uint64_t wholeGroups = a_count / 16;
    const uint64_t groups = (a_count + 15) / 16;
    RunLayer run[c_layerRowsAtMost];
    for (uint64_t g = 0; g < groups;)
    {
        uint64_t end = groups;
        size_t shown = 0;
        for (size_t k = 0; k < layerCount; ++k)
        {
            const LayerGroups& layer = layers[k];
            if (g < layer.first)
                end = std::min(end, layer.first);
            else if (g > layer.last)
                continue;
            else if (g == layer.first && layer.firstLanes != whole)
            {
                run[shown++] = {layer.pixels, layer.firstLanes};
                end = g + 1;
            }
            else if (g == layer.last && layer.lastLanes != whole)
            {
                run[shown++] = {layer.pixels, layer.lastLanes};
                end = g + 1;
            }
            else
            {
                run[shown++] = {layer.pixels, whole};
                end = std::min(end, layer.lastLanes == whole ? layer.last + 1 : layer.last);
            }
        }
        const uint64_t wholeEnd = std::min(end, wholeGroups);
        if (g < wholeEnd)
        {
            if (shown == 1)
                blendRunAvx512<1>(a_dst, a_base, g, wholeEnd, run, 1, w);
            else if (shown == 2)
                blendRunAvx512<2>(a_dst, a_base, g, wholeEnd, run, 2, w);
            else if (shown == 3)
                blendRunAvx512<3>(a_dst, a_base, g, wholeEnd, run, 3, w);
            else
                blendRunAvx512<0>(a_dst, a_base, g, wholeEnd, run, shown, w);
            g = wholeEnd;
        }
        if (g < end)
        {
            // The row's short end.
            const __mmask16 lanes = __mmask16((1u << (a_count % 16)) - 1);
            const __m512i base = _mm512_maskz_loadu_epi32(lanes, a_base + 16 * g);
            __m512i redBlue = _mm512_and_si512(base, w.low);
            __m512i greenAlpha = _mm512_srli_epi16(base, 8);
            for (size_t k = 0; k < shown; ++k)
                blendLayerAvx512(redBlue, greenAlpha, run[k], 16 * g, w);
            _mm512_mask_storeu_epi32(a_dst + 16 * g, lanes,
                                     _mm512_or_si512(redBlue, _mm512_slli_epi16(greenAlpha, 8)));
            ++g;
        }
    }
    // As after AVX2: the SSE code that may follow must find the upper halves clean.
    _mm256_zeroupper();
}
#pragma GCC diagnostic pop
#endif
}  // namespace

void drawLayeredLine(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_count, const LayerRow* a_layers,
                     size_t a_layerCount, uint8_t a_alpha)
{
#ifdef SWAPGRID_LAYERS_X86
    if (a_alpha > 0 && a_layerCount <= c_layerRowsAtMost)
    {
        const details::BlendPath path = details::blendPath();
        if (path == details::BlendPath::Avx512)
            return drawLayeredLineAvx512(a_dst, a_base, a_count, a_layers, a_layerCount, a_alpha);
        if (path == details::BlendPath::Avx2)
            return drawLayeredLineAvx2(a_dst, a_base, a_count, a_layers, a_layerCount, a_alpha);
        if (path == details::BlendPath::Sse2)
            return drawLayeredLineSse2(a_dst, a_base, a_count, a_layers, a_layerCount, a_alpha);
    }
#endif
    blendInTurn(a_dst, a_base, a_count, a_layers, a_layerCount, a_alpha, 0);
}

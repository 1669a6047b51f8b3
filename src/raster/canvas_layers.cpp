// Rows of layers: a base row with pictures blended over it in turn, each as the masked
// constant-alpha blit blends it. The base is read once: the first layer is blended as the
// base is copied (portable, SSE2, AVX2 and AVX-512, with the blit's arithmetic), the others
// over the row while it is still in the cache, by the blit's own row loop or, on AVX-512,
// by the first layer's loop in place within the same call.
#include "canvas.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SWAPGRID_LAYERS_X86 1
#include <immintrin.h>
#endif

namespace
{
// a_dst[i] is a_base[i] with a_src[i] blended over it as the masked constant-alpha mode
// blends, for a_count pixels: the rest of a row the vector loops leave, and the plain form.
void blendOntoPortable(uint32_t* a_dst, const uint32_t* a_base, const uint32_t* a_src, uint64_t a_count,
                       uint8_t a_alpha)
{
    for (uint64_t i = 0; i < a_count; ++i)
    {
        uint32_t pixel = a_base[i];
        blendPixels<BlendMode::MaskConstantAlpha>(&pixel, a_src + i, c_blitThreshold, a_alpha);
        a_dst[i] = pixel;
    }
}

#ifdef SWAPGRID_LAYERS_X86
// The vector forms are the blit's: channels in the high byte of 16-bit lanes (byte << 8),
// so that the high half of the 16 x 16 product is (c * w) >> 8, and a source passes the mask
// when its word is at least the threshold << 24, compared unsigned.
static_assert(c_blitThreshold >= 1 && c_blitThreshold <= 255, "the mask is tested on whole words");
const uint32_t c_passAtLeast = uint32_t(c_blitThreshold) << 24;

void blendOntoSse2(uint32_t* a_dst, const uint32_t* a_base, const uint32_t* a_src, uint64_t a_count,
                   uint8_t a_alpha)
{
    const __m128i weight = _mm_set1_epi16(a_alpha);
    const __m128i inverse = _mm_set1_epi16(int16_t(256 - a_alpha));
    const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    // The signed compare of sa against T - 1 tests sa >= T for T in 1-255.
    const __m128i thresholdBelow = _mm_set1_epi32(c_blitThreshold - 1);
    uint64_t x = 0;
    for (; x + 4 <= a_count; x += 4)
    {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_base + x));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_src + x));
        const __m128i pass = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), thresholdBelow);
        const __m128i redBlue = _mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(d, 8), inverse),
                                              _mm_mulhi_epu16(_mm_slli_epi16(s, 8), weight));
        const __m128i green = _mm_add_epi16(_mm_mulhi_epu16(_mm_and_si128(d, greenAlpha), inverse),
                                            _mm_mulhi_epu16(_mm_and_si128(s, greenAlpha), weight));
        const __m128i blended = _mm_or_si128(_mm_or_si128(redBlue, _mm_slli_epi16(green, 8)), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a_dst + x),
                         _mm_or_si128(_mm_and_si128(pass, blended), _mm_andnot_si128(pass, d)));
    }
    blendOntoPortable(a_dst + x, a_base + x, a_src + x, a_count - x, a_alpha);
}

#define SWAPGRID_LAYERS_AVX2 __attribute__((target("avx2")))

SWAPGRID_LAYERS_AVX2 void blendOntoAvx2(uint32_t* a_dst, const uint32_t* a_base, const uint32_t* a_src,
                                        uint64_t a_count, uint8_t a_alpha)
{
    const __m256i weight = _mm256_set1_epi16(a_alpha);
    const __m256i inverse = _mm256_set1_epi16(int16_t(256 - a_alpha));
    const __m256i greenAlpha = _mm256_set1_epi32(int(0xFF00FF00u));
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i passAtLeast = _mm256_set1_epi32(int(c_passAtLeast));
    uint64_t x = 0;
    for (; x + 8 <= a_count; x += 8)
    {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_base + x));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_src + x));
        const __m256i pass = _mm256_cmpeq_epi32(_mm256_max_epu32(s, passAtLeast), s);
        const __m256i redBlue = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(d, 8), inverse),
                                                 _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), weight));
        const __m256i green = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(d, greenAlpha), inverse),
                                               _mm256_mulhi_epu16(_mm256_and_si256(s, greenAlpha), weight));
        const __m256i blended = _mm256_or_si256(_mm256_or_si256(redBlue, _mm256_slli_epi16(green, 8)), opaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_dst + x), _mm256_blendv_epi8(d, blended, pass));
    }
    // The SSE code of the rest must find the upper halves of the registers clean.
    _mm256_zeroupper();
    blendOntoSse2(a_dst + x, a_base + x, a_src + x, a_count - x, a_alpha);
}

#define SWAPGRID_LAYERS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// GCC 12's own AVX-512 headers start some results from a deliberately undefined register,
// which its flow analysis then reports as possibly uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct WeightsAvx512
{
    __m512i weight;
    __m512i inverse;
    __m512i greenAlpha;
    __m512i opaque;
    __m512i passAtLeast;
};

SWAPGRID_LAYERS_AVX512 inline __m512i blend16Avx512(__m512i a_dst, __m512i a_src, const WeightsAvx512& a_w)
{
    const __mmask16 pass = _mm512_cmpge_epu32_mask(a_src, a_w.passAtLeast);
    const __m512i redBlue = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(a_dst, 8), a_w.inverse),
                                             _mm512_mulhi_epu16(_mm512_slli_epi16(a_src, 8), a_w.weight));
    const __m512i green = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_and_si512(a_dst, a_w.greenAlpha), a_w.inverse),
                                           _mm512_mulhi_epu16(_mm512_and_si512(a_src, a_w.greenAlpha), a_w.weight));
    // red | blue, green moved up a byte, opaque alpha over whatever the sum left there.
    const __m512i blended = _mm512_ternarylogic_epi32(redBlue, _mm512_slli_epi16(green, 8), a_w.opaque, 0xFE);
    return _mm512_mask_blend_epi32(pass, a_dst, blended);
}

// Sixteen pixels at a time; a row's last pixels are one masked load and store.
SWAPGRID_LAYERS_AVX512 inline void blendRunAvx512(uint32_t* a_dst, const uint32_t* a_base, const uint32_t* a_src,
                                                  uint64_t a_count, const WeightsAvx512& a_w)
{
    uint64_t x = 0;
    for (; x + 16 <= a_count; x += 16)
        _mm512_storeu_si512(a_dst + x,
                            blend16Avx512(_mm512_loadu_si512(a_base + x), _mm512_loadu_si512(a_src + x), a_w));
    if (x < a_count)
    {
        const __mmask16 lanes = __mmask16((1u << (a_count - x)) - 1);
        const __m512i d = _mm512_maskz_loadu_epi32(lanes, a_base + x);
        const __m512i s = _mm512_maskz_loadu_epi32(lanes, a_src + x);
        _mm512_mask_storeu_epi32(a_dst + x, lanes, blend16Avx512(d, s, a_w));
    }
}

// A whole row of layers in one call: the weights are set once for all its layers, and the
// later layers are blended in place by the same loop, with no call or dispatch of their own
// (a fade's row has up to three layers, some of them short spans).
SWAPGRID_LAYERS_AVX512 void drawLayersAvx512(uint32_t* a_dst, const uint32_t* a_base, const LayerRow* a_layers,
                                             size_t a_layerCount, uint8_t a_alpha)
{
    const WeightsAvx512 w = {_mm512_set1_epi16(a_alpha), _mm512_set1_epi16(int16_t(256 - a_alpha)),
                             _mm512_set1_epi32(int(0xFF00FF00u)), _mm512_set1_epi32(int(0xFF000000u)),
                             _mm512_set1_epi32(int(c_passAtLeast))};
    const uint64_t begin = a_layers[0].m_begin;
    blendRunAvx512(a_dst + begin, a_base + begin, a_layers[0].m_pixels + begin, a_layers[0].m_end - begin, w);
    for (size_t k = 1; k < a_layerCount; ++k)
    {
        const LayerRow& layer = a_layers[k];
        blendRunAvx512(a_dst + layer.m_begin, a_dst + layer.m_begin, layer.m_pixels + layer.m_begin,
                       layer.m_end - layer.m_begin, w);
    }
    // As after AVX2: the SSE code that may follow must find the upper halves clean.
    _mm256_zeroupper();
}

#pragma GCC diagnostic pop
#endif

// The first layer on the paths below AVX-512, whose rows drawLayersAvx512 draws whole.
void blendOnto(uint32_t* a_dst, const uint32_t* a_base, const uint32_t* a_src, uint64_t a_count, uint8_t a_alpha)
{
#ifdef SWAPGRID_LAYERS_X86
    const details::BlendPath path = details::blendPath();
    if (path == details::BlendPath::Avx2)
        return blendOntoAvx2(a_dst, a_base, a_src, a_count, a_alpha);
    if (path == details::BlendPath::Sse2)
        return blendOntoSse2(a_dst, a_base, a_src, a_count, a_alpha);
#endif
    blendOntoPortable(a_dst, a_base, a_src, a_count, a_alpha);
}

// An empty copy may come with no pixels at all, which memcpy must not be given.
void copyPixels(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count)
{
    if (a_count > 0)
        std::memcpy(a_dst, a_src, a_count * sizeof(uint32_t));
}
}  // namespace

void drawLayeredLine(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_count, const LayerRow* a_layers,
                     size_t a_layerCount, uint8_t a_alpha)
{
    if (a_layerCount == 0)
    {
        copyPixels(a_dst, a_base, a_count);
        return;
    }
    const uint64_t begin = a_layers[0].m_begin, end = a_layers[0].m_end;
    copyPixels(a_dst, a_base, begin);
    copyPixels(a_dst + end, a_base + end, a_count - end);
#ifdef SWAPGRID_LAYERS_X86
    if (details::blendPath() == details::BlendPath::Avx512)
        return drawLayersAvx512(a_dst, a_base, a_layers, a_layerCount, a_alpha);
#endif
    blendOnto(a_dst + begin, a_base + begin, a_layers[0].m_pixels + begin, end - begin, a_alpha);
    for (size_t k = 1; k < a_layerCount; ++k)
    {
        const LayerRow& layer = a_layers[k];
        drawLine<BlendMode::MaskConstantAlpha>(a_dst + layer.m_begin, layer.m_pixels + layer.m_begin,
                                               layer.m_end - layer.m_begin, c_blitThreshold, a_alpha);
    }
}

// Speed of the blits that run every frame, per pixel: the blend modes over a full 480 x 650
// picture and over a 32 x 32 sprite, on each blend path this processor has; the backdrop
// gradient; a stretched sprite. Yardsticks on the same pixels: pixman's OVER composite and
// a memcpy of the back buffer. Compare items_per_second between rows of one run.
#include "canvas.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <random>

#ifdef SWAPGRID_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace
{
const uint32_t kWidth = 480, kHeight = 650, kSprite = 32;

Image randomImage(uint32_t a_width, uint32_t a_height, uint32_t a_seed)
{
    std::mt19937 rng(a_seed);
    Image image;
    image.m_width = a_width;
    image.m_height = a_height;
    image.m_pixels.resize(size_t(a_width) * a_height);
    for (uint32_t& pixel : image.m_pixels)
        pixel = rng();
    return image;
}

const Image& backBufferStart()
{
    static const Image s_image = randomImage(kWidth, kHeight, 1);
    return s_image;
}

const Image& source(uint32_t a_size)
{
    static const Image s_full = randomImage(kWidth, kHeight, 2);
    static const Image s_sprite = randomImage(kSprite, kSprite, 3);
    return a_size == kSprite ? s_sprite : s_full;
}

void countPixels(benchmark::State& a_state, int64_t a_pixels)
{
    a_state.SetItemsProcessed(a_state.iterations() * a_pixels);
    a_state.SetBytesProcessed(a_state.iterations() * a_pixels * int64_t(sizeof(uint32_t)));
}

// Argument 0: picture side (0 full screen, 32 sprite); argument 1: blend path.
template <int mode>
void BM_Blend(benchmark::State& a_state)
{
    const uint32_t size = uint32_t(a_state.range(0));
    const auto path = details::BlendPath(a_state.range(1));
    if (!details::setBlendPath(path))
    {
        a_state.SkipWithError("this processor lacks the blend path");
        return;
    }
    const Image& src = source(size);
    Image dst = backBufferStart();
    const int at = size == kSprite ? 101 : 0;
    for (auto _ : a_state)
    {
        drawImageGeneric<mode>(dst, at, at, src, 200, 0, 0, -1, -1);
        benchmark::DoNotOptimize(dst.m_pixels.data());
        benchmark::ClobberMemory();
    }
    details::setBlendPath(details::bestBlendPath());
    countPixels(a_state, int64_t(src.m_width) * src.m_height);
}

void blendArguments(benchmark::internal::Benchmark* a_bench)
{
    a_bench->ArgNames({"sprite", "path"});
    for (int size : {0, int(kSprite)})
        for (int path : {0, 1, 2, 3})
            a_bench->Args({size, path});
}

BENCHMARK_TEMPLATE(BM_Blend, 1)->Apply(blendArguments);
BENCHMARK_TEMPLATE(BM_Blend, 3)->Apply(blendArguments);
BENCHMARK_TEMPLATE(BM_Blend, 4)->Apply(blendArguments);
BENCHMARK_TEMPLATE(BM_Blend, 5)->Apply(blendArguments);

void BM_TestGradient(benchmark::State& a_state)
{
    Image dst = backBufferStart();
    for (auto _ : a_state)
    {
        drawTestGradient(dst);
        benchmark::DoNotOptimize(dst.m_pixels.data());
        benchmark::ClobberMemory();
    }
    countPixels(a_state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_TestGradient);

void BM_UpScaleSprite(benchmark::State& a_state)
{
    const Image& src = source(kSprite);
    Image dst = backBufferStart();
    for (auto _ : a_state)
    {
        drawUpScaleImage<0>(dst, 140, 270, 200, 110, src, 255, 0, 0, int(kSprite), int(kSprite));
        benchmark::DoNotOptimize(dst.m_pixels.data());
        benchmark::ClobberMemory();
    }
    countPixels(a_state, 200 * 110);
}
BENCHMARK(BM_UpScaleSprite);

// The stretches the game makes, and the ratios on either side of them. A case with a second
// size draws the two in turn, so that no draw maps its columns as the one before did.
struct UpScaleCase
{
    const char* what;
    int mode;
    int sw, sh, w, h;
    int w2 = 0, h2 = 0;  // the second size; 0 for none
};
const UpScaleCase kUpScaleCases[] = {
    {"dialog centre 4x66 to 160x66", 0, 4, 66, 160, 66},
    {"dialog edge 20x66 unscaled", 0, 20, 66, 20, 66},
    {"32x32 to 40x40", 0, 32, 32, 40, 40},
    {"32x32 to 20x20", 0, 32, 32, 20, 20},
    {"tile squashed 32x32 to 35x28", 5, 32, 32, 35, 28},
    {"tile grown 32x32 to 41x41", 5, 32, 32, 41, 41},
    {"tiles squashed 32x32 to 35x28 and 34x29 in turn", 5, 32, 32, 35, 28, 34, 29},
};

// Argument 0: the case; argument 1: the blend path the blended cases run on.
void BM_UpScale(benchmark::State& a_state)
{
    const UpScaleCase& c = kUpScaleCases[a_state.range(0)];
    const auto path = details::BlendPath(a_state.range(1));
    if (!details::setBlendPath(path))
    {
        a_state.SkipWithError("this processor lacks the blend path");
        return;
    }
    const Image& src = source(0);
    Image dst = backBufferStart();
    for (auto _ : a_state)
    {
        if (c.mode == 0)
            drawUpScaleImage<0>(dst, 140, 270, c.w, c.h, src, 255, 0, 0, c.sw, c.sh);
        else
            drawUpScaleImage<5>(dst, 140, 270, c.w, c.h, src, 200, 0, 0, c.sw, c.sh);
        if (c.w2 > 0)
            drawUpScaleImage<5>(dst, 190, 270, c.w2, c.h2, src, 200, 0, 0, c.sw, c.sh);
        benchmark::DoNotOptimize(dst.m_pixels.data());
        benchmark::ClobberMemory();
    }
    details::setBlendPath(details::bestBlendPath());
    countPixels(a_state, int64_t(c.w) * c.h + int64_t(c.w2) * c.h2);
    a_state.SetLabel(c.what);
}

void upScaleArguments(benchmark::internal::Benchmark* a_bench)
{
    a_bench->ArgNames({"case", "path"});
    for (int c = 0; c < int(std::size(kUpScaleCases)); ++c)
    {
        if (kUpScaleCases[c].mode == 0)
            a_bench->Args({c, int(details::bestBlendPath())});  // copies take no blend path
        else
            for (int path : {0, 1, 2, 3})
                a_bench->Args({c, path});
    }
}
BENCHMARK(BM_UpScale)->Apply(upScaleArguments);

void BM_MemcpyBackBuffer(benchmark::State& a_state)
{
    const Image& src = source(0);
    Image dst = backBufferStart();
    for (auto _ : a_state)
    {
        std::memcpy(dst.m_pixels.data(), src.m_pixels.data(), src.m_pixels.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(dst.m_pixels.data());
        benchmark::ClobberMemory();
    }
    countPixels(a_state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_MemcpyBackBuffer);

#ifdef SWAPGRID_HAVE_PIXMAN
// pixman reads these words as premultiplied; that changes its results, not its speed.
void BM_PixmanOver(benchmark::State& a_state)
{
    const uint32_t size = uint32_t(a_state.range(0));
    Image src = source(size);
    Image dst = backBufferStart();
    pixman_image_t* srcImage = pixman_image_create_bits(PIXMAN_a8b8g8r8, int(src.m_width), int(src.m_height),
                                                        src.m_pixels.data(), int(src.m_width * 4));
    pixman_image_t* dstImage = pixman_image_create_bits(PIXMAN_a8b8g8r8, int(kWidth), int(kHeight),
                                                        dst.m_pixels.data(), int(kWidth * 4));
    const int at = size == kSprite ? 101 : 0;
    for (auto _ : a_state)
    {
        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, nullptr, dstImage, 0, 0, 0, 0, at, at,
                                 int(src.m_width), int(src.m_height));
        benchmark::DoNotOptimize(dst.m_pixels.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(srcImage);
    pixman_image_unref(dstImage);
    countPixels(a_state, int64_t(src.m_width) * src.m_height);
}
BENCHMARK(BM_PixmanOver)->ArgName("sprite")->Arg(0)->Arg(int(kSprite));
#endif
}  // namespace

BENCHMARK_MAIN();

// The yardstick the drawing and presenting benchmarks report against, measured in the same
// run as them: one memcpy of a 480 x 650 back buffer. Included by one source per program.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void BM_BackBufferMemcpy(benchmark::State& a_state)
{
    std::vector<uint32_t> from(480 * 650, 0xff336699u), to(480 * 650);
    for (auto _ : a_state)
    {
        memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BackBufferMemcpy);

// Samples per second of Mr_Noise and of Mr_Turbulence (frequency 1: ten
// octaves), over a sweep of points so that the table reads vary as they do
// when a texture is painted. Printed as items per second, and on a last line.

#include "imaging/Noise.h"

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kPoints = 4096;

template<typename Sample>
void RunSweep(benchmark::State& state, Sample sample)
{
    float sum = 0;
    int n = 0;
    for (auto _ : state) {
        float x = (n % 64) * 0.37f, y = (n / 64 % 64) * 0.41f;
        sum += sample(MVector3(x, y, 3.3f));
        n = (n + 1) % kPoints;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_Noise(benchmark::State& state)
{
    RunSweep(state, [](MVector3 p) { return Mr_Noise(p, 1, 1); });
}
BENCHMARK(BM_Noise);

void BM_Turbulence(benchmark::State& state)
{
    RunSweep(state, [](MVector3 p) { return Mr_Turbulence(p, 1, 1); });
}
BENCHMARK(BM_Turbulence);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Build the table outside the timed loops.
    Mr_Noise(MVector3(0, 0, 0), 1, 1);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("Mr_Noise: %.1f million samples/s; Mr_Turbulence (10 octaves): %.1f million samples/s\n",
        reporter.Rate("BM_Noise") / 1e6, reporter.Rate("BM_Turbulence") / 1e6);
    benchmark::Shutdown();
    return 0;
}

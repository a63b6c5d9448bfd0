// Rendering studio recipes: the default 256 x 256 recipe and a 1024 x 1024
// one with every stage in play, each against its anchor, a plain loop of
// the same number of Mr_Noise calls (one per octave and pixel, at the
// points the render samples). The share of each stage in the render's time
// is reported as counters (noise, ramp, blur, tint, as fractions of the
// total), and the median time ratio to the anchor is printed at the end.
// The render shares its rows out among up to 8 threads; the anchor runs on
// one, so the ratio is the render's wall time against one thread's worth
// of its noise.

#include "imaging/MImage.h"
#include "imaging/Noise.h"
#include "studio/engine/StudioRender.h"
#include "studio/engine/detail/NoiseSpace.h"

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace studio::detail;

namespace {

StudioRecipe LargeRecipe()
{
    StudioRecipe recipe;
    recipe.width = 1024;
    recipe.height = 1024;
    recipe.scale = 4;
    recipe.octaves = 6;
    recipe.ramp = StudioRamp::HsvRange;
    recipe.blur = StudioBlur::Blur;
    recipe.blurRadius = 2;
    recipe.tint = { 255, 200, 120, 255 };
    recipe.tintAmount = 0.2f;
    return recipe;
}

void RunRender(benchmark::State& state, const StudioRecipe& recipe)
{
    MImage out;
    StudioRenderTimes sum;
    for (auto _ : state) {
        StudioRenderTimes times;
        if (!RenderRecipe(recipe, nullptr, &out, nullptr, &times)) {
            state.SkipWithError("the render failed");
            return;
        }
        benchmark::DoNotOptimize(out.GetBits());
        sum.noise += times.noise;
        sum.ramp += times.ramp;
        sum.blur += times.blur;
        sum.tint += times.tint;
        sum.total += times.total;
    }
    if (sum.total > 0) {
        state.counters["noise"] = sum.noise / sum.total;
        state.counters["ramp"] = sum.ramp / sum.total;
        state.counters["blur"] = sum.blur / sum.total;
        state.counters["tint"] = sum.tint / sum.total;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(recipe.width) * recipe.height);
}

// The anchor: Mr_Noise at every octave's point of every pixel, summed, and
// nothing else.
void RunNoiseLoop(benchmark::State& state, const StudioRecipe& recipe)
{
    std::vector<OctaveAxes> octaves;
    for (int32 k = 0; k < recipe.octaves; k++)
        octaves.push_back(MakeOctaveAxes(recipe.width, recipe.height, recipe.scale, recipe.seed, k));
    for (auto _ : state) {
        float sum = 0;
        for (int32 y = 0; y < recipe.height; y++)
            for (int32 x = 0; x < recipe.width; x++)
                for (const OctaveAxes& axes : octaves)
                    sum += Mr_Noise(OctavePoint(axes, x, y), 1.0f, 1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(recipe.width) * recipe.height);
}

void BM_RenderDefault(benchmark::State& state)
{
    RunRender(state, StudioRecipe());
}
BENCHMARK(BM_RenderDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoiseLoopDefault(benchmark::State& state)
{
    RunNoiseLoop(state, StudioRecipe());
}
BENCHMARK(BM_NoiseLoopDefault)->Unit(benchmark::kMillisecond);

void BM_RenderLarge(benchmark::State& state)
{
    RunRender(state, LargeRecipe());
}
BENCHMARK(BM_RenderLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoiseLoopLarge(benchmark::State& state)
{
    RunNoiseLoop(state, LargeRecipe());
}
BENCHMARK(BM_NoiseLoopLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Build the noise table outside the timed loops.
    Mr_Noise(MVector3(0, 0, 0), 1, 1);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTimeRatio(reporter, "Default 256 x 256 recipe against its Mr_Noise loop", "BM_RenderDefault", "BM_NoiseLoopDefault");
    PrintTimeRatio(reporter, "1024 x 1024 recipe against its Mr_Noise loop", "BM_RenderLarge", "BM_NoiseLoopLarge");
    benchmark::Shutdown();
    return 0;
}

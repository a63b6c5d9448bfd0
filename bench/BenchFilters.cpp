// Mr_FilterImage with the radius-3 blur on a 1920x1080 32-bit image, against
// OpenCV's filter2D on the same pixels (8UC4) with the same 7x7 kernel
// scaled by the divisor, both on one thread. Also the plain loop, for
// reference. Prints the median time ratio of ours to OpenCV's at the end.

#include "imaging/Filters.h"
#include "imaging/detail/FilterPaths.h"

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

// The image points into both vectors. Moving a Frame keeps these pointers good, since the vectors
// hand over their storage, but a copy would still point at the original's pixels.
struct Frame {
    std::vector<unsigned char> pixels;
    std::vector<unsigned char*> rows;
    Mt_image image;

    Frame()
        : pixels(static_cast<size_t>(kWidth) * kHeight * 4)
        , rows(kHeight)
    {
        image.bits = pixels.data();
        image.width = kWidth;
        image.height = kHeight;
        image.pixelBytes = 4;
        image.rowBytes = kWidth * 4;
        for (int32 i = 0; i < kHeight; i++)
            rows[i] = pixels.data() + static_cast<size_t>(i) * kWidth * 4;
        image.rows = rows.data();
    }
};

Frame& Source()
{
    // Built on the first call and shared from then on, so the benchmarks filter the same pixels;
    // the fixed seed repeats them from run to run.
    static Frame sFrame = [] {
        Frame frame;
        std::mt19937 random(1);
        for (auto& byte : frame.pixels)
            byte = static_cast<unsigned char>(random());
        return frame;
    }();
    return sFrame;
}

Mt_filterKernel& Blur3()
{
    static Mt_filterKernel sKernel = [] {
        Mt_filterKernel kernel;
        Mr_PrepareBlur(&kernel, 3);
        return kernel;
    }();
    return sKernel;
}

void BM_FilterImage(benchmark::State& state)
{
    Frame dst;
    for (auto _ : state) {
        Mr_FilterImage(&Source().image, &dst.image, &Blur3(), true, true);
        benchmark::DoNotOptimize(dst.pixels.data());
        benchmark::ClobberMemory();
    }
    // Counts pixels as items, 2,073,600 per iteration, so the printed rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// The function's name becomes the benchmark's name, which main looks up as a string; renaming one
// means changing both.
BENCHMARK(BM_FilterImage)->Unit(benchmark::kMillisecond);

void BM_FilterImagePlain(benchmark::State& state)
{
    Frame dst;
    for (auto _ : state) {
        // Source, kernel and flags are those of BM_FilterImage, so a difference in time comes from
        // the chosen path.
        detail::FilterImageWithPath(detail::FilterPath::Plain, &Source().image, &dst.image, &Blur3(), true, true);
        benchmark::DoNotOptimize(dst.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FilterImagePlain)->Unit(benchmark::kMillisecond);

void BM_OpenCvFilter2D(benchmark::State& state)
{
    cv::setNumThreads(1);
    const Mt_filterKernel& blur = Blur3();
    cv::Mat kernel(7, 7, CV_32F);
    // OpenCV does not divide by a divisor itself, so the weights are scaled beforehand. The cast
    // makes the division floating: a weight of 1 over a divisor of 49 gives about 0.02 rather than
    // 0.
    for (int k = 0; k < 7; k++)
        for (int m = 0; m < 7; m++)
            kernel.at<float>(k, m) = static_cast<float>(blur.weights[k][m]) / blur.divisor;
    // Wraps the shared pixels without copying them. No row step is given, so OpenCV assumes packed
    // rows, which fits the frame's 1920 * 4 = 7680 bytes.
    cv::Mat src(kHeight, kWidth, CV_8UC4, Source().pixels.data());
    cv::Mat dst(kHeight, kWidth, CV_8UC4);
    for (auto _ : state) {
        // A depth of -1 keeps the output at the source's 8 bits per channel. The destination
        // already has the right size and type, so its memory is reused.
        cv::filter2D(src, dst, -1, kernel);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_OpenCvFilter2D)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's median (or its single run) for the ratio line.

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.Time("BM_FilterImage");
    double plain = reporter.Time("BM_FilterImagePlain");
    double anchor = reporter.Time("BM_OpenCvFilter2D");
    // Requiring both times to be positive avoids dividing by zero. For example, 6 ms against 8 ms
    // prints 0.75.
    if (ours > 0 && anchor > 0)
        std::printf("Mr_FilterImage / OpenCV filter2D time ratio: %.2f (goal <= 1.00)\n", ours / anchor);
    if (plain > 0 && anchor > 0)
        std::printf("plain loop / OpenCV filter2D time ratio: %.2f\n", plain / anchor);
    benchmark::Shutdown();
    return 0;
}

// Colour reduction and inverse colour maps against their anchors, at
// 1920 x 1080 on one thread:
// - dithered Mr_Reduce32To8 against a plain per-pixel inverse-map lookup
//   loop (the least a reduction can do) and against libimagequant's
//   dithered remap to a fixed 256-colour palette;
// - building an inverse map against the plain form with a multiplication
//   per distance.
// After the Google Benchmark runs, the candidates are timed again in
// interleaved rounds and the medians and their ratios are printed.

#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "imaging/Reduce.h"
#include "imaging/detail/InverseMap.h"
#include "imaging/detail/Reduce.h"

#include <benchmark/benchmark.h>
#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

// A smooth, photograph-like picture with noise, as the reductions meet it.
struct Photograph {
    MImage source;
    MImage reduced;
    std::vector<uint8> rgba;

    Photograph()
    {
        source.InitRaw(kWidth, kHeight, 4);
        reduced.InitRaw(kWidth, kHeight, 1);
        Mt_image* image = source.GetImage();
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0, 6);
        rgba.resize(size_t(kWidth) * kHeight * 4);
        for (int32 y = 0; y < kHeight; ++y) {
            for (int32 x = 0; x < kWidth; ++x) {
                double u = x / double(kWidth);
                double v = y / double(kHeight);
                double channel[3] = {
                    128 + 100 * std::sin(3 * u + 1.3 * v) + 40 * std::cos(7 * u * v),
                    110 + 90 * std::sin(2.2 * v + 0.5) + 30 * std::cos(5 * u),
                    100 + 80 * std::cos(4 * u - 2 * v) + 20 * std::sin(9 * v),
                };
                uint8* pixel = image->rows[y] + 4 * x;
                uint8* out = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c) {
                    uint8 value = uint8(std::clamp(std::lround(channel[c] + noise(random)), 0L, 255L));
                    pixel[2 - c] = value;
                    out[c] = value;
                }
                pixel[3] = 255;
                out[3] = 255;
            }
        }
    }
};

Photograph& Picture()
{
    static Photograph picture;
    return picture;
}

Mt_palette* SystemPalette()
{
    return MPalette::GetSystemPalette()->GetPalette();
}

// The anchor for the reduction's floor: one inverse-map lookup per pixel.
void PlainLookup(const Mt_image& src, const Mt_image& dst, const unsigned char* map)
{
    for (int32 y = 0; y < src.height; ++y) {
        const uint8* in = src.rows[y];
        uint8* out = dst.rows[y];
        for (int32 x = 0; x < src.width; ++x)
            out[x] = map[(in[4 * x + 2] >> 3) << 10 | (in[4 * x + 1] >> 3) << 5 | (in[4 * x] >> 3)];
    }
}

// The inverse map in its plain form: every palette colour against every
// cell, a multiplication per distance.
void PlainInverseMap(const uint32* colors, unsigned char* map, int32* distances)
{
    for (int32 i = 0; i < 256; ++i) {
        int32 r = int32(colors[i] >> 16 & 0xff);
        int32 g = int32(colors[i] >> 8 & 0xff);
        int32 b = int32(colors[i] & 0xff);
        for (int32 c = 0; c < 32768; ++c) {
            int32 dr = (c >> 10) * 8 + 4 - r;
            int32 dg = (c >> 5 & 31) * 8 + 4 - g;
            int32 db = (c & 31) * 8 + 4 - b;
            int32 distance = dr * dr + dg * dg + db * db;
            if (i == 0 || distance < distances[c]) {
                distances[c] = distance;
                map[c] = uint8(i);
            }
        }
    }
}

// libimagequant with the system palette as its fixed palette.
struct Quantizer {
    liq_attr* attributes = nullptr;
    liq_image* image = nullptr;
    liq_result* result = nullptr;
    std::vector<uint8> output;

    Quantizer()
    {
        Photograph& picture = Picture();
        attributes = liq_attr_create();
        liq_set_max_colors(attributes, 256);
        image = liq_image_create_rgba(attributes, picture.rgba.data(), kWidth, kHeight, 0);
        const uint32* colors = SystemPalette()->colors;
        for (int i = 0; i < 256; ++i) {
            liq_color color = { uint8(colors[i] >> 16), uint8(colors[i] >> 8), uint8(colors[i]), 255 };
            liq_image_add_fixed_color(image, color);
        }
        if (liq_image_quantize(image, attributes, &result) != LIQ_OK)
            result = nullptr;
        if (result != nullptr)
            liq_set_dithering_level(result, 1.0f);
        output.resize(size_t(kWidth) * kHeight);
    }
    ~Quantizer()
    {
        if (result != nullptr)
            liq_result_destroy(result);
        liq_image_destroy(image);
        liq_attr_destroy(attributes);
    }
    void Remap() { liq_write_remapped_image(result, image, output.data(), output.size()); }
};

Quantizer& LibImageQuant()
{
    static Quantizer quantizer;
    return quantizer;
}

void ReduceDithered()
{
    Photograph& picture = Picture();
    Mr_Reduce32To8(true, picture.source.GetImage(), picture.reduced.GetImage(), SystemPalette());
}

void ReducePlain()
{
    Photograph& picture = Picture();
    Mr_Reduce32To8(false, picture.source.GetImage(), picture.reduced.GetImage(), SystemPalette());
}

void ReduceDitheredSse2()
{
    Photograph& picture = Picture();
    Mi_Reduce32To8(true, picture.source.GetImage(), picture.reduced.GetImage(), SystemPalette(), Kernel::Sse2);
}

void ReduceDitheredPortable()
{
    Photograph& picture = Picture();
    Mi_Reduce32To8(true, picture.source.GetImage(), picture.reduced.GetImage(), SystemPalette(), Kernel::Portable);
}

void LookupPlain()
{
    Photograph& picture = Picture();
    PlainLookup(*picture.source.GetImage(), *picture.reduced.GetImage(), SystemPalette()->inverseMap);
}

unsigned char sMap[32768];
int32 sDistances[32768];

void BuildMap()
{
    Mi_BuildInverseMap(SystemPalette()->colors, sMap);
}

void BuildMapPlain()
{
    PlainInverseMap(SystemPalette()->colors, sMap, sDistances);
}

void Register(const char* name, void (*work)())
{
    benchmark::RegisterBenchmark(name, [work](benchmark::State& state) {
        for (auto _ : state) {
            work();
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    })->Unit(benchmark::kMillisecond);
}

double Seconds(void (*work)(), int times)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The comparisons are single-threaded on both sides.
    omp_set_num_threads(1);
    Picture();
    SystemPalette();
    bool haveQuantizer = LibImageQuant().result != nullptr;

    Register("Reduce32To8/dither", ReduceDithered);
    Register("Reduce32To8/dither_sse2", ReduceDitheredSse2);
    Register("Reduce32To8/dither_plain_code", ReduceDitheredPortable);
    Register("Reduce32To8/no_dither", ReducePlain);
    Register("PlainLookupLoop", LookupPlain);
    if (haveQuantizer)
        Register("libimagequant/remap_dither", [] { LibImageQuant().Remap(); });
    Register("InverseMap/ours", BuildMap);
    Register("InverseMap/plain_multiply", BuildMapPlain);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Interleaved rounds: each candidate once per round, medians compared.
    constexpr int kRounds = 15;
    std::vector<double> reduce, reduceSse2, reducePortable, reducePlain, lookup, quantize, map, mapPlain;
    for (int round = 0; round < kRounds; ++round) {
        reduce.push_back(Seconds(ReduceDithered, 3));
        reduceSse2.push_back(Seconds(ReduceDitheredSse2, 3));
        reducePortable.push_back(Seconds(ReduceDitheredPortable, 1));
        reducePlain.push_back(Seconds(ReducePlain, 3));
        lookup.push_back(Seconds(LookupPlain, 3));
        if (haveQuantizer)
            quantize.push_back(Seconds([] { LibImageQuant().Remap(); }, 1));
        map.push_back(Seconds(BuildMap, 5));
        mapPlain.push_back(Seconds(BuildMapPlain, 2));
    }
    double reduceTime = Median(reduce);
    double lookupTime = Median(lookup);
    std::printf("\nMedians of %d interleaved rounds, %dx%d, one thread:\n", kRounds, kWidth, kHeight);
    std::printf("  Mr_Reduce32To8 dithered       %8.3f ms\n", reduceTime * 1e3);
    std::printf("  plain inverse-map lookup loop %8.3f ms\n", lookupTime * 1e3);
    std::printf("  ratio reduce / lookup          %7.2f x (at most 5 wanted)\n", reduceTime / lookupTime);
    std::printf("  SSE2 kernel / lookup           %7.2f x\n", Median(reduceSse2) / lookupTime);
    std::printf("  plain code / lookup            %7.2f x\n", Median(reducePortable) / lookupTime);
    std::printf("  without dither / lookup        %7.2f x\n", Median(reducePlain) / lookupTime);
    if (haveQuantizer) {
        double quantizeTime = Median(quantize);
        std::printf("  libimagequant dithered remap  %8.3f ms\n", quantizeTime * 1e3);
        std::printf("  throughput ours / libimagequant %6.2f x (at least 20 wanted)\n", quantizeTime / reduceTime);
    } else {
        std::printf("  libimagequant could not quantize: no comparison\n");
    }
    double mapTime = Median(map);
    double mapPlainTime = Median(mapPlain);
    std::printf("  inverse map, ours             %8.3f ms\n", mapTime * 1e3);
    std::printf("  inverse map, plain multiply   %8.3f ms\n", mapPlainTime * 1e3);
    std::printf("  speed-up ours / plain          %7.2f x (at least 4 wanted)\n", mapPlainTime / mapTime);
    return 0;
}

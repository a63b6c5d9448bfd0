// Kernel preparation and the convolution loops.
//
// Sums are 32-bit and wrap the way two's complement hardware wraps; they are
// carried in uint32 so that a caller's extreme kernel wraps instead of
// invoking undefined behaviour. The vector paths keep every sum in 32-bit
// lanes with the same wrap, and divide through double precision, whose
// quotient of two 32-bit integers truncates to the exact integer quotient,
// so they give exactly the plain loop's pixels.

#include "imaging/Filters.h"

#include "imaging/detail/FilterPaths.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <memory>
#include <new>

namespace {

// Weights are rounded to the nearest integer, halves away from zero.
int32 RoundWeight(double w)
{
    if (w > 0)
        return static_cast<int32>(w + 0.5);
    return -static_cast<int32>(0.5 - w);
}

// The profile shared by both kernels: n + 1 at t = 0 falling along the
// smooth step 3t^2 - 2t^3 to 1 at t = 1.
double Profile(double t, int32 n)
{
    double s = t * t * (3.0 - 2.0 * t);
    return (n + 1) + s * (1.0 - (n + 1));
}

// Shared prologue: records the radius and a divisor that the filter accepts,
// and tells whether weights may be written. An out-of-range radius keeps its
// value so that Mr_FilterImage refuses the kernel.
bool StartKernel(Mt_filterKernel* kernel, int32 radius)
{
    if (!kernel)
        return false;
    kernel->radius = radius;
    kernel->divisor = 1;
    return radius >= 0 && radius <= kMaxFilterRadius;
}

void FinishKernel(Mt_filterKernel* kernel)
{
    int32 size = 2 * kernel->radius + 1;
    int64 sum = 0;
    for (int32 k = 0; k < size; k++)
        for (int32 m = 0; m < size; m++)
            sum += kernel->weights[k][m];
    kernel->divisor = sum > 0 ? static_cast<int32>(sum) : 1;
}

} // namespace

void Mr_PrepareBlur(Mt_filterKernel* kernel, int32 radius)
{
    if (!StartKernel(kernel, radius))
        return;
    int32 r = radius;
    for (int32 k = 0; k <= 2 * r; k++) {
        for (int32 m = 0; m <= 2 * r; m++) {
            double dy = k - r;
            double dx = m - r;
            float d = static_cast<float>(std::sqrt(dy * dy + dx * dx));
            // Radius 0 has the single tap at distance 0: 0/0 is taken as the
            // centre, whose profile value n + 1 = 1 makes the identity.
            double t = r > 0 ? static_cast<double>(d) / r : 0.0;
            if (t > 1.0)
                t = 1.0;
            kernel->weights[k][m] = RoundWeight(Profile(t, r));
        }
    }
    FinishKernel(kernel);
}

void Mr_PrepareMotionBlur(Mt_filterKernel* kernel, int32 length, int32 angle)
{
    if (!StartKernel(kernel, length))
        return;
    int32 degrees = angle % 360;
    if (degrees < 0)
        degrees += 360;
    if (degrees > 179)
        degrees -= 180;
    float alpha = (3.1415927f * static_cast<float>(degrees)) / 180.0f;

    int32 L = length;
    for (int32 k = 0; k <= 2 * L; k++) {
        for (int32 m = 0; m <= 2 * L; m++) {
            int32 dy = k - L;
            int32 dx = m - L;
            float d = static_cast<float>(std::sqrt(static_cast<double>(dy * dy + dx * dx)));
            double f = 1.0;
            if (dx != 0 || dy != 0) {
                // The angle is rounded to float once; everything after it
                // stays in double. Rounding the wrap, fold and stretch to
                // float as well breaks the half-turn symmetry of some
                // kernels (length 2 at 90 degrees among them).
                float theta = static_cast<float>(std::atan2(-static_cast<double>(dy), static_cast<double>(dx)));
                double th = theta;
                while (th < 0)
                    th += 6.2831855f;
                while (th > 6.2831855f)
                    th -= 6.2831855f;
                if (th >= 3.1415927f)
                    th -= 3.1415927f;
                double g = std::fabs(th - alpha);
                // 1.5707973 lies just above pi/2, so a tap at exactly right
                // angles is not folded and keeps the full stretch.
                if (g > 1.5707973f)
                    g -= 1.5707964f;
                double q = g / 1.5707964f;
                if (q < 0)
                    q = 0;
                if (q > 1)
                    q = 1;
                f = q * (L - 1) + 1;
            }
            // Length 0 has only the centre, 0/0: it counts as t = 0.
            double t = L > 0 ? d * f / L : 0.0;
            if (t > 1.0) {
                kernel->weights[k][m] = 0;
                continue;
            }
            if (t < 0)
                t = 0;
            kernel->weights[k][m] = RoundWeight(Profile(t, L));
        }
    }
    FinishKernel(kernel);
}

namespace {

// What one call filters: the source rows, the destination, the kernel, and
// the source bits that are copied through unfiltered.
struct FilterJob {
    const unsigned char* srcBits;
    ptrdiff_t srcRowBytes;
    int32 width;
    int32 height;
    unsigned char* dstBits;
    ptrdiff_t dstRowBytes;
    const Mt_filterKernel* kernel;
    uint32 keepMask;
};

inline const unsigned char* SourcePixel(const FilterJob& job, int32 row, int32 column)
{
    return job.srcBits + row * job.srcRowBytes + static_cast<ptrdiff_t>(column) * 4;
}

inline uint32 LoadPixel(const unsigned char* p)
{
    uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint32 ClampChannel(int64 v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<uint32>(v));
}

inline void StorePixel(const FilterJob& job, int32 i, int32 j, const uint32 sums[4], int64 divisor)
{
    uint32 value = 0;
    for (int c = 0; c < 4; c++)
        value |= ClampChannel(static_cast<int32>(sums[c]) / divisor) << (8 * c);
    uint32 source = LoadPixel(SourcePixel(job, i, j));
    value = (value & ~job.keepMask) | (source & job.keepMask);
    std::memcpy(job.dstBits + i * job.dstRowBytes + static_cast<ptrdiff_t>(j) * 4, &value, 4);
}

// A pixel near an edge: taps outside the source are skipped and their
// weights leave the divisor.
void FilterPixelClipped(const FilterJob& job, int32 i, int32 j)
{
    const Mt_filterKernel& kernel = *job.kernel;
    int32 r = kernel.radius;
    uint32 sums[4] = { 0, 0, 0, 0 };
    // Wide enough that no kernel's weights can overflow it.
    int64 divisor = kernel.divisor;
    for (int32 k = 0; k <= 2 * r; k++) {
        int32 row = i - r + k;
        const int32* weights = kernel.weights[k];
        if (row < 0 || row >= job.height) {
            for (int32 m = 0; m <= 2 * r; m++)
                divisor -= weights[m];
            continue;
        }
        for (int32 m = 0; m <= 2 * r; m++) {
            int32 column = j - r + m;
            if (column < 0 || column >= job.width) {
                divisor -= weights[m];
                continue;
            }
            const unsigned char* p = SourcePixel(job, row, column);
            uint32 w = static_cast<uint32>(weights[m]);
            for (int c = 0; c < 4; c++)
                sums[c] += w * p[c];
        }
    }
    if (divisor < 1)
        divisor = 1;
    StorePixel(job, i, j, sums, divisor);
}

// A pixel whose whole window lies inside the source.
void FilterPixelInterior(const FilterJob& job, int32 i, int32 j)
{
    const Mt_filterKernel& kernel = *job.kernel;
    int32 r = kernel.radius;
    uint32 sums[4] = { 0, 0, 0, 0 };
    for (int32 k = 0; k <= 2 * r; k++) {
        const unsigned char* p = SourcePixel(job, i - r + k, j - r);
        const int32* weights = kernel.weights[k];
        for (int32 m = 0; m <= 2 * r; m++, p += 4) {
            uint32 w = static_cast<uint32>(weights[m]);
            sums[0] += w * p[0];
            sums[1] += w * p[1];
            sums[2] += w * p[2];
            sums[3] += w * p[3];
        }
    }
    StorePixel(job, i, j, sums, kernel.divisor);
}

// The vector paths multiply two neighbouring taps of a kernel row at once
// with pmaddwd: each 32-bit lane pairs a 16-bit channel value of pixel x with
// the same channel of pixel x + 1, and a lane of the weight vector holds the
// two taps' weights. The products of a byte and a 16-bit weight, and their
// pair sums, fit in 32 bits, so the lanes wrap exactly as the plain sums do.
// Kernels with a weight outside 16 bits take the plain loop.
struct PairedKernel {
    int32 radius;
    // pairs[k][p]: weights[k][2p] in the low half, weights[k][2p + 1] in the
    // high half; for p == radius the high half is 0 (2r + 1 taps are odd).
    int32 pairs[64][32];
};

bool MakePairedKernel(const Mt_filterKernel& kernel, PairedKernel* out)
{
    int32 r = kernel.radius;
    out->radius = r;
    for (int32 k = 0; k <= 2 * r; k++) {
        for (int32 m = 0; m <= 2 * r; m++) {
            if (kernel.weights[k][m] < -32768 || kernel.weights[k][m] > 32767)
                return false;
        }
        for (int32 p = 0; p <= r; p++) {
            uint32 low = static_cast<uint32>(kernel.weights[k][2 * p]) & 0xFFFF;
            uint32 high = p < r ? static_cast<uint32>(kernel.weights[k][2 * p + 1]) << 16 : 0;
            out->pairs[k][p] = static_cast<int32>(low | high);
        }
    }
    return true;
}

__attribute__((target("sse2"))) inline __m128i DivideLanesSse2(__m128i sums, __m128d divisor)
{
    __m128d low = _mm_div_pd(_mm_cvtepi32_pd(sums), divisor);
    __m128d high = _mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(sums, 0x4E)), divisor);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

// Interior pixels of row i from column j while four fit; returns the next
// column. The caller guarantees rows i - r to i + r lie inside the source.
__attribute__((target("sse2"))) int32 FilterRowSse2(const FilterJob& job, const PairedKernel& paired, int32 i, int32 j)
{
    int32 r = paired.radius;
    const __m128i zero = _mm_setzero_si128();
    const __m128d divisor = _mm_set1_pd(job.kernel->divisor);
    const __m128i keep = _mm_set1_epi32(static_cast<int32>(job.keepMask));
    for (; j + r + 4 <= job.width; j += 4) {
        __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (int32 k = 0; k <= 2 * r; k++) {
            const unsigned char* s = SourcePixel(job, i - r + k, j - r);
            const int32* pairs = paired.pairs[k];
            for (int32 p = 0; p <= r; p++, s += 8) {
                if (pairs[p] == 0)
                    continue;
                __m128i w = _mm_set1_epi32(pairs[p]);
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                // The last tap of a row has no partner; its weight's high
                // half is 0, so any partner will do and none is read past
                // the window.
                __m128i b = p < r ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4)) : a;
                __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
                __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
                acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, bLow), w));
                acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, bLow), w));
                acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, bHigh), w));
                acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, bHigh), w));
            }
        }
        __m128i q01 = _mm_packs_epi32(DivideLanesSse2(acc0, divisor), DivideLanesSse2(acc1, divisor));
        __m128i q23 = _mm_packs_epi32(DivideLanesSse2(acc2, divisor), DivideLanesSse2(acc3, divisor));
        __m128i value = _mm_packus_epi16(q01, q23);
        __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(SourcePixel(job, i, j)));
        value = _mm_or_si128(_mm_andnot_si128(keep, value), _mm_and_si128(keep, source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(job.dstBits + i * job.dstRowBytes + static_cast<ptrdiff_t>(j) * 4), value);
    }
    return j;
}

__attribute__((target("avx2"))) inline __m256i DivideLanesAvx2(__m256i sums, __m256d divisor)
{
    __m256d low = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(sums)), divisor);
    __m256d high = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(sums, 1)), divisor);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low));
}

// As FilterRowSse2 with eight pixels at a time. The byte unpacks work within
// each 128-bit half, so accumulator n holds pixels n and n + 4, and the packs
// at the end put the eight pixels back in order.
__attribute__((target("avx2"))) int32 FilterRowAvx2(const FilterJob& job, const PairedKernel& paired, int32 i, int32 j)
{
    int32 r = paired.radius;
    const __m256i zero = _mm256_setzero_si256();
    const __m256d divisor = _mm256_set1_pd(job.kernel->divisor);
    const __m256i keep = _mm256_set1_epi32(static_cast<int32>(job.keepMask));
    for (; j + r + 8 <= job.width; j += 8) {
        __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (int32 k = 0; k <= 2 * r; k++) {
            const unsigned char* s = SourcePixel(job, i - r + k, j - r);
            const int32* pairs = paired.pairs[k];
            for (int32 p = 0; p <= r; p++, s += 8) {
                if (pairs[p] == 0)
                    continue;
                __m256i w = _mm256_set1_epi32(pairs[p]);
                __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
                __m256i b = p < r ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4)) : a;
                __m256i aLow = _mm256_unpacklo_epi8(a, zero), aHigh = _mm256_unpackhi_epi8(a, zero);
                __m256i bLow = _mm256_unpacklo_epi8(b, zero), bHigh = _mm256_unpackhi_epi8(b, zero);
                acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(aLow, bLow), w));
                acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(aLow, bLow), w));
                acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(aHigh, bHigh), w));
                acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(aHigh, bHigh), w));
            }
        }
        __m256i q01 = _mm256_packs_epi32(DivideLanesAvx2(acc0, divisor), DivideLanesAvx2(acc1, divisor));
        __m256i q23 = _mm256_packs_epi32(DivideLanesAvx2(acc2, divisor), DivideLanesAvx2(acc3, divisor));
        __m256i value = _mm256_packus_epi16(q01, q23);
        __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(SourcePixel(job, i, j)));
        value = _mm256_or_si256(_mm256_andnot_si256(keep, value), _mm256_and_si256(keep, source));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(job.dstBits + i * job.dstRowBytes + static_cast<ptrdiff_t>(j) * 4), value);
    }
    return j;
}

void FilterRows(detail::FilterPath path, const FilterJob& job)
{
    int32 r = job.kernel->radius;
    PairedKernel* paired = nullptr;
    std::unique_ptr<PairedKernel> pairedStorage;
    if (path != detail::FilterPath::Plain) {
        pairedStorage.reset(new (std::nothrow) PairedKernel);
        if (pairedStorage && MakePairedKernel(*job.kernel, pairedStorage.get()))
            paired = pairedStorage.get();
    }
    for (int32 i = 0; i < job.height; i++) {
        if (i < r || i + r >= job.height || 2 * r + 1 > job.width) {
            for (int32 j = 0; j < job.width; j++)
                FilterPixelClipped(job, i, j);
            continue;
        }
        for (int32 j = 0; j < r; j++)
            FilterPixelClipped(job, i, j);
        int32 j = r;
        if (paired && path == detail::FilterPath::Avx2)
            j = FilterRowAvx2(job, *paired, i, j);
        if (paired)
            j = FilterRowSse2(job, *paired, i, j);
        for (; j + r < job.width; j++)
            FilterPixelInterior(job, i, j);
        for (; j < job.width; j++)
            FilterPixelClipped(job, i, j);
    }
}

bool CpuHasAvx2()
{
    static const bool sHasAvx2 = __builtin_cpu_supports("avx2");
    return sHasAvx2;
}

} // namespace

namespace detail {

bool FilterPathAvailable(FilterPath path)
{
    switch (path) {
    case FilterPath::Plain:
    case FilterPath::Sse2:
        // x86-64 always has SSE2.
        return true;
    case FilterPath::Avx2:
        return CpuHasAvx2();
    }
    return false;
}

FilterPath BestFilterPath()
{
    return CpuHasAvx2() ? FilterPath::Avx2 : FilterPath::Sse2;
}

void FilterImageWithPath(FilterPath path, const Mt_image* src, Mt_image* dst, const Mt_filterKernel* kernel, bool filterColor, bool filterAlpha)
{
    if (!src || !dst || !kernel || !src->bits || !dst->bits)
        return;
    if (dst->width < src->width || dst->height < src->height)
        return;
    if (src->pixelBytes != 4 || dst->pixelBytes != 4)
        return;
    if (kernel->radius < 0 || kernel->radius > kMaxFilterRadius || kernel->divisor <= 0)
        return;
    if (!filterColor && !filterAlpha)
        return;
    if (src->width <= 0 || src->height <= 0)
        return;
    if (!FilterPathAvailable(path))
        path = FilterPath::Plain;

    FilterJob job;
    job.srcBits = src->bits;
    job.srcRowBytes = src->rowBytes;
    job.width = src->width;
    job.height = src->height;
    job.dstBits = dst->bits;
    job.dstRowBytes = dst->rowBytes;
    job.kernel = kernel;
    job.keepMask = filterColor && filterAlpha ? 0 : (filterColor ? 0xFF000000u : 0x00FFFFFFu);

    // Filtering an image into itself would read back pixels already
    // written; filter from a copy of the source instead.
    const unsigned char* srcEnd = src->bits + (src->height - 1) * job.srcRowBytes + static_cast<ptrdiff_t>(src->width) * 4;
    const unsigned char* dstEnd = dst->bits + (src->height - 1) * job.dstRowBytes + static_cast<ptrdiff_t>(src->width) * 4;
    std::unique_ptr<unsigned char[]> copy;
    if (src->bits < dstEnd && dst->bits < srcEnd) {
        ptrdiff_t copyRowBytes = static_cast<ptrdiff_t>(src->width) * 4;
        copy.reset(new (std::nothrow) unsigned char[copyRowBytes * src->height]);
        if (!copy)
            return;
        for (int32 i = 0; i < src->height; i++)
            std::memcpy(copy.get() + i * copyRowBytes, src->bits + i * job.srcRowBytes, copyRowBytes);
        job.srcBits = copy.get();
        job.srcRowBytes = copyRowBytes;
    }
    FilterRows(path, job);
}

} // namespace detail

void Mr_FilterImage(Mt_image* src, Mt_image* dst, Mt_filterKernel* kernel, bool filterColor, bool filterAlpha)
{
    detail::FilterImageWithPath(detail::BestFilterPath(), src, dst, kernel, filterColor, filterAlpha);
}

// The reductions' vector kernels. Each gives exactly what the plain kernels
// in ReducePortable.cpp give; tests compare whole images on random input.
//
// SSE2 is always there on x86-64 and carries the conversions without error
// diffusion. Error diffusion is serial along a row, so its kernel works on
// many rows at once instead (see ReduceTo8DitherFast).

#include "imaging/detail/Reduce.h"
#include "imaging/detail/ReduceKernels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZEVRIN_X86_64 1
#endif

namespace {

// The dither offsets of one pixel as a word that adds to a pixel: red in
// bits 16-23, green 8-15, blue 0-7. Pixel n of a call takes entries 3n,
// 3n + 1 and 3n + 2 of the table (modulo its size), so the words repeat
// every kDitherTableSize pixels. A few extra words at the end let a vector
// load start at any position without wrapping.
constexpr int32_t kWordSpare = 8;

void FillDitherWords(const unsigned char* table, uint32_t* words)
{
    for (int32_t j = 0; j < kDitherTableSize + kWordSpare; ++j) {
        int32_t first = 3 * (j % kDitherTableSize);
        words[j] = uint32_t(table[first % kDitherTableSize]) << 16
            | uint32_t(table[(first + 1) % kDitherTableSize]) << 8 | table[(first + 2) % kDitherTableSize];
    }
}

inline uint32_t LoadWord(const uint8_t* p)
{
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline uint32_t AddBytesSaturated(uint32_t pixel, uint32_t offsets)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = (pixel >> shift & 0xff) + (offsets >> shift & 0xff);
        result |= (sum > 255 ? 255 : sum) << shift;
    }
    return result;
}

#ifdef ZEVRIN_X86_64

// The 15-bit codes of four pixel words.
inline __m128i ColorCodes(__m128i pixels)
{
    __m128i red = _mm_and_si128(_mm_srli_epi32(pixels, 9), _mm_set1_epi32(0x7c00));
    __m128i green = _mm_and_si128(_mm_srli_epi32(pixels, 6), _mm_set1_epi32(0x3e0));
    __m128i blue = _mm_and_si128(_mm_srli_epi32(pixels, 3), _mm_set1_epi32(0x1f));
    return _mm_or_si128(_mm_or_si128(red, green), blue);
}

#endif

} // namespace

void ReduceTo16Fast(const Mt_image& src, const Mt_image& dst, const unsigned char* ditherTable)
{
    uint32_t words[kDitherTableSize + kWordSpare];
    if (ditherTable != nullptr)
        FillDitherWords(ditherTable, words);
    int32_t width = src.width;
    int32_t start = 0;
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* in = SourceRow(src, y);
        uint8_t* out = DestinationRow(dst, y);
        int32_t position = start;
        int32_t x = 0;
#ifdef ZEVRIN_X86_64
        for (; x + 8 <= width; x += 8) {
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
            __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x + 16));
            if (ditherTable != nullptr) {
                // Saturating byte adds limit each component to 255.
                low = _mm_adds_epu8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + position)));
                high = _mm_adds_epu8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + position + 4)));
                position += 8;
                if (position >= kDitherTableSize)
                    position -= kDitherTableSize;
            }
            __m128i codes = _mm_packs_epi32(ColorCodes(low), ColorCodes(high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), codes);
        }
#endif
        for (; x < width; ++x) {
            uint32_t pixel = LoadWord(in + 4 * x);
            if (ditherTable != nullptr) {
                pixel = AddBytesSaturated(pixel, words[position]);
                position = position == kDitherTableSize - 1 ? 0 : position + 1;
            }
            uint32_t code = ColorCode(pixel);
            out[2 * x] = uint8_t(code);
            out[2 * x + 1] = uint8_t(code >> 8);
        }
        start = int32_t((int64_t(start) + width) % kDitherTableSize);
    }
}

void ReduceTo8Fast(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap)
{
    int32_t width = src.width;
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* in = SourceRow(src, y);
        uint8_t* out = DestinationRow(dst, y);
        int32_t x = 0;
#ifdef ZEVRIN_X86_64
        for (; x + 8 <= width; x += 8) {
            alignas(16) uint16_t codes[8];
            __m128i low = ColorCodes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x)));
            __m128i high = ColorCodes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x + 16)));
            _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm_packs_epi32(low, high));
            for (int k = 0; k < 8; ++k)
                out[x + k] = inverseMap[codes[k]];
        }
#endif
        for (; x < width; ++x)
            out[x] = inverseMap[ColorCode(LoadWord(in + 4 * x))];
    }
}

#ifdef ZEVRIN_X86_64

namespace {

// Error diffusion on a band of rows at once: sixteen with AVX2, eight with
// SSE2.
//
// Pixel x of row y takes errors from pixels x - 1, x and x + 1 of row y - 1
// and from pixel x - 1 of its own row. So when row k of a band of sixteen
// rows is at column t - 2k at step t, everything a pixel needs was done in
// earlier steps, and one step does one pixel of each row: one 16-bit lane
// per row, lane k for row k. The values fit 16 bits: a limited value is
// 0-255, an error -255-255, and a pixel's unlimited value stays within
// 255 + 4 * 112.
//
// The errors that lane k sends down reach lane k + 1 one, two and three
// steps later (3/16 of the error at the next step, 5/16 after two steps and
// 1/16 after three); they are kept as sums due one, two and three steps
// ahead and moved up a lane when due. Lane 0 takes what the band above
// sent from its last row, and the last lane's sums go down to the next
// band. Pixels outside the interior (first and last column, and steps
// before a row starts or after it ends) have error 0, so nothing flows
// from them; their values are never used.
//
// One table lookup per pixel gives both the index and its colour: for
// every 15-bit code, index << 24 | red << 16 | green << 8 | blue.
constexpr int32_t kMaxLanes = 16;

struct Band {
    // Sums due from the band above, per column (lane 0), and those for the
    // band below, per channel; each width + 2 * lanes + 1 long.
    int16_t* above[3];
    int16_t* below[3];
    // The index of lane k at step t is out[t * lanes + k].
    uint16_t* out;
};

// SSE2 has no unsigned 32-bit pack; the values here are 0-255, so the
// signed one does.
inline __m128i Channel16(__m128i low, __m128i high, int shift)
{
    __m128i mask = _mm_set1_epi32(0xff);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), mask),
        _mm_and_si128(_mm_srli_epi32(high, shift), mask));
}

inline __m128i LaneUp(__m128i value, int16_t first)
{
    return _mm_or_si128(_mm_slli_si128(value, 2), _mm_cvtsi32_si128(uint16_t(first)));
}

// One band of up to eight rows with SSE2. SSE2 has no gathers: each lane's
// pixel and table entry are loaded on their own.
void DiffuseBandSse2(const Mt_image& src, int32_t y0, int32_t rows, const uint32_t* entries, Band& band)
{
    constexpr int32_t kLanes = 8;
    const int32_t width = src.width;
    const uint8_t* rowStart[kLanes];
    for (int32_t k = 0; k < kLanes; ++k)
        rowStart[k] = SourceRow(src, y0 + (k < rows ? k : rows - 1));
    __m128i columns = _mm_setr_epi16(0, -2, -4, -6, -8, -10, -12, -14);
    const __m128i rowsValid
        = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(rows)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lastInterior = _mm_set1_epi16(int16_t(width - 1));
    const __m128i limit = _mm_set1_epi16(255);
    const __m128i top5 = _mm_set1_epi16(0xf8);

    __m128i right[3] = { zero, zero, zero };
    __m128i due1[3] = { zero, zero, zero };
    __m128i due2[3] = { zero, zero, zero };
    __m128i due3[3] = { zero, zero, zero };

    const int32_t steps = width + 2 * kLanes;
    for (int32_t t = 0; t < steps; ++t) {
        uint32_t pixel[kLanes];
        for (int32_t k = 0; k < kLanes; ++k) {
            int32_t x = t - 2 * k;
            x = x < 0 ? 0 : (x > width - 1 ? width - 1 : x);
            pixel[k] = LoadWord(rowStart[k] + 4 * x);
        }
        __m128i lowPixels = _mm_setr_epi32(int(pixel[0]), int(pixel[1]), int(pixel[2]), int(pixel[3]));
        __m128i highPixels = _mm_setr_epi32(int(pixel[4]), int(pixel[5]), int(pixel[6]), int(pixel[7]));
        __m128i active = _mm_and_si128(
            rowsValid, _mm_and_si128(_mm_cmpgt_epi16(columns, zero), _mm_cmpgt_epi16(lastInterior, columns)));

        __m128i value[3];
        for (int c = 0; c < 3; ++c) {
            int16_t fromAbove = band.above[c][t];
            band.below[c][t] = int16_t(_mm_extract_epi16(due1[c], 7));
            __m128i source = Channel16(lowPixels, highPixels, 16 - 8 * c);
            __m128i sum = _mm_add_epi16(_mm_add_epi16(source, right[c]), LaneUp(due1[c], fromAbove));
            value[c] = _mm_min_epi16(_mm_max_epi16(sum, zero), limit);
        }
        __m128i codes = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(value[0], top5), 7),
                                         _mm_slli_epi16(_mm_and_si128(value[1], top5), 2)),
            _mm_srli_epi16(value[2], 3));
        uint32_t entry[kLanes];
        entry[0] = entries[_mm_extract_epi16(codes, 0)];
        entry[1] = entries[_mm_extract_epi16(codes, 1)];
        entry[2] = entries[_mm_extract_epi16(codes, 2)];
        entry[3] = entries[_mm_extract_epi16(codes, 3)];
        entry[4] = entries[_mm_extract_epi16(codes, 4)];
        entry[5] = entries[_mm_extract_epi16(codes, 5)];
        entry[6] = entries[_mm_extract_epi16(codes, 6)];
        entry[7] = entries[_mm_extract_epi16(codes, 7)];
        __m128i lowEntries = _mm_setr_epi32(int(entry[0]), int(entry[1]), int(entry[2]), int(entry[3]));
        __m128i highEntries = _mm_setr_epi32(int(entry[4]), int(entry[5]), int(entry[6]), int(entry[7]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(band.out + size_t(t) * kLanes),
            _mm_packs_epi32(_mm_srli_epi32(lowEntries, 24), _mm_srli_epi32(highEntries, 24)));

        for (int c = 0; c < 3; ++c) {
            __m128i color = Channel16(lowEntries, highEntries, 16 - 8 * c);
            __m128i error = _mm_and_si128(_mm_sub_epi16(value[c], color), active);
            right[c] = _mm_srai_epi16(_mm_mullo_epi16(error, _mm_set1_epi16(7)), 4);
            due1[c] = _mm_add_epi16(due2[c], _mm_srai_epi16(_mm_mullo_epi16(error, _mm_set1_epi16(3)), 4));
            due2[c] = _mm_add_epi16(due3[c], _mm_srai_epi16(_mm_mullo_epi16(error, _mm_set1_epi16(5)), 4));
            due3[c] = _mm_srai_epi16(error, 4);
        }
        columns = _mm_add_epi16(columns, _mm_set1_epi16(1));
    }
}

__attribute__((target("avx2"))) inline __m256i Channel16(__m256i low, __m256i high, int shift)
{
    __m256i mask = _mm256_set1_epi32(0xff);
    return _mm256_packus_epi32(_mm256_and_si256(_mm256_srli_epi32(low, shift), mask),
        _mm256_and_si256(_mm256_srli_epi32(high, shift), mask));
}

// Moves every 16-bit lane up by one; lane 0 becomes `first`.
__attribute__((target("avx2"))) inline __m256i LaneUp(__m256i value, int16_t first)
{
    __m256i lowInHigh = _mm256_permute2x128_si256(value, value, 0x08);
    __m256i shifted = _mm256_alignr_epi8(value, lowInHigh, 14);
    return _mm256_or_si256(shifted, _mm256_castsi128_si256(_mm_cvtsi32_si128(uint16_t(first))));
}

// One band of up to sixteen rows with AVX2.
__attribute__((target("avx2"))) void DiffuseBandAvx2(const Mt_image& src, int32_t y0, int32_t rows,
    const uint32_t* entries, Band& band)
{
    constexpr int32_t kLanes = 16;
    const int32_t width = src.width;
    const uint8_t* base = SourceRow(src, y0);
    // Gathers load lanes 0-3 and 8-11 into one register and 4-7 and 12-15
    // into the other, so that packing the two gives lanes in order.
    alignas(32) int32_t lowLanes[8] = { 0, 1, 2, 3, 8, 9, 10, 11 };
    alignas(32) int32_t highLanes[8] = { 4, 5, 6, 7, 12, 13, 14, 15 };
    alignas(32) int32_t lowRows[8];
    alignas(32) int32_t highRows[8];
    for (int i = 0; i < 8; ++i) {
        // Lanes past the band's rows read its last row and are never used.
        lowRows[i] = (lowLanes[i] < rows ? lowLanes[i] : rows - 1) * src.rowBytes;
        highRows[i] = (highLanes[i] < rows ? highLanes[i] : rows - 1) * src.rowBytes;
    }
    const __m256i lowRowOffsets = _mm256_load_si256(reinterpret_cast<const __m256i*>(lowRows));
    const __m256i highRowOffsets = _mm256_load_si256(reinterpret_cast<const __m256i*>(highRows));
    // Column of each lane at step t, as 32-bit (in gather order) and 16-bit
    // (in lane order) numbers.
    __m256i lowColumns = _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(lowLanes)),
        _mm256_set1_epi32(-2));
    __m256i highColumns = _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(highLanes)),
        _mm256_set1_epi32(-2));
    __m256i columns = _mm256_setr_epi16(0, -2, -4, -6, -8, -10, -12, -14, -16, -18, -20, -22, -24, -26, -28, -30);
    __m256i rowsValid = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(rows)),
        _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m256i one32 = _mm256_set1_epi32(1);
    const __m256i one16 = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lastColumn32 = _mm256_set1_epi32(width - 1);
    const __m256i lastInterior = _mm256_set1_epi16(int16_t(width - 1));
    const __m256i limit = _mm256_set1_epi16(255);
    const __m256i top5 = _mm256_set1_epi16(0xf8);

    // Per channel: 7/16 of the last error (same lane), and the sums due
    // one, two and three steps ahead (for the lane below).
    __m256i right[3] = { zero, zero, zero };
    __m256i due1[3] = { zero, zero, zero };
    __m256i due2[3] = { zero, zero, zero };
    __m256i due3[3] = { zero, zero, zero };

    const int32_t steps = width + 2 * kLanes;
    for (int32_t t = 0; t < steps; ++t) {
        __m256i lowAddress = _mm256_add_epi32(lowRowOffsets,
            _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(lowColumns, zero), lastColumn32), 2));
        __m256i highAddress = _mm256_add_epi32(highRowOffsets,
            _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(highColumns, zero), lastColumn32), 2));
        __m256i lowPixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), lowAddress, 1);
        __m256i highPixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), highAddress, 1);
        __m256i active = _mm256_and_si256(rowsValid,
            _mm256_and_si256(_mm256_cmpgt_epi16(columns, zero), _mm256_cmpgt_epi16(lastInterior, columns)));

        __m256i value[3];
        for (int c = 0; c < 3; ++c) {
            int16_t fromAbove = band.above[c][t];
            band.below[c][t] = int16_t(_mm256_extract_epi16(due1[c], 15));
            __m256i source = Channel16(lowPixels, highPixels, 16 - 8 * c);
            __m256i sum = _mm256_add_epi16(_mm256_add_epi16(source, right[c]), LaneUp(due1[c], fromAbove));
            value[c] = _mm256_min_epi16(_mm256_max_epi16(sum, zero), limit);
        }
        __m256i codes = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(value[0], top5), 7),
                _mm256_slli_epi16(_mm256_and_si256(value[1], top5), 2)),
            _mm256_srli_epi16(value[2], 3));
        __m256i lowEntries
            = _mm256_i32gather_epi32(reinterpret_cast<const int*>(entries), _mm256_unpacklo_epi16(codes, zero), 4);
        __m256i highEntries
            = _mm256_i32gather_epi32(reinterpret_cast<const int*>(entries), _mm256_unpackhi_epi16(codes, zero), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(band.out + size_t(t) * kLanes),
            _mm256_packus_epi32(_mm256_srli_epi32(lowEntries, 24), _mm256_srli_epi32(highEntries, 24)));

        for (int c = 0; c < 3; ++c) {
            __m256i color = Channel16(lowEntries, highEntries, 16 - 8 * c);
            __m256i error = _mm256_and_si256(_mm256_sub_epi16(value[c], color), active);
            right[c] = _mm256_srai_epi16(_mm256_mullo_epi16(error, _mm256_set1_epi16(7)), 4);
            due1[c] = _mm256_add_epi16(due2[c], _mm256_srai_epi16(_mm256_mullo_epi16(error, _mm256_set1_epi16(3)), 4));
            due2[c] = _mm256_add_epi16(due3[c], _mm256_srai_epi16(_mm256_mullo_epi16(error, _mm256_set1_epi16(5)), 4));
            due3[c] = _mm256_srai_epi16(error, 4);
        }
        lowColumns = _mm256_add_epi32(lowColumns, one32);
        highColumns = _mm256_add_epi32(highColumns, one32);
        columns = _mm256_add_epi16(columns, one16);
    }
}

bool DitherBands(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap,
    const DitherPalette& colors, Kernel kernel)
{
    const int32_t width = src.width;
    const int32_t height = src.height;
    const int32_t kLanes = kernel == Kernel::Avx2 ? 16 : 8;
    const size_t length = size_t(width) + 2 * kMaxLanes + 1;
    std::unique_ptr<uint32_t[]> entries(new (std::nothrow) uint32_t[32768]);
    std::unique_ptr<int16_t[]> sums(new (std::nothrow) int16_t[length * 6]);
    std::unique_ptr<uint16_t[]> out(new (std::nothrow) uint16_t[length * kMaxLanes]);
    if (entries == nullptr || sums == nullptr || out == nullptr)
        return false;
    for (int32_t code = 0; code < 32768; ++code) {
        uint32_t index = inverseMap[code];
        entries[size_t(code)] = index << 24 | uint32_t(colors.red[index]) << 16 | uint32_t(colors.green[index]) << 8
            | uint32_t(colors.blue[index]);
    }
    std::memset(sums.get(), 0, length * 6 * sizeof(int16_t));
    Band band;
    for (int c = 0; c < 3; ++c) {
        band.above[c] = sums.get() + length * size_t(c);
        band.below[c] = sums.get() + length * size_t(3 + c);
    }
    band.out = out.get();
    // Rows 0 to height - 2 are diffused; the last row is all border.
    for (int32_t y0 = 0; y0 < height - 1; y0 += kLanes) {
        int32_t rows = std::min(kLanes, height - 1 - y0);
        if (kernel == Kernel::Avx2)
            DiffuseBandAvx2(src, y0, rows, entries.get(), band);
        else
            DiffuseBandSse2(src, y0, rows, entries.get(), band);
        for (int32_t k = 0; k < rows; ++k) {
            uint8_t* row = DestinationRow(dst, y0 + k);
            const uint16_t* lane = band.out + size_t(2 * k) * kLanes + size_t(k);
            for (int32_t x = 1; x < width - 1; ++x)
                row[x] = uint8_t(lane[size_t(x) * kLanes]);
        }
        // The last lane's sums at step t are for column t - 2 * kLanes of
        // the next band's first row.
        for (int c = 0; c < 3; ++c) {
            std::memmove(band.above[c], band.below[c] + 2 * kLanes, size_t(width) * sizeof(int16_t));
            std::memset(band.above[c] + width, 0, (length - size_t(width)) * sizeof(int16_t));
        }
    }
    return true;
}

} // namespace

#endif

void ReduceTo8DitherFast(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap,
    const DitherPalette& colors, const unsigned char* ditherTable, Kernel kernel)
{
    const int32_t width = src.width;
    const int32_t height = src.height;
#ifdef ZEVRIN_X86_64
    // The band kernels need an interior, columns that fit 16 bits and
    // 32-bit gather offsets; other images take the plain kernel.
    bool banded = width >= 3 && height >= 2 && width <= 30000
        && int64_t(src.rowBytes) * (kMaxLanes - 1) + int64_t(width) * 4 < INT32_MAX;
    if (banded && DitherBands(src, dst, inverseMap, colors, kernel)) {
        // The border: the first and last pixel of each diffused row, then
        // the whole last row, each with its own dither offset.
        int32_t position = 0;
        auto next = [&] {
            int32_t offset = ditherTable[position];
            position = position == kDitherTableSize - 1 ? 0 : position + 1;
            return uint32_t(offset) * 0x010101u;
        };
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = SourceRow(src, y);
            uint8_t* out = DestinationRow(dst, y);
            for (int32_t x = 0; x < width; x += (y == height - 1 || x == width - 1) ? 1 : width - 1)
                out[x] = inverseMap[ColorCode(AddBytesSaturated(LoadWord(in + 4 * x), next()))];
        }
        return;
    }
#else
    (void)kernel;
#endif
    ReduceTo8DitherPortable(src, dst, inverseMap, colors, ditherTable);
}

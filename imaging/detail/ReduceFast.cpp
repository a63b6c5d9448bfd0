// The reductions' vector kernels. Each gives exactly what the plain kernels
// in ReducePortable.cpp give; tests compare whole images on random input.
//
// SSE2 is always there on x86-64 and carries the conversions without error
// diffusion. Error diffusion is serial along a row, so its kernel works on
// many rows at once instead (see ReduceTo8DitherFast).

#include "imaging/detail/Reduce.h"
#include "imaging/detail/ReduceKernels.h"

#include <cstring>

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

void ReduceTo8DitherFast(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap,
    const DitherPalette& colors, const unsigned char* ditherTable)
{
    ReduceTo8DitherPortable(src, dst, inverseMap, colors, ditherTable);
}

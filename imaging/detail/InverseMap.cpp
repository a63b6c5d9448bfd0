// Inverse colour maps, built without a multiplication in the inner loop.
//
// Each cell's winner is the minimum of a key (distance << 8 | index) over
// the palette: the distance is at most 3 * 259^2, so the key fits in 31
// bits, and the minimum key is the nearest colour with ties going to the
// lowest index, whatever order the palette is visited in. For one red and
// green pair the 32 blue cells form a row; the squared red and green part
// of the distance is one number per palette colour and row, and the blue
// part one small table per colour, so the inner loop over the palette is
// an add and a minimum per blue cell. The rows are done 32 cells at a time
// in vector registers: SSE2 on every x86-64, AVX2 when the processor has it.

#include "imaging/detail/InverseMap.h"

#include <climits>
#include <cstdint>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZEVRIN_X86 1
#endif

namespace {

constexpr int kCells = 32;
constexpr int kColors = 256;

struct KeyTables {
    // blueKeys[i][b] = (8b + 4 - blue_i)^2 << 8 | i.
    alignas(64) int32_t blueKeys[kColors][kCells];
    // redSquares[r][i] and greenSquares[g][i]: the squared differences of
    // the cell centres, shifted into the key's distance bits.
    alignas(64) int32_t redSquares[kCells][kColors];
    alignas(64) int32_t greenSquares[kCells][kColors];
};

void FillKeyTables(const uint32* colors, KeyTables& tables)
{
    for (int i = 0; i < kColors; ++i) {
        int red = int(colors[i] >> 16 & 0xff);
        int green = int(colors[i] >> 8 & 0xff);
        int blue = int(colors[i] & 0xff);
        for (int c = 0; c < kCells; ++c) {
            int centre = 8 * c + 4;
            tables.blueKeys[i][c] = (centre - blue) * (centre - blue) << 8 | i;
            tables.redSquares[c][i] = (centre - red) * (centre - red) << 8;
            tables.greenSquares[c][i] = (centre - green) * (centre - green) << 8;
        }
    }
}

void BuildRowsPortable(const KeyTables& tables, unsigned char* map)
{
    for (int r = 0; r < kCells; ++r) {
        for (int g = 0; g < kCells; ++g) {
            int32_t best[kCells];
            for (int b = 0; b < kCells; ++b)
                best[b] = INT32_MAX;
            for (int i = 0; i < kColors; ++i) {
                int32_t base = tables.redSquares[r][i] + tables.greenSquares[g][i];
                for (int b = 0; b < kCells; ++b) {
                    int32_t key = base + tables.blueKeys[i][b];
                    best[b] = key < best[b] ? key : best[b];
                }
            }
            unsigned char* out = map + (r << 10 | g << 5);
            for (int b = 0; b < kCells; ++b)
                out[b] = static_cast<unsigned char>(best[b] & 0xff);
        }
    }
}

#ifdef ZEVRIN_X86

// SSE2 has no signed 32-bit minimum; compare and select does it.
inline __m128i Min32(__m128i a, __m128i b)
{
    __m128i aGreater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aGreater, b), _mm_andnot_si128(aGreater, a));
}

// Packs the index bytes of 16 keys into 16 bytes, in order.
inline __m128i IndexBytes(__m128i k0, __m128i k1, __m128i k2, __m128i k3)
{
    __m128i low = _mm_set1_epi32(0xff);
    __m128i words01 = _mm_packs_epi32(_mm_and_si128(k0, low), _mm_and_si128(k1, low));
    __m128i words23 = _mm_packs_epi32(_mm_and_si128(k2, low), _mm_and_si128(k3, low));
    return _mm_packus_epi16(words01, words23);
}

void BuildRowsSse2(const KeyTables& tables, unsigned char* map)
{
    for (int r = 0; r < kCells; ++r) {
        for (int g = 0; g < kCells; ++g) {
            __m128i best[8];
            for (__m128i& b : best)
                b = _mm_set1_epi32(INT32_MAX);
            const int32_t* red = tables.redSquares[r];
            const int32_t* green = tables.greenSquares[g];
            for (int i = 0; i < kColors; ++i) {
                __m128i base = _mm_set1_epi32(red[i] + green[i]);
                const __m128i* blue = reinterpret_cast<const __m128i*>(tables.blueKeys[i]);
                for (int k = 0; k < 8; ++k)
                    best[k] = Min32(best[k], _mm_add_epi32(base, _mm_load_si128(blue + k)));
            }
            __m128i* out = reinterpret_cast<__m128i*>(map + (r << 10 | g << 5));
            _mm_storeu_si128(out, IndexBytes(best[0], best[1], best[2], best[3]));
            _mm_storeu_si128(out + 1, IndexBytes(best[4], best[5], best[6], best[7]));
        }
    }
}

__attribute__((target("avx2"))) void BuildRowsAvx2(const KeyTables& tables, unsigned char* map)
{
    for (int r = 0; r < kCells; ++r) {
        for (int g = 0; g < kCells; ++g) {
            __m256i best0 = _mm256_set1_epi32(INT32_MAX);
            __m256i best1 = best0;
            __m256i best2 = best0;
            __m256i best3 = best0;
            const int32_t* red = tables.redSquares[r];
            const int32_t* green = tables.greenSquares[g];
            for (int i = 0; i < kColors; ++i) {
                __m256i base = _mm256_set1_epi32(red[i] + green[i]);
                const __m256i* blue = reinterpret_cast<const __m256i*>(tables.blueKeys[i]);
                best0 = _mm256_min_epi32(best0, _mm256_add_epi32(base, _mm256_load_si256(blue)));
                best1 = _mm256_min_epi32(best1, _mm256_add_epi32(base, _mm256_load_si256(blue + 1)));
                best2 = _mm256_min_epi32(best2, _mm256_add_epi32(base, _mm256_load_si256(blue + 2)));
                best3 = _mm256_min_epi32(best3, _mm256_add_epi32(base, _mm256_load_si256(blue + 3)));
            }
            // The packs work within 128-bit halves; the permute puts the 32
            // index bytes back in cell order.
            __m256i low = _mm256_set1_epi32(0xff);
            __m256i words01 = _mm256_packs_epi32(_mm256_and_si256(best0, low), _mm256_and_si256(best1, low));
            __m256i words23 = _mm256_packs_epi32(_mm256_and_si256(best2, low), _mm256_and_si256(best3, low));
            __m256i bytes = _mm256_packus_epi16(words01, words23);
            bytes = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(map + (r << 10 | g << 5)), bytes);
        }
    }
}

#endif

} // namespace

bool Mi_BuildInverseMap(const uint32* colors, unsigned char* map, Kernel kernel)
{
    KeyTables* tables = new (std::nothrow) KeyTables;
    if (tables == nullptr)
        return false;
    FillKeyTables(colors, *tables);
    switch (Mi_ResolveKernel(kernel)) {
#ifdef ZEVRIN_X86
    case Kernel::Avx2:
        BuildRowsAvx2(*tables, map);
        break;
    case Kernel::Sse2:
        BuildRowsSse2(*tables, map);
        break;
#endif
    default:
        BuildRowsPortable(*tables, map);
        break;
    }
    delete tables;
    return true;
}

// Vectorised row kernels of Mr_DrawImage: SSE2, always present on x86-64,
// and AVX2, taken when the processor reports it. They compute exactly what
// the plain kernels compute: each table product T[a][v] = floor(a * v /
// 255) is formed as x = a * v in 16-bit lanes and floor(x / 255) = (x + 1 +
// (x >> 8)) >> 8, which is exact for 0 <= x <= 65025 and keeps every
// intermediate below 65536. Sums of two products are floored one product at
// a time, as the tables do. Row tails shorter than a vector go to the plain
// kernels.

#include "imaging/detail/CompositingSimd.h"

#include <cstring>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
// On 32-bit x86 the vector code is built only if the compiler may already use SSE2 everywhere,
// because the SSE2 set is entered below without a check at run time.
#define ZEVRIN_COMPOSITING_X86 1
#include <immintrin.h>
#else
#define ZEVRIN_COMPOSITING_X86 0
#endif

namespace imaging_detail {

#if ZEVRIN_COMPOSITING_X86

namespace {

    // floor(x / 255) in each 16-bit lane, x <= 65025.
    inline __m128i DivideBy255(__m128i x)
    {
        const __m128i one = _mm_set1_epi16(1);
        // For x = 147 * 85 = 12495 this is (12495 + 1 + 48) >> 8 = 49, the exact quotient. The
        // shifts must be logical: products above 32767 would count as negative in an arithmetic
        // shift.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    }

    // T[w][a] + T[255 - w][b] per 16-bit lane.
    inline __m128i MixLanes(__m128i a, __m128i b, __m128i weight)
    {
        // The weight must be 0 to 255 in every lane, or this difference wraps around and the
        // products no longer fit.
        const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), weight);
        // The low 16 bits hold the whole product, as 255 * 255 = 65025 fits. The sum of the two
        // quotients is at most 255, so the callers' packing back to bytes never has to saturate.
        return _mm_add_epi16(DivideBy255(_mm_mullo_epi16(a, weight)), DivideBy255(_mm_mullo_epi16(b, inverse)));
    }

    // Each pixel's alpha copied into its four 16-bit lanes.
    inline __m128i SpreadAlpha(__m128i pixels16)
    {
        // Selector 0xFF picks lane 3 of each half four times. With pixels stored as blue, green,
        // red, alpha, lane 3 is the alpha.
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
    }

    // Four bytes from any address.
    inline __m128i LoadPixel(const uint8* pixel)
    {
        // Going through memcpy permits any alignment. The upper twelve bytes of the result are
        // zero, which the unpacking in the callers discards. The smoothing kernel also uses this
        // to fetch four one-byte weights at once.
        int32 word;
        std::memcpy(&word, pixel, 4);
        return _mm_cvtsi32_si128(word);
    }

    // Short rows are copied with one pair of possibly overlapping moves of the
    // largest size that fits, long ones in vector chunks with a last chunk that
    // ends exactly at the row's end. Nothing outside [dst, dst + bytes) is
    // written.
    inline void CopyShort(const uint8* src, uint8* dst, size_t bytes)
    {
        // For 8 to 15 bytes the two moves overlap in the middle: with 11 bytes, head covers 0 to 7
        // and tail covers 3 to 10.
        if (bytes >= 8) {
            uint64 head, tail;
            std::memcpy(&head, src, 8);
            std::memcpy(&tail, src + bytes - 8, 8);
            std::memcpy(dst, &head, 8);
            std::memcpy(dst + bytes - 8, &tail, 8);
        } else if (bytes >= 4) {
            uint32 head, tail;
            std::memcpy(&head, src, 4);
            std::memcpy(&tail, src + bytes - 4, 4);
            std::memcpy(dst, &head, 4);
            std::memcpy(dst + bytes - 4, &tail, 4);
        } else if (bytes > 0) {
            // One to three bytes without a further branch: for 1 all three indexes are 0, for 2
            // they are 0, 1, 1 and for 3 they are 0, 1, 2.
            dst[0] = src[0];
            dst[bytes / 2] = src[bytes / 2];
            dst[bytes - 1] = src[bytes - 1];
        }
    }

    void CopyRowsSse2(const uint8* src, intptr_t srcRowBytes, uint8* dst, intptr_t dstRowBytes, size_t bytes, int32 rows)
    {
        // A row under 16 bytes cannot use the loop below, whose closing load starts at src + bytes
        // - 16 and would begin before the row.
        if (bytes < 16) {
            for (int32 row = 0; row < rows; row++, src += srcRowBytes, dst += dstRowBytes)
                CopyShort(src, dst, bytes);
            return;
        }
        for (int32 row = 0; row < rows; row++, src += srcRowBytes, dst += dstRowBytes) {
            // The closing chunk covers what the loop leaves over. With 40 bytes the loop writes 0
            // to 31 and this chunk writes 24 to 39; when bytes is a multiple of 16 it writes the
            // final chunk a second time with the same values.
            const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bytes - 16));
            for (size_t i = 0; i + 16 <= bytes; i += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + bytes - 16), last);
        }
    }

    // Works on four pixels at a time and has to match BlendRow32To32Plain byte for byte. The
    // per-pixel cases of the plain form become per-group cases here: a group takes a shortcut only
    // if all four pixels agree, and anything else goes through the full mix.
    void BlendRow32To32Sse2(const uint8* src, uint8* dst, int32 count, bool accumulateAlpha)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        int32 i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
            const __m128i sourceAlpha = _mm_and_si128(s, alphaMask);
            // The byte mask has one bit per byte, and 0x8888 keeps bits 3, 7, 11 and 15, the four
            // alpha bytes. The colour bytes were masked to zero and compare equal in any case, so
            // their bits say nothing.
            const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(sourceAlpha, zero)) & 0x8888;
            if (clear == 0x8888)
                continue; // alpha 0 changes neither colour nor alpha
            __m128i* target = reinterpret_cast<__m128i*>(dst + i * 4);
            const __m128i d = _mm_loadu_si128(target);
            // The saturating add runs over all bytes, but only the alpha bytes survive the mask,
            // so 200 + 100 ends at 255 as in the plain kernel. Without accumulateAlpha the
            // destination's alpha is carried over.
            const __m128i alpha = accumulateAlpha ? _mm_and_si128(_mm_adds_epu8(d, s), alphaMask) : _mm_and_si128(d, alphaMask);
            const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(sourceAlpha, alphaMask)) & 0x8888;
            __m128i colour;
            if (opaque == 0x8888) {
                colour = _mm_andnot_si128(alphaMask, s);
            } else {
                // Mixed groups need no special case for single pixels: at alpha 0 the mix yields
                // T[255][d] = d and at alpha 255 it yields s, the same results as the plain
                // kernel's branches.
                const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
                const __m128i dLow = _mm_unpacklo_epi8(d, zero), dHigh = _mm_unpackhi_epi8(d, zero);
                const __m128i low = MixLanes(sLow, dLow, SpreadAlpha(sLow));
                const __m128i high = MixLanes(sHigh, dHigh, SpreadAlpha(sHigh));
                // The alpha lanes were mixed along with the colours and hold a meaningless value,
                // so they are cleared here before the alpha worked out above is put in.
                colour = _mm_andnot_si128(alphaMask, _mm_packus_epi16(low, high));
            }
            _mm_storeu_si128(target, _mm_or_si128(colour, alpha));
        }
        // One to three pixels remain. Loading a full vector for them would read and write past the
        // drawn area.
        if (i < count)
            PlainCompositingKernels().blendRow32To32(src + i * 4, dst + i * 4, count - i, accumulateAlpha);
    }

    void ScaleRow32To32Sse2(const uint8* srcRow, uint8* dst, const int32* columnOffsets, int32 count)
    {
        int32 i = 0;
        for (; i + 4 <= count; i += 4) {
            // Offsets may repeat or skip, so each pixel is fetched singly. The unpacking keeps
            // their order: pixels i and i + 1 go into low, i + 2 and i + 3 into high, and joining
            // the halves gives all four in sequence.
            const __m128i low = _mm_unpacklo_epi32(LoadPixel(srcRow + columnOffsets[i]), LoadPixel(srcRow + columnOffsets[i + 1]));
            const __m128i high = _mm_unpacklo_epi32(LoadPixel(srcRow + columnOffsets[i + 2]), LoadPixel(srcRow + columnOffsets[i + 3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_unpacklo_epi64(low, high));
        }
        if (i < count)
            PlainCompositingKernels().scaleRow32To32(srcRow, dst + i * 4, columnOffsets + i, count - i);
    }

    // Two pixels' left and right neighbours mixed by their weights: returns the
    // two results in 16-bit lanes.
    inline __m128i SmoothPair(const uint8* srcRow, const int32* columnOffsets, __m128i weights16)
    {
        // Eight bytes take in the left pixel and its right neighbour together, even at weight 0,
        // so every offset needs a pixel after it. DrawSmooth sees to that: its step is built from
        // the source width minus one, which keeps positions short of the last column, and it gives
        // one-pixel-wide sources to the plain kernel.
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + columnOffsets[0]));
        const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + columnOffsets[1]));
        // As 32-bit words: left0, left1, right0, right1.
        const __m128i pairs = _mm_unpacklo_epi32(first, second);
        const __m128i zero = _mm_setzero_si128();
        // The right neighbours go first because the weight applies to the first argument; the left
        // ones get 255 minus it.
        return MixLanes(_mm_unpackhi_epi8(pairs, zero), _mm_unpacklo_epi8(pairs, zero), weights16);
    }

    void SmoothRow32To32Sse2(const uint8* srcRow, uint8* dst, const int32* columnOffsets, const uint8* weights, int32 count)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        int32 i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i w8 = LoadPixel(weights + i);
            const __m128i w16 = _mm_unpacklo_epi8(w8, zero); // f0 f1 f2 f3
            const __m128i twice = _mm_unpacklo_epi16(w16, w16); // f0 f0 f1 f1 f2 f2 f3 f3
            // Doubling once more gives f0 four times and then f1 four times, one weight for each
            // channel of the two pixels. The high half does the same for f2 and f3.
            const __m128i low = SmoothPair(srcRow, columnOffsets + i, _mm_unpacklo_epi32(twice, twice));
            const __m128i high = SmoothPair(srcRow, columnOffsets + i + 2, _mm_unpackhi_epi32(twice, twice));
            // The OR forces alpha to 255 whatever the mix left in those bytes, as the plain kernel
            // does.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_or_si128(_mm_packus_epi16(low, high), alphaMask));
        }
        if (i < count)
            PlainCompositingKernels().smoothRow32To32(srcRow, dst + i * 4, columnOffsets + i, weights + i, count - i);
    }

    void MixRows32To32Sse2(const uint8* upper, const uint8* lower, uint8* dst, int32 weight, int32 count)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
        // One weight serves the whole row, so it is spread once outside the loop. It must lie in 0
        // to 255, which Stepping::Weight ensures by masking.
        const __m128i lowerWeight = _mm_set1_epi16(static_cast<short>(weight));
        int32 i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i * 4));
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i * 4));
            // The lower row comes first since the weight is its share; swapping the arguments
            // would run the fade between key rows backwards.
            const __m128i low = MixLanes(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(u, zero), lowerWeight);
            const __m128i high = MixLanes(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(u, zero), lowerWeight);
            // The mask clears the alpha bytes, giving filled-in rows alpha 0 where key rows have
            // 255.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_and_si128(_mm_packus_epi16(low, high), colourMask));
        }
        if (i < count)
            PlainCompositingKernels().mixRows32To32(upper + i * 4, lower + i * 4, dst + i * 4, weight, count - i);
    }

// Lets single functions use AVX2 while the rest of the file is built for the baseline processor.
// Functions marked with it may run only after the processor check in FindSimdSets, and helpers
// that use AVX2 intrinsics need the mark too.
#define ZEVRIN_AVX2 __attribute__((target("avx2")))

    // The same formula as DivideBy255 on sixteen lanes; the two must stay in step, since AVX2 rows
    // finish their tails with the SSE2 kernels.
    ZEVRIN_AVX2 inline __m256i DivideBy255Avx2(__m256i x)
    {
        const __m256i one = _mm256_set1_epi16(1);
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
    }

    ZEVRIN_AVX2 inline __m256i MixLanesAvx2(__m256i a, __m256i b, __m256i weight)
    {
        const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), weight);
        return _mm256_add_epi16(DivideBy255Avx2(_mm256_mullo_epi16(a, weight)), DivideBy255Avx2(_mm256_mullo_epi16(b, inverse)));
    }

    ZEVRIN_AVX2 void CopyRowsAvx2(const uint8* src, intptr_t srcRowBytes, uint8* dst, intptr_t dstRowBytes, size_t bytes, int32 rows)
    {
        // The closing 32-byte load would start before a shorter row. CopyRowsSse2 in turn passes
        // rows under 16 bytes to CopyShort.
        if (bytes < 32) {
            CopyRowsSse2(src, srcRowBytes, dst, dstRowBytes, bytes, rows);
            return;
        }
        for (int32 row = 0; row < rows; row++, src += srcRowBytes, dst += dstRowBytes) {
            const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + bytes - 32));
            size_t i = 0;
            // With 200 bytes this loop copies 0 to 127, the next one 128 to 191, and the closing
            // chunk 168 to 199, overlapping bytes already written with equal values.
            for (; i + 128 <= bytes; i += 128) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
                const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 64));
                const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 96));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), a);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 64), c);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 96), d);
            }
            for (; i + 32 <= bytes; i += 32)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + bytes - 32), last);
        }
    }

    ZEVRIN_AVX2 void BlendRow32To32Avx2(const uint8* src, uint8* dst, int32 count, bool accumulateAlpha)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        // Within each 128-bit lane: the alpha byte of every pixel into all four
        // 16-bit lanes of that pixel.
        const __m256i spread = _mm256_setr_epi8(6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1, 6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1);
        int32 i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
            const __m256i sourceAlpha = _mm256_and_si256(s, alphaMask);
            // As in the SSE2 form, one bit per pixel is kept, here eight of them at the alpha
            // bytes.
            const uint32 clear = static_cast<uint32>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(sourceAlpha, zero))) & 0x88888888u;
            if (clear == 0x88888888u)
                continue;
            __m256i* target = reinterpret_cast<__m256i*>(dst + i * 4);
            const __m256i d = _mm256_loadu_si256(target);
            const __m256i alpha = accumulateAlpha ? _mm256_and_si256(_mm256_adds_epu8(d, s), alphaMask) : _mm256_and_si256(d, alphaMask);
            const uint32 opaque = static_cast<uint32>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(sourceAlpha, alphaMask))) & 0x88888888u;
            __m256i colour;
            if (opaque == 0x88888888u) {
                colour = _mm256_andnot_si256(alphaMask, s);
            } else {
                // The 256-bit unpack works inside each 128-bit half, so the low result holds
                // pixels 0, 1, 4, 5 and the high one 2, 3, 6, 7.
                const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
                const __m256i dLow = _mm256_unpacklo_epi8(d, zero), dHigh = _mm256_unpackhi_epi8(d, zero);
                const __m256i low = MixLanesAvx2(sLow, dLow, _mm256_shuffle_epi8(sLow, spread));
                const __m256i high = MixLanesAvx2(sHigh, dHigh, _mm256_shuffle_epi8(sHigh, spread));
                // The pack also works inside each half, which undoes the split order of the
                // unpack; no permute is needed to get pixels 0 to 7 back in sequence.
                colour = _mm256_andnot_si256(alphaMask, _mm256_packus_epi16(low, high));
            }
            _mm256_storeu_si256(target, _mm256_or_si256(colour, alpha));
        }
        // Up to seven pixels remain: the SSE2 kernel takes four if it can and passes the last
        // three or fewer to the plain one.
        if (i < count)
            BlendRow32To32Sse2(src + i * 4, dst + i * 4, count - i, accumulateAlpha);
    }

    ZEVRIN_AVX2 void ScaleRow32To32Avx2(const uint8* srcRow, uint8* dst, const int32* columnOffsets, int32 count)
    {
        int32 i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnOffsets + i));
            // Scale 1 makes the gather treat the offsets as bytes, which is what columnOffsets
            // holds; a scale of 4 would multiply them a second time.
            const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcRow), offsets, 1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), pixels);
        }
        if (i < count)
            ScaleRow32To32Sse2(srcRow, dst + i * 4, columnOffsets + i, count - i);
    }

    ZEVRIN_AVX2 void SmoothRow32To32Avx2(const uint8* srcRow, uint8* dst, const int32* columnOffsets, const uint8* weights, int32 count)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        int32 i = 0;
        for (; i + 8 <= count; i += 8) {
            // Gather left and right neighbours of the eight pixels.
            const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnOffsets + i));
            const __m256i left = _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcRow), offsets, 1);
            // The base moved by one pixel reuses the same offsets for the right neighbours. They
            // are read at weight 0 too, so the condition on offsets noted in SmoothPair holds here
            // as well.
            const __m256i right = _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcRow + 4), offsets, 1);
            // Weights: pixel k's weight in its four 16-bit lanes, matching the
            // in-lane unpack order (pixels 0, 1 | 4, 5 low; 2, 3 | 6, 7 high).
            const __m128i w8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
            const __m128i w16 = _mm_unpacklo_epi8(w8, _mm_setzero_si128()); // f0..f7
            const __m128i twice = _mm_unpacklo_epi16(w16, w16); // f0 f0 .. f3 f3
            const __m128i twiceHigh = _mm_unpackhi_epi16(w16, w16); // f4 f4 .. f7 f7
            // The lower half carries the weights of pixels 0 and 1 and the upper half those of 4
            // and 5, each four times. A plain ascending order would give pixels 2 to 5 the wrong
            // weights.
            const __m256i weightsLow = _mm256_setr_m128i(_mm_unpacklo_epi32(twice, twice), _mm_unpacklo_epi32(twiceHigh, twiceHigh));
            const __m256i weightsHigh = _mm256_setr_m128i(_mm_unpackhi_epi32(twice, twice), _mm_unpackhi_epi32(twiceHigh, twiceHigh));
            const __m256i low = MixLanesAvx2(_mm256_unpacklo_epi8(right, zero), _mm256_unpacklo_epi8(left, zero), weightsLow);
            const __m256i high = MixLanesAvx2(_mm256_unpackhi_epi8(right, zero), _mm256_unpackhi_epi8(left, zero), weightsHigh);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask));
        }
        if (i < count)
            SmoothRow32To32Sse2(srcRow, dst + i * 4, columnOffsets + i, weights + i, count - i);
    }

    ZEVRIN_AVX2 void MixRows32To32Avx2(const uint8* upper, const uint8* lower, uint8* dst, int32 weight, int32 count)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
        const __m256i lowerWeight = _mm256_set1_epi16(static_cast<short>(weight));
        int32 i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i * 4));
            const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i * 4));
            // Both rows are unpacked in the same split order and the weight is equal in all lanes,
            // so only the final pack has to restore the pixel order.
            const __m256i low = MixLanesAvx2(_mm256_unpacklo_epi8(l, zero), _mm256_unpacklo_epi8(u, zero), lowerWeight);
            const __m256i high = MixLanesAvx2(_mm256_unpackhi_epi8(l, zero), _mm256_unpackhi_epi8(u, zero), lowerWeight);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_and_si256(_mm256_packus_epi16(low, high), colourMask));
        }
        if (i < count)
            MixRows32To32Sse2(upper + i * 4, lower + i * 4, dst + i * 4, weight, count - i);
    }

    // Space for the SSE2 set, the AVX2 set and the empty record that ends the list.
    struct SimdSets {
        CompositingKernels sets[3];
    };

    SimdSets FindSimdSets()
    {
        SimdSets found {};
        int count = 0;
        // The entries are positional and must follow the field order of CompositingKernels. SSE2
        // stands before AVX2 because FindKernelSets prefers the last set in the list.
        found.sets[count++] = { "sse2", CopyRowsSse2, BlendRow32To32Sse2, ScaleRow32To32Sse2, SmoothRow32To32Sse2, MixRows32To32Sse2 };
        // The processor data behind __builtin_cpu_supports must be set up first, as this may run
        // during static initialisation, before the runtime has done so itself.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            found.sets[count++] = { "avx2", CopyRowsAvx2, BlendRow32To32Avx2, ScaleRow32To32Avx2, SmoothRow32To32Avx2, MixRows32To32Avx2 };
        found.sets[count] = CompositingKernels {};
        return found;
    }

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// pointer. They walk it until a record without a name.
const CompositingKernels* SimdCompositingKernels()
{
    static const SimdSets sSets = FindSimdSets();
    return sSets.sets;
}

#else

const CompositingKernels* SimdCompositingKernels()
{
    // A single empty record stops the walk in FindKernelSets at once, leaving the plain set as the
    // active one on other processors.
    static const CompositingKernels sNone[] = { {} };
    return sNone;
}

#endif

} // namespace imaging_detail

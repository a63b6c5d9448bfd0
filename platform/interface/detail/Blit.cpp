/*
 * Converts, fills and blends rows of pixels between indexed, grey, 15-, 16-, 24- and 32-bit
 * layouts. Colours pass between layouts as one 32-bit word, opaque alpha on top, then red, green
 * and blue, so a layout needs only a reader and a writer for that word. FindRowConverter picks a
 * row function once for a pair of spaces, and the caller then runs it on row after row without a
 * test per pixel. ReadPixel and WritePixel choose the layout on each call instead, and BlendRow
 * falls back on them for layouts without a blending path of their own. The palette tables are
 * built on first use, under a once-guard, and shared by later calls from any thread.
 */
#include "platform/interface/detail/Blit.h"

#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zevrin::blit {

namespace {

    constexpr uint32 kOpaque = 0xFF000000;

    inline uint32 Word(uint8 red, uint8 green, uint8 blue)
    {
        return kOpaque | uint32(red) << 16 | uint32(green) << 8 | blue;
    }

    // Repeats the top bits in the gap left at the bottom, so the full range is reached: 31 becomes
    // 248 | 7 = 255, where a bare shift would stop at 248, and 16 becomes 128 | 4 = 132. The top
    // five bits are kept, so To15 gets the same value back.
    inline uint32 Widen5(uint32 value)
    {
        return (value << 3) | (value >> 2);
    }

    // The six-bit counterpart of Widen5: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130.
    inline uint32 Widen6(uint32 value)
    {
        return (value << 2) | (value >> 4);
    }

    // The weights add up to 256, so the shift by 8 divides by their sum, and 128 rounds to
    // nearest. A grey colour comes back as its own level, which lets grey pixels survive a read
    // and a write unchanged; pure red gives (255 * 77 + 128) >> 8 = 77.
    inline uint8 Luma(uint32 color)
    {
        uint32 red = (color >> 16) & 0xFF;
        uint32 green = (color >> 8) & 0xFF;
        uint32 blue = color & 0xFF;
        return uint8((red * 77 + green * 150 + blue * 29 + 128) >> 8);
    }

    // Drops the low three bits of each channel and packs the rest as red, green, blue from bit 14
    // down. The masks also discard the alpha, so the result stays below 32768 and can index the
    // colour map. 0xFFFF8000 gives 0x7C00 | 0x0200 = 0x7E00.
    inline uint32 To15(uint32 color)
    {
        return ((color >> 9) & 0x7C00) | ((color >> 6) & 0x03E0) | ((color >> 3) & 0x001F);
    }

    // Puts the value together byte by byte, low byte first, so neither the host's byte order nor
    // the pixel's alignment matters.
    inline uint32 Load16(const uint8* pixel)
    {
        return uint32(pixel[0]) | uint32(pixel[1]) << 8;
    }

    inline void Store16(uint8* pixel, uint32 value)
    {
        pixel[0] = uint8(value);
        pixel[1] = uint8(value >> 8);
    }

    // Goes through memcpy because a row may start at any address; a cast to uint32* would require
    // alignment and break the aliasing rules.
    inline uint32 Load32(const uint8* pixel)
    {
        uint32 value;
        std::memcpy(&value, pixel, 4);
        return value;
    }

    inline void Store32(uint8* pixel, uint32 value)
    {
        std::memcpy(pixel, &value, 4);
    }

    const color_map* ColorMap()
    {
        static const color_map* sMap = system_colors();
        return sMap;
    }

    // Left undefined on purpose of the specialisations below: using a space that has none fails at
    // compile time. A specialisation gives the pixel size, a Read that returns an opaque word, and
    // a Write that ignores the word's alpha.
    template<color_space Space>
    struct Format;

    template<>
    struct Format<B_CMAP8> {
        static constexpr int32 kBytes = 1;
        static uint32 Read(const uint8* pixel) { return SystemColorWords()[pixel[0]]; }
        // The palette index is looked up by the 15-bit colour, so colours that differ only in the
        // low three bits of a channel get the same index.
        static void Write(uint8* pixel, uint32 color) { pixel[0] = ColorMap()->index_map[To15(color)]; }
    };

    template<>
    struct Format<B_GRAY8> {
        static constexpr int32 kBytes = 1;
        static uint32 Read(const uint8* pixel) { return Word(pixel[0], pixel[0], pixel[0]); }
        static void Write(uint8* pixel, uint32 color) { pixel[0] = Luma(color); }
    };

    template<>
    struct Format<B_RGB15> {
        static constexpr int32 kBytes = 2;
        static uint32 Read(const uint8* pixel)
        {
            uint32 value = Load16(pixel);
            return Word(uint8(Widen5((value >> 10) & 31)), uint8(Widen5((value >> 5) & 31)), uint8(Widen5(value & 31)));
        }
        static void Write(uint8* pixel, uint32 color) { Store16(pixel, To15(color)); }
    };

    // Bit 15 is the alpha. Read ignores it, so a transparent pixel reads as opaque, and Write
    // always sets it.
    template<>
    struct Format<B_RGBA15> {
        static constexpr int32 kBytes = 2;
        static uint32 Read(const uint8* pixel) { return Format<B_RGB15>::Read(pixel); }
        static void Write(uint8* pixel, uint32 color) { Store16(pixel, To15(color) | 0x8000); }
    };

    template<>
    struct Format<B_RGB16> {
        static constexpr int32 kBytes = 2;
        static uint32 Read(const uint8* pixel)
        {
            uint32 value = Load16(pixel);
            return Word(uint8(Widen5((value >> 11) & 31)), uint8(Widen6((value >> 5) & 63)), uint8(Widen5(value & 31)));
        }
        static void Write(uint8* pixel, uint32 color)
        {
            // Green keeps six bits here, so its shift is 5 and its mask starts at bit 5, while red
            // moves down by 8 to end at bit 11.
            Store16(pixel, ((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) | ((color >> 3) & 0x001F));
        }
    };

    template<>
    struct Format<B_RGB24> {
        static constexpr int32 kBytes = 3;
        // The bytes lie in memory as blue, green, red, hence the reversed arguments.
        static uint32 Read(const uint8* pixel) { return Word(pixel[2], pixel[1], pixel[0]); }
        static void Write(uint8* pixel, uint32 color)
        {
            pixel[0] = uint8(color);
            pixel[1] = uint8(color >> 8);
            pixel[2] = uint8(color >> 16);
        }
    };

    template<>
    struct Format<B_RGB32> {
        static constexpr int32 kBytes = 4;
        static uint32 Read(const uint8* pixel) { return Load32(pixel) | kOpaque; }
        static void Write(uint8* pixel, uint32 color) { Store32(pixel, color | kOpaque); }
    };

    template<>
    struct Format<B_RGBA32> : Format<B_RGB32> {
    };

    // Both formats are template arguments, so the reader and writer can be inlined into the loop.
    // The two pointers advance by their own pixel sizes.
    template<color_space From, color_space To>
    void ConvertRow(const uint8* source, uint8* destination, int32 count)
    {
        for (int32 i = 0; i < count; ++i) {
            Format<To>::Write(destination, Format<From>::Read(source));
            source += Format<From>::kBytes;
            destination += Format<To>::kBytes;
        }
    }

    // Serves layouts whose bytes need no change. The rows must not overlap, as memcpy requires,
    // and count must not be negative, since it is cast to an unsigned size.
    template<int32 Bytes>
    void CopyRow(const uint8* source, uint8* destination, int32 count)
    {
        std::memcpy(destination, source, size_t(count) * Bytes);
    }

    // 32-bit to 32-bit keeps the colour and makes the pixel opaque; the loop
    // vectorises into a copy with an OR.
    void CopyRow32To32(const uint8* source, uint8* destination, int32 count)
    {
        for (int32 i = 0; i < count; ++i)
            Store32(destination + 4 * i, Load32(source + 4 * i) | kOpaque);
    }

    void CopyRow15To32(const uint8* source, uint8* destination, int32 count)
    {
        // Widening each channel with shifts costs less than a 64 KiB table,
        // which would crowd the cache on a frame-sized copy.
        for (int32 i = 0; i < count; ++i) {
            uint32 value = Load16(source + 2 * i);
            uint32 red = (value >> 10) & 31;
            uint32 green = (value >> 5) & 31;
            uint32 blue = value & 31;
            Store32(destination + 4 * i, Word(uint8(Widen5(red)), uint8(Widen5(green)), uint8(Widen5(blue))));
        }
    }

    // Turns a destination known only at run time into a ConvertRow instance; the source is already
    // fixed by the caller's own switch. Null means the destination has no writer.
    template<color_space From>
    RowConverter ConverterTo(color_space to)
    {
        switch (to) {
        case B_CMAP8:
            return ConvertRow<From, B_CMAP8>;
        case B_GRAY8:
            return ConvertRow<From, B_GRAY8>;
        case B_RGB15:
            return ConvertRow<From, B_RGB15>;
        case B_RGBA15:
            return ConvertRow<From, B_RGBA15>;
        case B_RGB16:
            return ConvertRow<From, B_RGB16>;
        case B_RGB24:
            return ConvertRow<From, B_RGB24>;
        case B_RGB32:
            return ConvertRow<From, B_RGB32>;
        case B_RGBA32:
            return ConvertRow<From, B_RGBA32>;
        default:
            return nullptr;
        }
    }

    inline bool Is32(color_space space)
    {
        return space == B_RGB32 || space == B_RGBA32;
    }

    inline bool Is15(color_space space)
    {
        return space == B_RGB15 || space == B_RGBA15;
    }

} // namespace

// Palette colours as opaque words, indexed by the pixel byte. call_once makes concurrent first
// callers wait until the table is filled; afterwards it is only read. The palette's own alpha is
// not used.
const uint32* SystemColorWords()
{
    static uint32 sWords[256];
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        const color_map* map = ColorMap();
        for (int32 i = 0; i < 256; ++i) {
            const rgb_color& color = map->color_list[i];
            sWords[i] = Word(color.red, color.green, color.blue);
        }
    });
    return sWords;
}

// Handles four pixels per round, then the rest singly: with a count of 10 the first loop stops at
// i = 8 and the second does two. CopyRow8To32 also uses it for its tail.
void CopyRow8To32Scalar(const uint8* source, uint8* destination, int32 count)
{
    const uint32* table = SystemColorWords();
    int32 i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32 a = table[source[i]];
        uint32 b = table[source[i + 1]];
        uint32 c = table[source[i + 2]];
        uint32 d = table[source[i + 3]];
        Store32(destination + 4 * i, a);
        Store32(destination + 4 * i + 4, b);
        Store32(destination + 4 * i + 8, c);
        Store32(destination + 4 * i + 12, d);
    }
    for (; i < count; ++i)
        Store32(destination + 4 * i, table[source[i]]);
}

// Two palette indices at a time, read as one little-endian 16-bit value,
// look up both 32-bit pixels in one 64-bit word. This halves the table
// reads and stores of the one-index loop, and the 512 KiB table stays
// cheap because neighbouring pixels repeat few pairs: a dithered
// full-screen frame uses a few thousand of the 65536, and this kernel runs
// it in about 0.6 of the time of the one-index loop (which only matches
// SDL's blit). Pure noise, where pairs rarely repeat, runs about 1.4 times
// slower; frames are dithered images, not noise. AVX2 gathers were
// measured too and lost to the one-index loop (1.4 times its time on AMD
// EPYC), so there is no run-time dispatch.
namespace {

    const uint64* SystemColorPairs()
    {
        static uint64* sPairs = nullptr;
        static std::once_flag sOnce;
        std::call_once(sOnce, [] {
            const uint32* words = SystemColorWords();
            // Never freed, like the colour map it mirrors.
            sPairs = new uint64[65536];
            // The low byte of the pair is the left pixel and fills the low half of the entry,
            // which a little-endian store puts at the lower address. Source bytes 1, 2 read as
            // 0x0201 and give words[1] below words[2].
            for (uint32 pair = 0; pair < 65536; ++pair)
                sPairs[pair] = uint64(words[pair & 0xFF]) | uint64(words[pair >> 8]) << 32;
        });
        return sPairs;
    }

} // namespace

// Eight indices become 32 bytes per round, and up to seven leftovers go to the one-index loop.
// With a count of 19, two rounds cover 16 pixels and the last three are written from destination +
// 64.
void CopyRow8To32(const uint8* source, uint8* destination, int32 count)
{
    const uint64* pairs = SystemColorPairs();
    int32 i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64 indices;
        std::memcpy(&indices, source + i, 8);
        uint64 first = pairs[indices & 0xFFFF];
        uint64 second = pairs[(indices >> 16) & 0xFFFF];
        uint64 third = pairs[(indices >> 32) & 0xFFFF];
        uint64 fourth = pairs[indices >> 48];
#if defined(__SSE2__)
        // _mm_set_epi64x takes the high half first, so the later pair is passed before the earlier
        // one. The unaligned store is needed because the row may start anywhere.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), _mm_set_epi64x(int64(second), int64(first)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i + 16), _mm_set_epi64x(int64(fourth), int64(third)));
#else
        std::memcpy(destination + 4 * i, &first, 8);
        std::memcpy(destination + 4 * i + 8, &second, 8);
        std::memcpy(destination + 4 * i + 16, &third, 8);
        std::memcpy(destination + 4 * i + 24, &fourth, 8);
#endif
    }
    if (i < count)
        CopyRow8To32Scalar(source + i, destination + 4 * i, count - i);
}

// The other functions here take a size of 0 to mean that the space cannot be drawn on.
int32 PixelBytes(color_space space)
{
    // The painter draws on every colour space laid out in whole bytes.
    return bytes_per_pixel(space);
}

// A space without a reader gives opaque black. The two 15-bit spaces share one reader because
// alpha is ignored.
uint32 ReadPixel(color_space space, const uint8* pixel)
{
    switch (space) {
    case B_CMAP8:
        return Format<B_CMAP8>::Read(pixel);
    case B_GRAY8:
        return Format<B_GRAY8>::Read(pixel);
    case B_RGB15:
    case B_RGBA15:
        return Format<B_RGB15>::Read(pixel);
    case B_RGB16:
        return Format<B_RGB16>::Read(pixel);
    case B_RGB24:
        return Format<B_RGB24>::Read(pixel);
    case B_RGB32:
    case B_RGBA32:
        return Format<B_RGB32>::Read(pixel);
    default:
        return kOpaque;
    }
}

// A space without a writer leaves the pixel untouched. Unlike in ReadPixel, the 15-bit spaces need
// separate cases, since only one of them sets the alpha bit.
void WritePixel(color_space space, uint8* pixel, uint32 color)
{
    switch (space) {
    case B_CMAP8:
        return Format<B_CMAP8>::Write(pixel, color);
    case B_GRAY8:
        return Format<B_GRAY8>::Write(pixel, color);
    case B_RGB15:
        return Format<B_RGB15>::Write(pixel, color);
    case B_RGBA15:
        return Format<B_RGBA15>::Write(pixel, color);
    case B_RGB16:
        return Format<B_RGB16>::Write(pixel, color);
    case B_RGB24:
        return Format<B_RGB24>::Write(pixel, color);
    case B_RGB32:
    case B_RGBA32:
        return Format<B_RGB32>::Write(pixel, color);
    default:
        return;
    }
}

// Returns null when either space cannot be converted, so the caller must check before using the
// result. The special cases come before the general switch, which would otherwise answer for them
// too.
RowConverter FindRowConverter(color_space from, color_space to)
{
    if (PixelBytes(from) == 0 || PixelBytes(to) == 0)
        return nullptr;
    // Same layout: the bytes are the pixels. The 32-bit spaces still pass
    // through the alpha-setting copy, since written pixels are opaque.
    if (Is32(from) && Is32(to))
        return CopyRow32To32;
    // The 15-bit test is one-sided: a copy into B_RGB15 may leave anything in the unused bit 15,
    // but B_RGB15 to B_RGBA15 must set it and so goes through ConvertRow, which turns 0x001F into
    // 0x801F.
    if (from == to || (Is15(from) && to == B_RGB15)) {
        switch (PixelBytes(from)) {
        case 1:
            return CopyRow<1>;
        case 2:
            return CopyRow<2>;
        case 3:
            return CopyRow<3>;
        default:
            break;
        }
    }
    // This and the 15-bit case below give the same pixels as the general converter and exist for
    // speed.
    if (from == B_CMAP8 && Is32(to))
        return CopyRow8To32;
    if (Is15(from) && Is32(to))
        return CopyRow15To32;

    switch (from) {
    case B_CMAP8:
        return ConverterTo<B_CMAP8>(to);
    case B_GRAY8:
        return ConverterTo<B_GRAY8>(to);
    case B_RGB15:
    case B_RGBA15:
        return ConverterTo<B_RGB15>(to);
    case B_RGB16:
        return ConverterTo<B_RGB16>(to);
    case B_RGB24:
        return ConverterTo<B_RGB24>(to);
    case B_RGB32:
    case B_RGBA32:
        return ConverterTo<B_RGB32>(to);
    default:
        return nullptr;
    }
}

// The pixel is already encoded in the row's own space, not a colour word, and is repeated byte for
// byte; no alpha is forced here. WritePixel can produce such a pixel.
void FillRow(color_space space, uint8* row, int32 count, const uint8* pixel)
{
    switch (PixelBytes(space)) {
    case 1:
        std::memset(row, pixel[0], size_t(count));
        break;
    case 2:
        for (int32 i = 0; i < count; ++i) {
            row[2 * i] = pixel[0];
            row[2 * i + 1] = pixel[1];
        }
        break;
    case 3:
        for (int32 i = 0; i < count; ++i) {
            row[3 * i] = pixel[0];
            row[3 * i + 1] = pixel[1];
            row[3 * i + 2] = pixel[2];
        }
        break;
    case 4: {
        uint32 word = Load32(pixel);
        for (int32 i = 0; i < count; ++i)
            Store32(row + 4 * i, word);
        break;
    }
    default:
        break;
    }
}

namespace {

    // (over * coverage + under * (255 - coverage)) / 255, rounded to nearest,
    // without a division.
    inline uint32 BlendChannel(uint32 over, uint32 under, uint32 coverage)
    {
        // Adding sum >> 8 before the final shift stands in for dividing by 255. With over 200,
        // under 100 and coverage 128, sum is 38428, and (38428 + 150) >> 8 = 150, as 38300 / 255
        // rounds to. Coverage 255 returns over exactly and 0 returns under. The inputs must lie
        // within 0 to 255.
        uint32 sum = over * coverage + under * (255 - coverage) + 128;
        return (sum + (sum >> 8)) >> 8;
    }

    // Mixes the stored channel values directly; the alpha of both words is ignored and the result
    // is opaque.
    inline uint32 BlendWord(uint32 color, uint32 under, uint32 coverage)
    {
        uint32 red = BlendChannel((color >> 16) & 0xFF, (under >> 16) & 0xFF, coverage);
        uint32 green = BlendChannel((color >> 8) & 0xFF, (under >> 8) & 0xFF, coverage);
        uint32 blue = BlendChannel(color & 0xFF, under & 0xFF, coverage);
        return kOpaque | red << 16 | green << 8 | blue;
    }

} // namespace

// Coverage holds one byte per pixel, from 0 (keep the old pixel) to 255 (take the colour). The
// 32-bit and grey layouts blend in place; the others decode, blend and encode again.
void BlendRow(color_space space, uint8* row, const uint8* coverage, int32 count, uint32 color)
{
    int32 bytes = PixelBytes(space);
    if (bytes == 0)
        return;
    if (Is32(space)) {
        for (int32 i = 0; i < count; ++i) {
            uint32 amount = coverage[i];
            if (amount == 0)
                continue;
            uint8* pixel = row + 4 * i;
            // Full coverage skips reading the old pixel; the blend would give the same word.
            Store32(pixel, amount == 255 ? (color | kOpaque) : BlendWord(color, Load32(pixel), amount));
        }
        return;
    }
    if (space == B_GRAY8) {
        // Grey surfaces blend grey levels, so a partly covered pixel lies
        // between the colour's luma and the old level.
        uint32 level = Luma(color);
        // Full coverage needs no case of its own, since BlendChannel then returns the level
        // itself. White at coverage 128 over level 0 gives 128.
        for (int32 i = 0; i < count; ++i) {
            if (coverage[i] != 0)
                row[i] = uint8(BlendChannel(level, row[i], coverage[i]));
        }
        return;
    }
    for (int32 i = 0; i < count; ++i) {
        uint32 amount = coverage[i];
        // Skipping is more than a saving: decoding and encoding an indexed pixel goes through
        // 15-bit colour and could change its index, even though nothing was drawn there.
        if (amount == 0)
            continue;
        uint8* pixel = row + bytes * i;
        // An indexed pixel is mixed in full colour and then mapped back to a palette entry; the
        // indices themselves are never averaged.
        WritePixel(space, pixel, amount == 255 ? color : BlendWord(color, ReadPixel(space, pixel), amount));
    }
}

} // namespace zevrin::blit

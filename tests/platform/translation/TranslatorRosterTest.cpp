/*
 * Runs the default translator roster over real image data. Encode and Decode wrap its two
 * directions: a bitmap goes through a BBitmapStream into memory, and encoded bytes come back
 * through an empty BBitmapStream as a new bitmap. Around them the tests check which formats are
 * listed, what identification accepts, how exactly pixels survive, that huge images are refused
 * early, and that threads can decode together. TranslatorFor finds translators by MIME type, so
 * the tests do not depend on id values.
 */
#include "platform/translation/TranslatorRoster.h"
#include "platform/app/DataIO.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/translation/BitmapStream.h"
#include "tests/platform/RunProgram.h"
#include "tests/platform/storage/TempDirectory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

BTranslatorRoster* Roster()
{
    return BTranslatorRoster::Default();
}

// The translator whose own format has this MIME type.
translator_id TranslatorFor(const char* mime)
{
    translator_id* ids = nullptr;
    int32 count = 0;
    EXPECT_EQ(Roster()->GetAllTranslators(&ids, &count), B_OK);
    // Stays 0 when nothing matches, which callers can take as not found.
    translator_id found = 0;
    for (int32 i = 0; i < count; i++) {
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        // The first input format is the translator's own file format; writers list the plain
        // bitmap second. The status is tested first because formats is still null after a failure.
        if (Roster()->GetInputFormats(ids[i], &formats, &formatCount) == B_OK && std::strcmp(formats[0].MIME, mime) == 0)
            found = ids[i];
    }
    delete[] ids;
    return found;
}

uint32 FormatOf(translator_id id)
{
    const translation_format* formats = nullptr;
    int32 count = 0;
    return Roster()->GetInputFormats(id, &formats, &count) == B_OK ? formats[0].type : 0;
}

// A bitmap of the size with every channel varying, alpha from alphaOf.
BBitmap* MakeBitmap(int32 width, int32 height, color_space space, uint8 (*alphaOf)(int32 x, int32 y))
{
    // The rectangle names the last pixel, not the size, hence the - 1: a width of 33 runs from 0
    // to 32.
    BBitmap* bitmap = new BBitmap(BRect(0, 0, float(width - 1), float(height - 1)), space);
    for (int32 y = 0; y < height; y++) {
        uint8* row = static_cast<uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow();
        for (int32 x = 0; x < width; x++) {
            if (space == B_CMAP8) {
                // One byte per pixel, a palette index that wraps at 256: x = 32, y = 4 gives 364,
                // stored as 108. alphaOf is not asked here.
                row[x] = uint8(x * 11 + y * 3);
                continue;
            }
            // Smooth, so that JPEG keeps it within a few levels.
            row[x * 4 + 0] = uint8(40 + x * 4);
            // Bytes lie in the order blue, green, red, alpha. The factors are small enough that a
            // 33 x 5 image never wraps: blue reaches 168, green 80, and red falls to 132. A wrap
            // would make a hard edge that JPEG blurs.
            row[x * 4 + 1] = uint8(60 + y * 5);
            row[x * 4 + 2] = uint8(200 - x * 2 - y);
            row[x * 4 + 3] = alphaOf(x, y);
        }
    }
    return bitmap;
}

// Encodes a bitmap through a translator; the stream owns the bitmap only
// for the call.
std::unique_ptr<BMallocIO> Encode(BBitmap* bitmap, translator_id id, status_t* status)
{
    auto encoded = std::make_unique<BMallocIO>();
    BBitmapStream stream(bitmap);
    *status = Roster()->Translate(id, &stream, nullptr, encoded.get(), FormatOf(id));
    BBitmap* back = nullptr;
    // Takes the bitmap back whatever the status, since the caller's unique_ptr goes on owning it.
    // Leaving it in the stream would have it deleted twice.
    stream.DetachBitmap(&back);
    // Writing leaves the position at the end, while reading starts from the current position.
    encoded->Seek(0, SEEK_SET);
    return encoded;
}

std::unique_ptr<BBitmap> Decode(BPositionIO* source, status_t* status)
{
    BBitmapStream stream;
    *status = Roster()->Translate(source, nullptr, nullptr, &stream, B_TRANSLATOR_BITMAP);
    BBitmap* bitmap = nullptr;
    // After a failed translation the pointer stays null, so callers get a null bitmap along with
    // the status.
    stream.DetachBitmap(&bitmap);
    return std::unique_ptr<BBitmap>(bitmap);
}

// A stream over bytes that counts the reads made of it.
class CountingStream : public BMemoryIO {
public:
    explicit CountingStream(const std::vector<uint8>& bytes)
        : BMemoryIO(static_cast<const void*>(bytes.data()), bytes.size())
    {
    }
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override
    {
        // Counts calls, not bytes, and counts them whatever they return.
        mReads++;
        return BMemoryIO::ReadAt(position, buffer, size);
    }
    int Reads() const { return mReads; }

private:
    int mReads = 0;
};

} // namespace

TEST(BTranslatorRoster, ListsOneTranslatorPerFormatFamily)
{
    translator_id* ids = nullptr;
    int32 count = 0;
    ASSERT_EQ(Roster()->GetAllTranslators(&ids, &count), B_OK);
    // Maps each MIME type to whether its translator also writes. Comparing the whole map at the
    // end catches an absent format, an unexpected one and a changed ability at once.
    std::map<std::string, bool> writes;
    for (int32 i = 0; i < count; i++) {
        const char* name = nullptr;
        const char* info = nullptr;
        int32 version = 0;
        ASSERT_EQ(Roster()->GetTranslatorInfo(ids[i], &name, &info, &version), B_OK);
        EXPECT_GT(std::strlen(name), 0u);
        EXPECT_GT(std::strlen(info), 0u);
        EXPECT_EQ(version, 100);

        const translation_format* inputs = nullptr;
        const translation_format* outputs = nullptr;
        int32 inputCount = 0, outputCount = 0;
        ASSERT_EQ(Roster()->GetInputFormats(ids[i], &inputs, &inputCount), B_OK);
        ASSERT_EQ(Roster()->GetOutputFormats(ids[i], &outputs, &outputCount), B_OK);
        SCOPED_TRACE(inputs[0].MIME);
        EXPECT_EQ(inputs[0].group, B_TRANSLATOR_BITMAP);
        EXPECT_EQ(outputs[0].type, B_TRANSLATOR_BITMAP) << "every translator reads its format into a bitmap";
        // Two outputs mean the bitmap and the translator's own format; a translator that just
        // reads lists the bitmap alone.
        bool writer = outputCount == 2;
        if (writer) {
            EXPECT_EQ(outputs[1].type, inputs[0].type);
            EXPECT_STREQ(outputs[1].MIME, inputs[0].MIME);
            EXPECT_EQ(inputCount, 2);
            EXPECT_EQ(inputs[1].type, B_TRANSLATOR_BITMAP);
        }
        writes[inputs[0].MIME] = writer;
    }
    delete[] ids;
    const std::map<std::string, bool> expected = {
        { "image/png", true },
        { "image/jpeg", true },
        { "image/bmp", true },
        { "image/gif", false },
        { "image/x-tga", false },
        { "image/tiff", true },
        { "image/webp", true },
        { "image/x-portable-anymap", false },
        { "image/x-qoi", false },
        { "image/vnd.zbrush.pcx", false },
    };
    EXPECT_EQ(writes, expected);

    const char* name = nullptr;
    const translation_format* formats = nullptr;
    // The info and version pointers may be null when the caller wants the name alone.
    EXPECT_EQ(Roster()->GetTranslatorInfo(9999, &name, nullptr, nullptr), B_NO_TRANSLATOR);
    EXPECT_EQ(Roster()->GetOutputFormats(9999, &formats, &count), B_NO_TRANSLATOR);
}

TEST(BTranslatorRoster, WritesAndReadsBackEveryFormat)
{
    enum class Alpha {
        // Alpha varies over the image, 0 included.
        Varying,
        // Alpha is 0 everywhere: an image never given any.
        None,
    };
    struct Case {
        const char* mime;
        color_space space;
        Alpha alpha;
        // When false, alpha is expected to come back as 255 for every pixel.
        bool keepsAlpha;
        // The largest difference allowed in a colour channel; alpha has to match exactly for every
        // format.
        int tolerance;
    };
    // RGB32 has no declared alpha, yet its fourth byte is kept when it varies. If it is 0
    // throughout, the image counts as opaque and reads back as 255, since keeping the zeros would
    // make it invisible.
    const Case cases[] = {
        { "image/png", B_RGB32, Alpha::Varying, true, 0 },
        { "image/png", B_RGB32, Alpha::None, false, 0 },
        { "image/png", B_RGBA32, Alpha::Varying, true, 0 },
        { "image/png", B_RGBA32, Alpha::None, false, 0 },
        { "image/png", B_CMAP8, Alpha::None, false, 0 },
        { "image/bmp", B_RGB32, Alpha::Varying, true, 0 },
        { "image/bmp", B_RGB32, Alpha::None, false, 0 },
        { "image/bmp", B_RGBA32, Alpha::Varying, true, 0 },
        { "image/bmp", B_CMAP8, Alpha::None, false, 0 },
        { "image/tiff", B_RGB32, Alpha::Varying, true, 0 },
        { "image/tiff", B_RGB32, Alpha::None, false, 0 },
        { "image/tiff", B_RGBA32, Alpha::Varying, true, 0 },
        { "image/tiff", B_CMAP8, Alpha::None, false, 0 },
        { "image/webp", B_RGB32, Alpha::Varying, true, 0 },
        { "image/webp", B_RGB32, Alpha::None, false, 0 },
        { "image/webp", B_RGBA32, Alpha::Varying, true, 0 },
        { "image/webp", B_CMAP8, Alpha::None, false, 0 },
        { "image/jpeg", B_RGB32, Alpha::Varying, false, 6 },
        { "image/jpeg", B_RGB32, Alpha::None, false, 6 },
    };
    const color_map* map = system_colors();
    for (const Case& c : cases) {
        // None of these widths is a multiple of four, so a one-byte-per-pixel row does not fill
        // whole 4-byte units. Code that confuses width with row length shows up here.
        for (int32 width : { 1, 13, 33 }) {
            SCOPED_TRACE(std::string(c.mime) + " space " + std::to_string(c.space) + " width " + std::to_string(width)
                + (c.alpha == Alpha::Varying ? " varying alpha" : " no alpha"));
            constexpr int32 kHeight = 5;
            // The unary plus turns each lambda into a plain function pointer, giving both branches
            // one type. Varying alpha wraps at 256: x = 12, y = 4 gives 284, stored as 28. Even at
            // width 1 it runs 0, 50, 100, 150, 200 down the rows.
            auto alpha = c.alpha == Alpha::Varying ? +[](int32 x, int32 y) { return uint8(x * 7 + y * 50); }
                                                   : +[](int32, int32) { return uint8(0); };
            std::unique_ptr<BBitmap> original(MakeBitmap(width, kHeight, c.space, alpha));
            translator_id id = TranslatorFor(c.mime);
            ASSERT_NE(id, 0u);

            status_t status;
            std::unique_ptr<BMallocIO> encoded = Encode(original.get(), id, &status);
            ASSERT_EQ(status, B_OK);
            EXPECT_EQ(encoded->Position(), 0);
            translator_info info;
            ASSERT_EQ(Roster()->Identify(encoded.get(), nullptr, &info), B_OK);
            EXPECT_EQ(info.translator, id);
            EXPECT_STREQ(info.MIME, c.mime);
            EXPECT_EQ(encoded->Position(), 0) << "Identify leaves the position";

            std::unique_ptr<BBitmap> decoded = Decode(encoded.get(), &status);
            ASSERT_EQ(status, B_OK);
            ASSERT_NE(decoded, nullptr);
            // Every source, palette images included, decodes to four bytes per pixel, which is
            // what the indexing of out below relies on.
            ASSERT_EQ(decoded->ColorSpace(), B_RGB32);
            ASSERT_EQ(decoded->Bounds().IntegerWidth() + 1, width);
            int worst = 0;
            for (int32 y = 0; y < kHeight; y++) {
                const uint8* in = static_cast<const uint8*>(original->Bits()) + y * original->BytesPerRow();
                const uint8* out = static_cast<const uint8*>(decoded->Bits()) + y * decoded->BytesPerRow();
                for (int32 x = 0; x < width; x++) {
                    uint8 want[4];
                    if (c.space == B_CMAP8) {
                        // The palette index is resolved to its colour, as the decoded image has no
                        // palette to compare indexes with.
                        rgb_color color = map->color_list[in[x]];
                        want[0] = color.blue, want[1] = color.green, want[2] = color.red;
                    } else {
                        std::memcpy(want, in + x * 4, 3);
                    }
                    // The fourth byte is read just when alpha is kept. No B_CMAP8 case sets that,
                    // which matters because in has one byte per pixel there.
                    want[3] = c.keepsAlpha ? in[x * 4 + 3] : 255;
                    for (int i = 0; i < 3; i++)
                        worst = std::max(worst, std::abs(int(out[x * 4 + i]) - int(want[i])));
                    ASSERT_EQ(out[x * 4 + 3], want[3]) << "alpha at (" << x << ", " << y << ")";
                }
            }
            // With a tolerance of 0 this also covers pixels whose alpha is 0, so a path that
            // multiplied colours by alpha and lost them would fail.
            EXPECT_LE(worst, c.tolerance) << "colours, transparent pixels included";
        }
    }
}

TEST(BTranslatorRoster, ListsTheFormatsEachTranslatorWrites)
{
    struct Case {
        const char* mime;
        uint32 type;
        const char* name;
    };
    const Case cases[] = {
        { "image/png", four_char_code("PNG "), "PNG image" },
        { "image/jpeg", four_char_code("JPEG"), "JPEG image" },
        { "image/bmp", four_char_code("BMP "), "BMP image" },
        { "image/tiff", four_char_code("TIFF"), "TIFF image" },
        { "image/webp", four_char_code("WEBP"), "WebP image" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        const translation_format* outputs = nullptr;
        int32 count = 0;
        ASSERT_EQ(Roster()->GetOutputFormats(TranslatorFor(c.mime), &outputs, &count), B_OK);
        // Has to hold before outputs[1] is read below.
        ASSERT_EQ(count, 2);
        EXPECT_EQ(outputs[1].type, c.type);
        EXPECT_EQ(outputs[1].group, B_TRANSLATOR_BITMAP);
        EXPECT_STREQ(outputs[1].MIME, c.mime);
        EXPECT_STREQ(outputs[1].name, c.name);
        EXPECT_GT(outputs[1].quality, 0.0f);
        EXPECT_GT(outputs[1].capability, 0.0f);
    }
    // Asking a translator for a format it does not write.
    std::unique_ptr<BBitmap> bitmap(MakeBitmap(2, 2, B_RGB32, [](int32, int32) { return uint8(255); }));
    BBitmapStream stream(bitmap.get());
    BMallocIO out;
    EXPECT_EQ(Roster()->Translate(TranslatorFor("image/png"), &stream, nullptr, &out, four_char_code("TIFF")),
        B_NO_TRANSLATOR);
    BBitmap* back = nullptr;
    // Both stream and the unique_ptr point at the bitmap, so the stream must give it up before the
    // scope ends.
    stream.DetachBitmap(&back);
}

TEST(BTranslatorRoster, IdentifiesByContentWithinTheHints)
{
    std::unique_ptr<BBitmap> bitmap(MakeBitmap(4, 4, B_RGB32, [](int32, int32) { return uint8(255); }));
    status_t status;
    translator_id png = TranslatorFor("image/png");
    std::unique_ptr<BMallocIO> encoded = Encode(bitmap.get(), png, &status);
    ASSERT_EQ(status, B_OK);

    struct Case {
        const char* name;
        uint32 typeHint;
        const char* mimeHint;
        uint32 wantType;
        status_t status;
    };
    // A zero or null hint sets no limit. Wanting a bitmap succeeds because the PNG translator
    // produces one. Wanting JPEG fails although another translator writes it, as a single
    // translator has to both read the data and give the wanted type.
    const Case cases[] = {
        { "no hints", 0, nullptr, 0, B_OK },
        { "its own type", 0, "image/png", 0, B_OK },
        { "case does not matter", 0, "IMAGE/PNG", 0, B_OK },
        { "a bare supertype", 0, "image", 0, B_OK },
        { "an empty hint is none", 0, "", 0, B_OK },
        { "another type", 0, "image/jpeg", 0, B_NO_TRANSLATOR },
        { "not an image type", 0, "application/octet-stream", 0, B_NO_TRANSLATOR },
        { "its format code", four_char_code("PNG "), nullptr, 0, B_OK },
        { "another format code", four_char_code("JPEG"), nullptr, 0, B_NO_TRANSLATOR },
        { "wanting a bitmap", 0, nullptr, B_TRANSLATOR_BITMAP, B_OK },
        { "wanting another file format", 0, nullptr, four_char_code("JPEG"), B_NO_TRANSLATOR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        translator_info info {};
        EXPECT_EQ(Roster()->Identify(encoded.get(), nullptr, &info, c.typeHint, c.mimeHint, c.wantType), c.status);
        if (c.status == B_OK) {
            EXPECT_EQ(info.translator, png);
            EXPECT_EQ(info.type, four_char_code("PNG "));
            EXPECT_EQ(info.group, B_TRANSLATOR_BITMAP);
        }
    }

    // The image need not start the stream: it is looked for at the position.
    BMallocIO shifted;
    shifted.Write("garbage!", 8);
    shifted.Write(encoded->Buffer(), encoded->BufferLength());
    // Moves past the eight bytes of garbage to where the image starts.
    shifted.Seek(8, SEEK_SET);
    translator_info info;
    ASSERT_EQ(Roster()->Identify(&shifted, nullptr, &info), B_OK);
    // Identify has to put the position back at 8, because the Decode below starts reading from
    // there.
    EXPECT_EQ(shifted.Position(), 8);
    std::unique_ptr<BBitmap> decoded = Decode(&shifted, &status);
    EXPECT_EQ(status, B_OK);
    EXPECT_NE(decoded, nullptr);

    // A bitmap stream goes to the writers.
    BBitmapStream stream(bitmap.release());
    // The stream was given the bitmap with release(), so it is the sole owner and nothing is
    // detached here. The wanted type picks among the writers, since all of them accept a bitmap.
    ASSERT_EQ(Roster()->Identify(&stream, nullptr, &info, 0, nullptr, four_char_code("BMP ")), B_OK);
    EXPECT_EQ(info.type, B_TRANSLATOR_BITMAP);
    EXPECT_EQ(info.translator, TranslatorFor("image/bmp"));
    // GIF is read but not written, so no translator can take this bitmap there.
    EXPECT_EQ(Roster()->Identify(&stream, nullptr, &info, 0, nullptr, four_char_code("GIF ")), B_NO_TRANSLATOR);

    const uint8 noise[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };
    BMemoryIO garbage(static_cast<const void*>(noise), sizeof(noise));
    EXPECT_EQ(Roster()->Identify(&garbage, nullptr, &info), B_NO_TRANSLATOR);
    EXPECT_EQ(Roster()->Translate(&garbage, nullptr, nullptr, &shifted, B_TRANSLATOR_BITMAP), B_NO_TRANSLATOR);
    EXPECT_EQ(Roster()->Identify(nullptr, nullptr, &info), B_BAD_VALUE);
}

TEST(BTranslatorRoster, RefusesEnormousImagesFromTheirHeader)
{
    auto le16 = [](uint32 v) { return std::vector<uint8> { uint8(v), uint8(v >> 8) }; };
    // Little-endian and big-endian forms differ per file format: 100000 is 0x186A0, so le32 gives
    // A0 86 01 00 and be32 gives 00 01 86 A0.
    auto le32 = [](uint32 v) { return std::vector<uint8> { uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24) }; };
    auto be32 = [](uint32 v) { return std::vector<uint8> { uint8(v >> 24), uint8(v >> 16), uint8(v >> 8), uint8(v) }; };
    auto join = [](std::initializer_list<std::vector<uint8>> parts) {
        std::vector<uint8> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        // Room for a decoder that would start reading the pixels.
        all.resize(all.size() + 64, 0);
        return all;
    };
    auto text = [](const char* s) { return std::vector<uint8>(s, s + std::strlen(s)); };

    // clang-format off
    struct Case {
        const char* name;
        std::vector<uint8> bytes;
    };
    // The sizes follow how each format stores them. PCX holds the last coordinate, so 65534 - 0 +
    // 1 is 65535. WebP holds the size less one in three bytes: 0x01869F is 99999. A negative BMP
    // height means rows stored from the top, so its magnitude is what must be checked.
    const Case cases[] = {
        { "PNG 100000 x 100000", join({ { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }, be32(13), text("IHDR"),
            be32(100000), be32(100000), { 8, 6, 0, 0, 0 }, be32(0) }) },
        { "PNG 8193 x 8192, sides allowed but too many pixels", join({ { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' },
            be32(13), text("IHDR"), be32(8193), be32(8192), { 8, 6, 0, 0, 0 }, be32(0) }) },
        { "JPEG 65535 x 65535", join({ { 0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0 },           // SOI, an empty APP0
            { 0xff, 0xc0, 0, 17, 8, 0xff, 0xff, 0xff, 0xff, 3 } }) },                      // SOF0: 8 bits, height, width
        { "GIF 65535 x 65535", join({ text("GIF89a"), le16(65535), le16(65535), { 0, 0, 0 },
            { 0x21, 0xf9, 4, 0, 0, 0, 0, 0 },                                                // graphic control extension
            { 0x2c }, le16(0), le16(0), le16(65535), le16(65535), { 0, 8 } }) },             // image descriptor
        { "BMP 100000 x 100000", join({ text("BM"), le32(0), le32(0), le32(54), le32(40), le32(100000), le32(100000),
            le16(1), le16(24), le32(0), le32(0), le32(0), le32(0), le32(0), le32(0) }) },
        { "BMP 100000 x -100000", join({ text("BM"), le32(0), le32(0), le32(54), le32(40), le32(100000),
            le32(uint32(-100000)), le16(1), le16(24), le32(0), le32(0), le32(0), le32(0), le32(0), le32(0) }) },
        { "TGA 65535 x 65535", join({ { 0, 0, 2, 0, 0, 0, 0, 0 }, le16(0), le16(0), le16(65535), le16(65535), { 24, 0x20 } }) },
        { "TIFF 100000 x 100000", join({ text("II"), le16(42), le32(8), le16(2),
            le16(256), le16(4), le32(1), le32(100000), le16(257), le16(4), le32(1), le32(100000), le32(0) }) },
        { "WebP 100000 x 100000", join({ text("RIFF"), le32(30), text("WEBPVP8X"), le32(10), le32(0),
            { 0x9f, 0x86, 0x01 }, { 0x9f, 0x86, 0x01 } }) },                                 // 99999 + 1, twice
        { "PNM 100000 x 100000", join({ text("P6\n# a comment\n100000 100000\n255\n") }) },
        { "QOI 100000 x 100000", join({ text("qoif"), be32(100000), be32(100000), { 4, 0 } }) },
        { "PCX 65535 x 65535", join({ { 0x0a, 5, 1, 8 }, le16(0), le16(0), le16(65534), le16(65534) }) },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One counter spans both Identify and Translate, so the limit on reads below applies to
        // the two together.
        CountingStream source(c.bytes);
        translator_info info;
        // An oversized image is still recognised; the refusal belongs to Translate, which reports
        // bad data rather than an unknown format.
        ASSERT_EQ(Roster()->Identify(&source, nullptr, &info), B_OK) << "still recognised";
        BBitmapStream destination;
        EXPECT_EQ(Roster()->Translate(&source, &info, nullptr, &destination, B_TRANSLATOR_BITMAP), B_ILLEGAL_DATA);
        // The header is read and nothing more: no decoder ran.
        EXPECT_LE(source.Reads(), 4);
        BBitmap* bitmap = nullptr;
        // The refusal comes before any header reaches the destination, so it has no bitmap to
        // give.
        EXPECT_EQ(destination.DetachBitmap(&bitmap), B_ERROR);
    }
}

TEST(BTranslatorRoster, NeedsNoDisplay)
{
    // Were SDL's video set up for decoding, this driver would make it fail.
    std::optional<std::string> oldDriver;
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    if (const char* value = std::getenv("SDL_VIDEODRIVER"))
        oldDriver = value;
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");

    std::unique_ptr<BBitmap> bitmap(MakeBitmap(3, 3, B_RGB32, [](int32, int32) { return uint8(255); }));
    status_t status;
    std::unique_ptr<BMallocIO> encoded = Encode(bitmap.get(), TranslatorFor("image/png"), &status);
    // These checks do not stop the test on failure, so the driver variable is still restored at
    // the end for the tests that run after it.
    EXPECT_EQ(status, B_OK);
    std::unique_ptr<BBitmap> decoded = Decode(encoded.get(), &status);
    EXPECT_EQ(status, B_OK);
    EXPECT_NE(decoded, nullptr);

    if (oldDriver)
        ::setenv("SDL_VIDEODRIVER", oldDriver->c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
}

TEST(BTranslatorRoster, TranslatesOnSeveralThreadsAtOnce)
{
    std::unique_ptr<BBitmap> bitmap(MakeBitmap(24, 16, B_RGB32, [](int32, int32) { return uint8(255); }));
    // Encoding is finished before the threads start; from then on the buffers are just read, so
    // they can be shared without a lock.
    std::vector<std::unique_ptr<BMallocIO>> files;
    for (const char* mime : { "image/png", "image/jpeg", "image/bmp", "image/tiff", "image/webp" }) {
        status_t status;
        files.push_back(Encode(bitmap.get(), TranslatorFor(mime), &status));
        ASSERT_EQ(status, B_OK) << mime;
    }
    std::atomic<int> decoded { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; round++) {
                // Starting at t puts different formats side by side: in round 0 thread 0 decodes
                // PNG while thread 1 decodes JPEG. Ten rounds over five files take each thread
                // through every format twice.
                const BMallocIO& file = *files[size_t(t + round) % files.size()];
                // Each decode has its own stream, because a shared one would have a single
                // position for all threads.
                BMemoryIO source(file.Buffer(), file.BufferLength());
                status_t status;
                if (Decode(&source, &status) != nullptr && status == B_OK)
                    decoded++;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Six threads times ten rounds. A failed decode just lowers the count, so the threads
    // themselves assert nothing.
    EXPECT_EQ(decoded.load(), 60);
}

TEST(BTranslatorRoster, ReadsTiffWithUnassociatedAlphaAsStored)
{
    // Two rows of four pixels, red, green, blue, alpha: half, none, full
    // and a quarter alpha, so multiplied colours would show.
    // clang-format off
    const std::vector<uint8> rgba = {
        200, 100,  50, 128,   10,  20,  30,   0,  255, 255, 255, 255,    1,   2,   3,  64,
         90, 180, 240,  17,  250,   5, 128, 200,    0,   0,   0,   1,   77,  66,  55, 254,
    };
    // clang-format on
    TempDirectory temp;
    // Built from iterators so that zero bytes are kept; the file is 8 pixels of 4 bytes with no
    // header, which is why the command states size and depth.
    std::string raw = temp.Write("pixels.rgba", std::string(rgba.begin(), rgba.end()));
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    // The same pixels in three layouts. A 16 x 16 tile is larger than the 4 x 2 image, so the
    // reader has to drop the part of the tile outside it.
    const Case cases[] = {
        { "unassociated, deflate", { "-define", "tiff:alpha=unassociated", "-compress", "zip" } },
        { "unassociated, uncompressed", { "-define", "tiff:alpha=unassociated", "-compress", "none" } },
        { "unassociated, in tiles", { "-define", "tiff:alpha=unassociated", "-define", "tiff:tile-geometry=16x16" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tiff = temp / "image.tif";
        std::vector<std::string> command = { zevrin::test::kImageMagick, "-size", "4x2", "-depth", "8", "rgba:" + raw,
            "-type", "TrueColorAlpha" };
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(tiff);
        ASSERT_EQ(zevrin::test::RunProgram(command), 0);

        BFile file(tiff.c_str(), B_READ_ONLY);
        ASSERT_EQ(file.InitCheck(), B_OK);
        status_t status;
        std::unique_ptr<BBitmap> decoded = Decode(&file, &status);
        ASSERT_EQ(status, B_OK);
        ASSERT_NE(decoded, nullptr);
        for (int32 y = 0; y < 2; y++) {
            const uint8* row = static_cast<const uint8*>(decoded->Bits()) + y * decoded->BytesPerRow();
            for (int32 x = 0; x < 4; x++) {
                // Four pixels to a row and four bytes to a pixel: pixel (1, 1) starts at (1 * 4 +
                // 1) * 4 = 20, which is 250, 5, 128, 200.
                const uint8* want = &rgba[size_t(y * 4 + x) * 4];
                const uint8* got = row + x * 4;
                // The bitmap holds blue first, so indexes 2, 1, 0 put it in the red, green, blue
                // order of the source. Had red 200 been multiplied by alpha 128, it would arrive
                // as about 100.
                EXPECT_EQ((std::vector<int> { got[2], got[1], got[0], got[3] }),
                    (std::vector<int> { want[0], want[1], want[2], want[3] }))
                    << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(TranslatorRoster, GifsOfEveryKindPassTheCodeCheckAndDecode)
{
    // The check of a GIF's LZW codes before decoding must let every sound
    // stream through: full tables that restart, the widest codes, the
    // narrowest, interlaced rows and frames that are not the whole screen.
    TempDirectory temp;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int32 width;
        int32 height;
    };
    // The last case crops a 20 x 10 frame at (5, 7) out of a 40 x 30 screen. The bitmap is
    // expected to have the frame's size, not the screen's.
    const Case cases[] = {
        { "noise, 256 colours", { "-size", "300x200", "xc:", "+noise", "Random", "-colors", "256" }, 300, 200 },
        { "gradient", { "-size", "97x61", "gradient:red-blue" }, 97, 61 },
        { "two colours", { "-size", "33x17", "pattern:checkerboard", "-colors", "2" }, 33, 17 },
        { "interlaced", { "-size", "64x48", "plasma:fractal", "-seed", "4", "-interlace", "GIF" }, 64, 48 },
        { "one pixel", { "-size", "1x1", "xc:green" }, 1, 1 },
        { "a frame inside the screen", { "-size", "40x30", "xc:white", "-crop", "20x10+5+7" }, 20, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same name, so the exit status is asserted before opening;
        // otherwise a failed command would leave the previous case's image to be decoded.
        std::string gif = temp / "image.gif";
        std::vector<std::string> command = { zevrin::test::kImageMagick };
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        command.push_back(gif);
        ASSERT_EQ(zevrin::test::RunProgram(command), 0);
        BFile file(gif.c_str(), B_READ_ONLY);
        ASSERT_EQ(file.InitCheck(), B_OK);
        status_t status;
        std::unique_ptr<BBitmap> decoded = Decode(&file, &status);
        ASSERT_EQ(status, B_OK);
        ASSERT_NE(decoded, nullptr);
        // IntegerWidth is the distance between the edge pixels, one less than their number, so a
        // one-pixel image reports 0.
        EXPECT_EQ(decoded->Bounds().IntegerWidth() + 1, c.width);
        EXPECT_EQ(decoded->Bounds().IntegerHeight() + 1, c.height);
    }
}

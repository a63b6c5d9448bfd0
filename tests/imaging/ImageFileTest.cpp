/*
 * Loads small sample images through MImage::Initialize and holds the result to RGBA bytes stored
 * beside each sample, so the expected pixels do not come from the loader under test. Loads at one
 * and two bytes per pixel are compared with reductions the tests make themselves from the
 * four-byte load. The other tests feed damaged, mistyped or absurdly large files and expect a
 * false return and an invalid image, or, where only the recorded type is wrong, the right pixels.
 * Files written by a test go into a TempDirectory of its own.
 */
#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "imaging/Reduce.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"

#include "tests/platform/storage/TempDirectory.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The sample images of inputs/ (see make-inputs.sh): 13 x 7 pixels, each
// beside the RGBA bytes ImageMagick decodes from it.
constexpr int32 kWidth = 13;
constexpr int32 kHeight = 7;

// The file name is relative to the inputs directory, and the same name with ".rgba" appended holds
// the expected pixels. A new entry needs both files, at 13 x 7 pixels, because the tests below
// check every entry against kWidth and kHeight.
struct Sample {
    const char* file;
    // Largest difference allowed in a colour channel: 0 for lossless formats.
    int tolerance;
};

// clang-format off
const Sample kSamples[] = {
    { "sample.png",         0 },
    { "sample-palette.png", 0 },
    { "sample.jpg",         4 },
    { "sample.gif",         0 },
    { "sample.bmp",         0 },
    { "sample-alpha.bmp",   0 },
    { "sample.tga",         0 },
    { "sample-rle.tga",     0 },
    { "sample.tif",         0 },
    { "sample.webp",        0 },
    { "sample.ppm",         0 },
    { "sample.pgm",         0 },
    { "sample.pbm",         0 },
    { "sample.qoi",         0 },
    { "sample.pcx",         0 },
    { "sample-palette.pcx", 0 },
};
// clang-format on

std::string InputPath(const std::string& file)
{
    // The build has to define ZEVRIN_TEST_INPUTS as a string naming the directory, without relying
    // on a trailing slash.
    return std::string(ZEVRIN_TEST_INPUTS) + "/" + file;
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces make a default istreambuf_iterator, which marks end of stream. A file that
    // cannot be opened gives an empty vector, which the size checks of the callers then report.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a test loads it. Opening also truncates, so a shorter variant
    // written to a reused path keeps no tail of the longer one.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every pixel of a depth-4 image against RGBA bytes. The colour of a fully
// transparent pixel is not compared: formats keep different colours there.
void ExpectPixels(MImage& image, const std::vector<unsigned char>& rgba, int tolerance)
{
    ASSERT_EQ(image.GetPixelBytes(), 4);
    // Guards the indexing below: a 13 x 7 sample needs 364 bytes, and a missing .rgba file has
    // none. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(rgba.size(), size_t(image.GetWidth() * image.GetHeight() * 4));
    Mt_image* record = image.GetImage();
    int mismatches = 0;
    for (int32 y = 0; y < record->height; y++) {
        for (int32 x = 0; x < record->width; x++) {
            const unsigned char* got = record->rows[y] + x * 4;
            const unsigned char* want = &rgba[size_t(y * record->width + x) * 4];
            // Memory order of B_RGB32 is blue, green, red, alpha.
            int channels[4][2] = { { got[2], want[0] }, { got[1], want[1] }, { got[0], want[2] }, { got[3], want[3] } };
            // Starting at 3 for a transparent pixel skips red, green and blue but still checks
            // alpha. Alpha gets no tolerance even where the colours do, as in the JPEG sample.
            for (int c = want[3] == 0 ? 3 : 0; c < 4; c++) {
                // The count goes up only when the difference is too large, since && stops before
                // it otherwise. The first five bad channels are printed in detail and the rest are
                // just counted.
                if (std::abs(channels[c][0] - channels[c][1]) > (c == 3 ? 0 : tolerance) && mismatches++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel "
                                  << "RGBA"[c] << ": got "
                                  << channels[c][0] << ", want " << channels[c][1];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

bool SamePixels(MImage& a, MImage& b)
{
    // An invalid image equals nothing, not even another invalid one, so two failed loads cannot
    // pass as a match. The test comes first because the row loop needs both images to have the
    // same shape.
    if (!a.IsValid() || !b.IsValid() || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()
        || a.GetPixelBytes() != b.GetPixelBytes())
        return false;
    // Only the pixel bytes of a row are compared, for example 26 for 13 pixels of two bytes. Bytes
    // that may follow them before the next row are left out.
    size_t rowLength = size_t(a.GetWidth() * a.GetPixelBytes());
    for (int32 y = 0; y < a.GetHeight(); y++) {
        if (std::memcmp(a.GetImage()->rows[y], b.GetImage()->rows[y], rowLength) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(ImageFile, LoadsEveryFormatAtDepth4AsDecodedElsewhere)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        MImage image;
        ASSERT_TRUE(image.Initialize(InputPath(sample.file).c_str(), 4));
        EXPECT_EQ(image.GetWidth(), kWidth);
        EXPECT_EQ(image.GetHeight(), kHeight);
        ASSERT_NE(image.GetBitmap(), nullptr);
        EXPECT_EQ(image.GetBitmap()->ColorSpace(), B_RGB32);
        EXPECT_EQ(image.GetBits(), image.GetBitmap()->Bits()) << "the image adopts the translators' bitmap";
        ExpectPixels(image, ReadBytes(InputPath(std::string(sample.file) + ".rgba")), sample.tolerance);
    }
}

TEST(ImageFile, LowerDepthsAreTheReductionOfTheDepth4Image)
{
    // The expected 8-bit image is reduced with the system palette, so a load at depth 1 matches
    // only if it ends up with the same palette indices.
    Mt_palette* palette = MPalette::GetSystemPalette()->GetPalette();
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        std::string path = InputPath(sample.file);
        MImage full;
        ASSERT_TRUE(full.Initialize(path.c_str(), 4));

        MImage expected16, expected8;
        ASSERT_TRUE(expected16.InitRaw(kWidth, kHeight, 2));
        ASSERT_TRUE(expected8.InitRaw(kWidth, kHeight, 1));
        // The leading flags differ, false for 16 bits and true for 8. They are part of what is
        // pinned down: a load that reduced with other settings would give different pixels
        // wherever the flag matters.
        Mr_Reduce32To16(false, full.GetImage(), expected16.GetImage());
        Mr_Reduce32To8(true, full.GetImage(), expected8.GetImage(), palette);

        MImage loaded16, loaded8, again8;
        ASSERT_TRUE(loaded16.Initialize(path.c_str(), 2));
        ASSERT_TRUE(loaded8.Initialize(path.c_str(), 1));
        // The second load of the same file shows up state carried over from the first, which a
        // single comparison with the expected image could miss.
        ASSERT_TRUE(again8.Initialize(path.c_str(), 1));
        ASSERT_NE(loaded8.GetBitmap(), nullptr);
        EXPECT_EQ(loaded8.GetBitmap()->ColorSpace(), B_CMAP8);
        EXPECT_TRUE(SamePixels(loaded16, expected16));
        EXPECT_TRUE(SamePixels(loaded8, expected8));
        EXPECT_TRUE(SamePixels(loaded8, again8)) << "the dither restarts with every load";
    }
}

TEST(ImageFile, FailuresLeaveTheImageInvalid)
{
    TempDirectory temp;
    std::string empty = temp / "empty";
    WriteBytes(empty, {});
    std::string text = temp / "text";
    WriteBytes(text, { 'h', 'e', 'l', 'l', 'o', '\n' });
    std::string png = InputPath("sample.png");

    struct Case {
        const char* name;
        std::string path;
        int32 depth;
    };
    // The wrong depths are paired with a good PNG, so that the depth is the only reason for those
    // loads to fail. Depth counts bytes per pixel, which is why 8 is refused while 1, 2 and 4 load
    // elsewhere.
    const Case cases[] = {
        { "missing file", temp / "missing", 4 },
        { "missing file at depth 1", temp / "missing", 1 },
        { "empty file", empty, 4 },
        { "not an image", text, 1 },
        { "a directory", temp.Path(), 4 },
        { "depth 3", png, 3 },
        { "depth 0", png, 0 },
        { "depth 8", png, 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MImage image;
        // The image is made valid first. On a fresh one the checks below could pass without the
        // failed load having released anything.
        ASSERT_TRUE(image.Initialize(4, 4, 4));
        EXPECT_FALSE(image.Initialize(c.path.c_str(), c.depth));
        EXPECT_FALSE(image.IsValid()) << "what the image held is released";
        EXPECT_EQ(image.GetBitmap(), nullptr);
        EXPECT_EQ(image.GetWidth(), -1);
    }
    MImage image;
    EXPECT_FALSE(image.Initialize(nullptr, 4));
}

TEST(ImageFile, TruncatedAndCorruptFilesFailCleanly)
{
    TempDirectory temp;
    // The fixed seed makes the noise the same on every run. One generator serves the whole table,
    // so adding, removing or resizing a sample changes the noise of those after it.
    std::mt19937 random(20261222);
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        std::vector<unsigned char> bytes = ReadBytes(InputPath(sample.file));
        // The first variant takes 12 bytes by iterator arithmetic, which is only valid if the file
        // is at least that long.
        ASSERT_GT(bytes.size(), 16u);

        struct Variant {
            const char* name;
            std::vector<unsigned char> bytes;
        };
        std::vector<Variant> variants;
        variants.push_back({ "first 12 bytes", { bytes.begin(), bytes.begin() + 12 } });
        variants.push_back({ "cut in half", { bytes.begin(), bytes.begin() + bytes.size() / 2 } });
        // The magic kept, so the format is still recognised; the rest noise.
        std::vector<unsigned char> noise = bytes;
        for (size_t i = 4; i < noise.size(); i++)
            noise[i] = static_cast<unsigned char>(random());
        variants.push_back({ "noise after the magic", noise });

        for (const Variant& variant : variants) {
            SCOPED_TRACE(variant.name);
            std::string path = temp / "broken";
            WriteBytes(path, variant.bytes);
            // Depth 4 keeps the decoded pixels while depth 1 needs a reduction as well, so the
            // failure has to come through on both routes.
            for (int32 depth : { 4, 1 }) {
                MImage image;
                EXPECT_FALSE(image.Initialize(path.c_str(), depth)) << "depth " << depth;
                EXPECT_FALSE(image.IsValid());
            }
        }
    }
}

TEST(ImageFile, EnormousDeclaredSizeFailsBeforeDecoding)
{
    // clang-format off
    const std::vector<unsigned char> header = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
        0, 0, 0, 13, 'I', 'H', 'D', 'R',
        0x00, 0x01, 0x86, 0xa0,   // width 100000
        0x00, 0x01, 0x86, 0xa0,   // height 100000
        8, 6, 0, 0, 0,            // 8 bits, RGBA, deflate, no filter, no interlace
        0x00, 0x00, 0x00, 0x00,   // CRC (never reached)
        0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82,
    };
    // clang-format on
    TempDirectory temp;
    std::string path = temp / "enormous.png";
    WriteBytes(path, header);
    MImage image;
    // At four bytes per pixel the declared size comes to 40,000,000,000 bytes, far beyond what a
    // 32-bit count can hold. The header alone has to be enough for the refusal.
    EXPECT_FALSE(image.Initialize(path.c_str(), 4));
    EXPECT_FALSE(image.Initialize(path.c_str(), 1));
    EXPECT_FALSE(image.IsValid());
}

TEST(ImageFile, FileTypeIsAHintThatContentOverrides)
{
    TempDirectory temp;
    std::vector<unsigned char> bytes = ReadBytes(InputPath("sample.png"));
    std::vector<unsigned char> rgba = ReadBytes(InputPath("sample.png.rgba"));

    // The null entry stays first: the loop reuses one path, and at that point no type has been set
    // on it yet.
    const char* types[] = { nullptr, "image/png", "image/jpeg", "application/octet-stream", "image" };
    for (const char* type : types) {
        SCOPED_TRACE(type != nullptr ? type : "no type");
        std::string path = temp / "texture";
        WriteBytes(path, bytes);
        BNode node(path.c_str());
        if (type != nullptr) {
            ASSERT_EQ(BNodeInfo(&node).SetType(type), B_OK);
        }
        MImage image;
        ASSERT_TRUE(image.Initialize(path.c_str(), 4));
        ExpectPixels(image, rgba, 0);
    }

    // A type longer than the hint buffer is cut short and matches nothing.
    std::string path = temp / "long-type";
    WriteBytes(path, bytes);
    BNode node(path.c_str());
    // The type has 256 characters, 257 bytes with its terminator. It is written as a raw attribute
    // instead of through BNodeInfo, and WriteAttr must report all 257 bytes so that the full
    // length is really stored.
    std::string longType = "image/" + std::string(250, 'x');
    ASSERT_EQ(node.WriteAttr("SYS:TYPE", B_MIME_STRING_TYPE, 0, longType.c_str(), longType.size() + 1),
        ssize_t(longType.size() + 1));
    MImage image;
    EXPECT_TRUE(image.Initialize(path.c_str(), 4));
}

TEST(ImageFile, FuzzCrashersFailCleanly)
{
    // Inputs the translation fuzzer found, each named for what it broke.
    const char* crashers[] = {
        "gif-code-size-one-widens-late.gif",
        "gif-codes-naming-entries-not-made.gif",
        "gif-lzw-code-size-zero.gif",
        "jpeg-sniffed-as-svg.jpg",
        "pcx-bytes-per-line-beyond-int16.pcx",
        "pcx-negative-bytes-per-line.pcx",
        "tga-run-length-past-the-end.tga",
    };
    for (const char* crasher : crashers) {
        SCOPED_TRACE(crasher);
        MImage image;
        // Two things are asked of each input: the process survives the load, and the load reports
        // failure. A newly found file goes into the crashers directory and has to be named in the
        // list above.
        EXPECT_FALSE(image.Initialize(InputPath(std::string("crashers/") + crasher).c_str(), 4));
        EXPECT_FALSE(image.IsValid());
    }
}

// Saving a 1920 x 1080 32-bit image through TWindow::SaveImage, against
// each format's own library writing the same pixels to a file in the same
// folder with the same settings:
// - PNG against libpng's png_image_write_to_file (its default compression
//   level and filters, as the PNG translator leaves them);
// - lossless WebP against libwebp's WebPEncodeLosslessBGRA;
// - TIFF against libtiff's scanline writing (RGBA with unassociated alpha,
//   deflate with the horizontal predictor, strips of about 8 KiB).
// SaveImage's figure includes everything it does besides encoding: the
// bitmap stream, the new file, its type attribute and the rename.

#include "bench/MedianReporter.h"
#include "framework/TWindow.h"
#include "imaging/MImage.h"
#include "platform/app/Message.h"
#include "platform/storage/EntryRef.h"
#include "platform/translation/TranslatorRoster.h"

#include <benchmark/benchmark.h>
#include <png.h>
// Must stand before tiffio.h: it stops libtiff from declaring its old uint16, uint32 and similar
// type names, which the platform's own integer names could conflict with.
#define TIFF_DISABLE_DEPRECATED 1
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

// A photograph-like picture, opaque: smooth colour with a little noise.
struct Picture {
    MImage image;
    // Stays empty when mkdtemp fails; otherwise the folder that holds the output of all four
    // writers.
    std::string directory;
    // Allocated with new but not deleted: Quit in the destructor ends it.
    TWindow* window = nullptr;

    // Fills the picture from a fixed seed, so repeated runs encode the same bytes and their times
    // can be compared.
    Picture()
    {
        image.Initialize(kWidth, kHeight, 4);
        uint32 seed = 7;
        for (int32 y = 0; y < kHeight; y++) {
            // Rows are found through GetRowBytes rather than kWidth * 4, so padding at the end of
            // a row would do no harm.
            uint8* row = static_cast<uint8*>(image.GetBits()) + y * image.GetRowBytes();
            for (int32 x = 0; x < kWidth; x++) {
                double u = x / double(kWidth), v = y / double(kHeight);
                // Listed in memory order, blue, green, red, which is how the BGRA writers below
                // read the bytes.
                double channel[3] = {
                    110 + 90 * std::sin(2.2 * v + 0.5) + 30 * std::cos(5 * u),
                    128 + 100 * std::sin(3 * u + 1.3 * v),
                    100 + 80 * std::cos(4 * u - 2 * v),
                };
                for (int c = 0; c < 3; c++) {
                    // The unsigned product wraps modulo 2^32 by design, and the top three bits, 0
                    // to 7, become noise of -4 to 3. From seed 7 the first step gives 1025555898,
                    // whose top bits are 1, so the noise is -3; the first blue value, 183, is
                    // stored as 180.
                    seed = seed * 1664525u + 1013904223u;
                    int noise = int(seed >> 29) - 4;
                    // The formulas with their noise stay within about 16 to 233, so the clamp
                    // changes nothing now; it keeps the conversion to a byte from wrapping if they
                    // are altered.
                    row[x * 4 + c] = uint8(std::clamp(int(std::lround(channel[c])) + noise, 0, 255));
                }
                row[x * 4 + 3] = 255;
            }
        }
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/zevrin-bench-saving-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            directory = pattern;
        window = new TWindow(nullptr, false, BRect(0, 0, 99, 99), "bench", B_TITLED_WINDOW, 0, false,
            B_CURRENT_WORKSPACE);
    }

    // Runs at program exit, since the picture is a static. Quit has to be called with the window
    // locked.
    ~Picture()
    {
        if (window->Lock())
            window->Quit();
        // The files go first because rmdir refuses a folder that isn't empty. A benchmark that
        // writes under a new name has to add it here.
        for (const char* name : { "ours", "png", "webp", "tiff" })
            std::remove((directory + "/" + name).c_str());
        rmdir(directory.c_str());
    }

    const uint8* Bits() { return static_cast<const uint8*>(image.GetBits()); }
    size_t RowBytes() { return size_t(image.GetRowBytes()); }
    std::string File(const char* name) const { return directory + "/" + name; }
};

// The picture, folder and window are built on the first call and shared by all the benchmarks.
// They call this ahead of their timed loops, so the set-up isn't measured, and after main has set
// the video driver.
Picture& ThePicture()
{
    static Picture picture;
    return picture;
}

// The translator that writes the format, and the format's code.
bool FindWriter(uint32 type, int32* translator)
{
    translator_id* ids = nullptr;
    int32 count = 0;
    BTranslatorRoster::Default()->GetAllTranslators(&ids, &count);
    bool found = false;
    // Stops at the first translator that offers the type. The output parameter is left untouched
    // when none does, so callers must test the result before using it.
    for (int32 i = 0; i < count && !found; i++) {
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        BTranslatorRoster::Default()->GetOutputFormats(ids[i], &formats, &formatCount);
        for (int32 f = 0; f < formatCount; f++) {
            if (formats[f].type == type) {
                *translator = int32(ids[i]);
                found = true;
            }
        }
    }
    // The array of ids belongs to the caller and is released here; the format lists are only read.
    delete[] ids;
    return found;
}

// Shared body of the three SaveImage benchmarks, which differ in the type code alone. The search
// for a translator and the building of the message come before the loop, so the timing covers
// SaveImage by itself.
void SaveThroughWindow(benchmark::State& state, uint32 type)
{
    Picture& picture = ThePicture();
    int32 translator = 0;
    if (!FindWriter(type, &translator)) {
        state.SkipWithError("no translator writes the format");
        return;
    }
    BMessage message(four_char_code("SAVE"));
    entry_ref directory(picture.directory.c_str());
    message.AddRef("directory", &directory);
    message.AddString("name", "ours");
    // The translator id alone wouldn't settle the format, as one translator may list several
    // output formats; the type code goes with it.
    message.AddInt32("sys:translator", translator);
    message.AddInt32("sys:type", int32(type));
    for (auto _ : state) {
        if (!picture.window->SaveImage(&message, &picture.image)) {
            state.SkipWithError("SaveImage failed");
            // SkipWithError doesn't leave a range-based loop by itself, so the return is needed.
            return;
        }
    }
}

void BM_SaveImagePng(benchmark::State& state)
{
    // The space is part of the code: it takes four characters.
    SaveThroughWindow(state, four_char_code("PNG "));
}

void BM_LibpngWrite(benchmark::State& state)
{
    Picture& picture = ThePicture();
    for (auto _ : state) {
        png_image image;
        // libpng expects the structure zeroed before the version and the dimensions are filled in.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_BGRA;
        // The 0 asks for no conversion to 8 bits, as the samples have 8 already, and the last
        // argument is null because the format has no colour map. The stride counts components,
        // which for one-byte samples equals the bytes per row. A result of 0 means failure, with
        // the reason in image.message.
        if (png_image_write_to_file(&image, picture.File("png").c_str(), 0, picture.Bits(),
                png_int_32(picture.RowBytes()), nullptr)
            == 0) {
            state.SkipWithError(image.message);
            return;
        }
    }
}

void BM_SaveImageWebP(benchmark::State& state)
{
    SaveThroughWindow(state, four_char_code("WEBP"));
}

void BM_LibwebpEncodeLossless(benchmark::State& state)
{
    Picture& picture = ThePicture();
    for (auto _ : state) {
        uint8_t* output = nullptr;
        size_t size = WebPEncodeLosslessBGRA(picture.Bits(), kWidth, kHeight, int(picture.RowBytes()), &output);
        FILE* file = std::fopen(picture.File("webp").c_str(), "wb");
        // Tested in this order so that fwrite runs only with encoded data and an open file; the
        // encoder returns size 0 on failure.
        bool written = size > 0 && file != nullptr && std::fwrite(output, 1, size, file) == size;
        if (file != nullptr)
            std::fclose(file);
        // Freed before the result is tested, so the early return doesn't leak the encoder's
        // buffer.
        WebPFree(output);
        if (!written) {
            state.SkipWithError("WebPEncodeLosslessBGRA failed");
            return;
        }
    }
}

void BM_SaveImageTiff(benchmark::State& state)
{
    SaveThroughWindow(state, four_char_code("TIFF"));
}

void BM_LibtiffScanlines(benchmark::State& state)
{
    Picture& picture = ThePicture();
    // One row of 7680 bytes, allocated once outside the timing and reused for each scanline.
    std::vector<uint8> row(size_t(kWidth) * 4);
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(picture.File("tiff").c_str(), "w");
        if (tiff == nullptr) {
            state.SkipWithError("TIFFOpen failed");
            return;
        }
        uint16 extra = EXTRASAMPLE_UNASSALPHA;
        // TIFFSetField takes variable arguments and can't convert them, so the casts give each tag
        // the width libtiff reads.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32(kWidth));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32(kHeight));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16(8));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16(4));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16(PHOTOMETRIC_RGB));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16(PLANARCONFIG_CONTIG));
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16(ORIENTATION_TOPLEFT));
        // Must come before the predictor, a tag that libtiff knows only once the deflate codec has
        // been chosen.
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, uint16(PREDICTOR_HORIZONTAL));
        // A row takes 7680 bytes, so 8192 / 7680 gives strips of one row. The maximum keeps the
        // value at 1 when a row is longer than 8192 bytes.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32(std::max(1, 8192 / (kWidth * 4))));
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16(1), &extra);
        for (int32 y = 0; y < kHeight; y++) {
            const uint8* in = picture.Bits() + size_t(y) * picture.RowBytes();
            for (int32 x = 0; x < kWidth; x++) {
                // Swaps blue and red, since the picture is BGRA and the file RGBA. The swap is
                // timed as part of the library's side.
                row[size_t(x) * 4 + 0] = in[x * 4 + 2];
                row[size_t(x) * 4 + 1] = in[x * 4 + 1];
                row[size_t(x) * 4 + 2] = in[x * 4 + 0];
                row[size_t(x) * 4 + 3] = in[x * 4 + 3];
            }
            TIFFWriteScanline(tiff, row.data(), uint32(y), 0);
        }
        // Closing writes out what is still buffered and the image directory, so it belongs inside
        // the timing.
        TIFFClose(tiff);
    }
}

BENCHMARK(BM_SaveImagePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveImageWebP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibwebpEncodeLossless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveImageTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffScanlines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before any benchmark creates the window, and overriding the caller's environment, so no
    // screen is needed.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("Saving a %d x %d 32-bit image, against the format's own library (goal <= 1.20):\n", kWidth, kHeight);
    // The last two arguments are looked up by name and have to match the registered functions.
    PrintTimeRatio(reporter, "  PNG, SaveImage / png_image_write_to_file", "BM_SaveImagePng", "BM_LibpngWrite");
    PrintTimeRatio(reporter, "  WebP lossless, SaveImage / WebPEncodeLosslessBGRA", "BM_SaveImageWebP",
        "BM_LibwebpEncodeLossless");
    PrintTimeRatio(reporter, "  TIFF, SaveImage / libtiff scanlines", "BM_SaveImageTiff", "BM_LibtiffScanlines");
    benchmark::Shutdown();
    return 0;
}

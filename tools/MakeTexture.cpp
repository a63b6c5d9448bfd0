// make_texture: paints the program's default texture and writes it as a
// PNG file through the platform's translators. The build runs it to make
// bin/texture.
//
//   make_texture OUTPUT [SIZE]
//
// SIZE (default 256) must be a power of two from 32 to 4096. The texture
// tiles without a seam: every octave of noise repeats a whole number of
// times across it, every other pattern in it has a period that divides it,
// and the blur runs on a copy padded with wrapped pixels, so the blur's
// edge handling (taps outside an image are left out) never reaches the
// texture's own edges.
//
// The picture is deterministic: the noise table is built from a fixed seed.

#include "foundation/MVector3.h"
#include "imaging/Filters.h"
#include "imaging/HSV.h"
#include "imaging/MImage.h"
#include "imaging/Noise.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslatorRoster.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32 kDefaultSize = 256;
// The noise lattice repeats every 32 units along each axis.
constexpr float kNoisePeriod = 32.0f;
constexpr int32 kBlurRadius = 2;
constexpr float kTwoPi = 6.28318530718f;

// Turbulence that tiles: the sum of |noise| over octaves whose frequencies
// put whole repeats of the noise lattice (32 units) across the texture. The
// coarsest octave has a lattice cell of size / 32 pixels; three octaves go
// down to a quarter of that.
float TileableTurbulence(float x, float y, float z, int32 size)
{
    float sum = 0;
    float amplitude = 1;
    for (float repeats = 1; repeats <= 4; repeats *= 2) {
        float frequency = kNoisePeriod * repeats / float(size);
        sum += std::fabs(Mr_Noise(MVector3(x, y, z), amplitude, frequency));
        amplitude *= 0.5f;
    }
    return sum;
}

unsigned char ToByte(float value)
{
    return static_cast<unsigned char>(std::lround(std::fmin(255.0f, std::fmax(0.0f, value))));
}

// Marble in deep blues and violets: veins along the diagonal, bent by slow
// waves and roughened by the turbulence, the hue drifting with a second
// noise. Every wave has a whole number of periods across the texture.
void Paint(MImage& texture)
{
    Mt_image* image = texture.GetImage();
    int32 size = image->width;
    for (int32 y = 0; y < size; y++) {
        unsigned char* row = image->rows[y];
        for (int32 x = 0; x < size; x++) {
            float u = float(x) / float(size), v = float(y) / float(size);
            float turbulence = TileableTurbulence(float(x), float(y), 0.5f, size);
            float bend = 0.30f * std::sin(kTwoPi * v) + 0.20f * std::sin(kTwoPi * 2.0f * u + 1.3f);
            float phase = kTwoPi * 2.0f * (u + v + bend) + 2.5f * turbulence;
            float vein = 0.5f + 0.5f * std::sin(phase);
            float drift = Mr_Noise(MVector3(float(x), float(y), 7.25f), 1.0f, kNoisePeriod / float(size));

            unsigned char red, green, blue;
            Mr_HSV_to_RGB(ToByte(172.0f + 18.0f * drift), ToByte(110.0f + 70.0f * vein),
                ToByte(45.0f + 140.0f * std::pow(vein, 2.0f)), &red, &green, &blue);
            row[x * 4 + 0] = blue;
            row[x * 4 + 1] = green;
            row[x * 4 + 2] = red;
            row[x * 4 + 3] = 255;
        }
    }
}

// Blurs the texture as if it were one tile of an endless plane: the blur
// runs on a copy with a border of wrapped pixels, and the middle of the
// result is copied back.
bool BlurWrapped(MImage& texture, int32 radius)
{
    Mt_image* image = texture.GetImage();
    int32 size = image->width;
    int32 padded = size + 2 * radius;
    MImage source, blurred;
    if (!source.InitRaw(padded, padded, 4) || !blurred.InitRaw(padded, padded, 4))
        return false;
    for (int32 y = 0; y < padded; y++) {
        const unsigned char* from = image->rows[(y - radius + size) % size];
        unsigned char* to = source.GetImage()->rows[y];
        for (int32 x = 0; x < padded; x++)
            std::memcpy(to + x * 4, from + ((x - radius + size) % size) * 4, 4);
    }
    Mt_filterKernel kernel;
    Mr_PrepareBlur(&kernel, radius);
    Mr_FilterImage(source.GetImage(), blurred.GetImage(), &kernel, true, false);
    for (int32 y = 0; y < size; y++)
        std::memcpy(image->rows[y], blurred.GetImage()->rows[y + radius] + radius * 4, size_t(size) * 4);
    return true;
}

translator_id FindPngTranslator()
{
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    translator_id* ids = nullptr;
    int32 count = 0;
    translator_id found = 0;
    if (roster->GetAllTranslators(&ids, &count) != B_OK)
        return 0;
    for (int32 i = 0; i < count && found == 0; i++) {
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        if (roster->GetOutputFormats(ids[i], &formats, &formatCount) != B_OK)
            continue;
        for (int32 j = 0; j < formatCount; j++) {
            if (std::strcmp(formats[j].MIME, "image/png") == 0)
                found = ids[i];
        }
    }
    delete[] ids;
    return found;
}

status_t WritePng(MImage& texture, const char* path)
{
    translator_id png = FindPngTranslator();
    if (png == 0)
        return B_NO_TRANSLATOR;
    BFile file(path, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if (file.InitCheck() != B_OK)
        return file.InitCheck();
    BBitmapStream stream(texture.DetatchBitmap());
    return BTranslatorRoster::Default()->Translate(png, &stream, nullptr, &file, four_char_code("PNG "));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT [SIZE]\n", argv[0]);
        return 2;
    }
    int32 size = argc == 3 ? int32(std::atoi(argv[2])) : kDefaultSize;
    if (size < 32 || size > 4096 || (size & (size - 1)) != 0) {
        std::fprintf(stderr, "make_texture: the size must be a power of two from 32 to 4096\n");
        return 2;
    }
    MImage texture;
    if (!texture.Initialize(size, size, 4)) {
        std::fprintf(stderr, "make_texture: no memory for a %d x %d texture\n", int(size), int(size));
        return 1;
    }
    Paint(texture);
    if (!BlurWrapped(texture, kBlurRadius)) {
        std::fprintf(stderr, "make_texture: no memory for the blur\n");
        return 1;
    }
    status_t status = WritePng(texture, argv[1]);
    if (status != B_OK) {
        std::fprintf(stderr, "make_texture: cannot write %s (error %d)\n", argv[1], int(status));
        return 1;
    }
    return 0;
}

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
//
// The texture is loaded at depth 1, dithered to the system palette, and
// that dithering starts afresh at the tile's edges (random offsets on the
// first and last columns and the last row instead of the carried error),
// which drew faint lines at every tile edge. So the texture is painted in
// colours the load gives back exactly: palette colours that the inverse map
// returns unchanged even after the load's border offsets (0 to 7 added to
// each channel). The tool dithers the painted picture to those colours
// itself, with error diffusion that wraps around the tile's edges, so that
// the loaded tile equals the painted one and its edges look like its
// inside.

#include "foundation/MVector3.h"
#include "imaging/Filters.h"
#include "imaging/HSV.h"
#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "imaging/Noise.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslatorRoster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

struct Color {
    int32 red, green, blue;
};

// The palette colours that a dithered depth-1 load reproduces wherever they
// stand: inside the image, where a pixel of such a colour leaves no error
// to diffuse, and on its border, where the load adds the same offset of 0
// to 7 to every channel (limited to 255) before the inverse map.
std::vector<Color> SurvivingColors(const Mt_palette* palette)
{
    auto mapped = [palette](int32 red, int32 green, int32 blue) {
        int32 code = (std::min(red, 255) >> 3) << 10 | (std::min(green, 255) >> 3) << 5 | (std::min(blue, 255) >> 3);
        return palette->colors[palette->inverseMap[code]] & 0xFFFFFF;
    };
    std::vector<Color> colors;
    for (int32 i = 0; i < palette->count; i++) {
        uint32 word = palette->colors[i] & 0xFFFFFF;
        Color color { int32(word >> 16), int32(word >> 8 & 0xFF), int32(word & 0xFF) };
        bool survives = true;
        for (int32 offset = 0; offset < 8 && survives; offset++)
            survives = mapped(color.red + offset, color.green + offset, color.blue + offset) == word;
        if (survives)
            colors.push_back(color);
    }
    return colors;
}

const Color& Nearest(const std::vector<Color>& colors, float red, float green, float blue)
{
    const Color* best = &colors.front();
    float bestDistance = 1e30f;
    for (const Color& color : colors) {
        float dr = red - float(color.red), dg = green - float(color.green), db = blue - float(color.blue);
        float distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &color;
        }
    }
    return *best;
}

// Floyd-Steinberg error diffusion to the colours on the tile as a torus:
// the errors that leave the right edge enter the left one and those that
// leave the bottom row enter the top one. The first pass only carries
// errors round; the second writes the pixels, so that the top row and the
// left column receive the errors of their neighbours across the edges just
// as every other pixel does from its own.
void DitherWrapped(MImage& texture, const std::vector<Color>& colors)
{
    Mt_image* image = texture.GetImage();
    int32 width = image->width, height = image->height;
    std::vector<float> error(size_t(width) * size_t(height) * 3, 0.0f);
    auto at = [&](int32 x, int32 y) { return &error[(size_t((y + height) % height) * size_t(width) + size_t((x + width) % width)) * 3]; };
    for (int32 pass = 0; pass < 2; pass++) {
        for (int32 y = 0; y < height; y++) {
            unsigned char* row = image->rows[y];
            for (int32 x = 0; x < width; x++) {
                float* carried = at(x, y);
                float wanted[3];
                for (int32 c = 0; c < 3; c++)
                    wanted[c] = std::fmin(255.0f, std::fmax(0.0f, float(row[x * 4 + 2 - c]) + carried[c]));
                carried[0] = carried[1] = carried[2] = 0;
                const Color& chosen = Nearest(colors, wanted[0], wanted[1], wanted[2]);
                float e[3] = { wanted[0] - float(chosen.red), wanted[1] - float(chosen.green), wanted[2] - float(chosen.blue) };
                for (int32 c = 0; c < 3; c++) {
                    at(x + 1, y)[c] += e[c] * 7.0f / 16.0f;
                    at(x - 1, y + 1)[c] += e[c] * 3.0f / 16.0f;
                    at(x, y + 1)[c] += e[c] * 5.0f / 16.0f;
                    at(x + 1, y + 1)[c] += e[c] * 1.0f / 16.0f;
                }
                // The painted picture stays in the pixel until the last
                // pass, which each pixel's own colour is read before.
                if (pass == 1) {
                    row[x * 4 + 0] = static_cast<unsigned char>(chosen.blue);
                    row[x * 4 + 1] = static_cast<unsigned char>(chosen.green);
                    row[x * 4 + 2] = static_cast<unsigned char>(chosen.red);
                }
            }
        }
    }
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
    std::vector<Color> colors = SurvivingColors(MPalette::GetSystemPalette()->GetPalette());
    if (colors.empty()) {
        std::fprintf(stderr, "make_texture: no palette colour survives the depth-1 load\n");
        return 1;
    }
    DitherWrapped(texture, colors);
    status_t status = WritePng(texture, argv[1]);
    if (status != B_OK) {
        std::fprintf(stderr, "make_texture: cannot write %s (error %d)\n", argv[1], int(status));
        return 1;
    }
    return 0;
}

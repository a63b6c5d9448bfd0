// make_icons: paints Zevrin's icon and writes it in the forms the program
// needs: the 16 x 16 and 32 x 32 icons in system-palette indices
// (mini.cmap8, large.cmap8) for the executable's resources, and PNG files
// of several sizes for the desktop (zevrin-<size>.png).
//
//   make_icons OUTPUT_DIR
//
// The picture: a square of tiles in two tones of blue with a bright flight
// path curving across it, the program in miniature. It is computed per
// pixel from a formula, four by four samples a pixel, so every size is
// sharp.

#include "imaging/MPalette.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslatorRoster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Colour {
    float red;
    float green;
    float blue;
    float alpha;
};

Colour Mix(Colour a, Colour b, float t)
{
    return Colour { a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
        a.blue + (b.blue - a.blue) * t, a.alpha + (b.alpha - a.alpha) * t };
}

// The icon at (u, v) in [0, 1) x [0, 1); rounded corners are transparent
// when rounded is set.
Colour Sample(float u, float v, bool rounded)
{
    const float radius = 0.16f;
    if (rounded) {
        float cu = std::clamp(u, radius, 1 - radius);
        float cv = std::clamp(v, radius, 1 - radius);
        if (std::hypot(u - cu, v - cv) > radius)
            return Colour { 0, 0, 0, 0 };
    }
    const Colour light { 0.36f, 0.62f, 0.90f, 1 };
    const Colour dark { 0.13f, 0.32f, 0.62f, 1 };
    const Colour border { 0.06f, 0.14f, 0.30f, 1 };
    const Colour path { 1.0f, 0.86f, 0.35f, 1 };

    // Tiles, shaded from the top left, in a 4 x 4 checker.
    int tileU = std::min(int(u * 4), 3);
    int tileV = std::min(int(v * 4), 3);
    Colour colour = ((tileU + tileV) % 2 == 0) ? light : dark;
    colour = Mix(colour, Colour { 1, 1, 1, 1 }, 0.18f * (1 - (u + v) / 2));

    // The flight path: a sine from the bottom left to the top right.
    float curve = 0.78f - 0.56f * u + 0.12f * std::sin(u * 6.2831853f);
    float distance = std::fabs(v - curve);
    if (distance < 0.055f)
        colour = Mix(colour, path, std::clamp((0.055f - distance) / 0.02f, 0.0f, 1.0f));

    // A dark frame around the square.
    float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    if (!rounded && edge < 0.04f)
        colour = border;
    return colour;
}

// Paints a size x size B_RGBA32 bitmap (bytes blue, green, red, alpha).
BBitmap* Paint(int32 size, bool rounded)
{
    BBitmap* bitmap = new BBitmap(BRect(0, 0, float(size - 1), float(size - 1)), B_RGBA32);
    if (bitmap->InitCheck() != B_OK) {
        delete bitmap;
        return nullptr;
    }
    const int samples = 4;
    uint8* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 y = 0; y < size; y++) {
        uint8* pixel = bits + y * bitmap->BytesPerRow();
        for (int32 x = 0; x < size; x++, pixel += 4) {
            Colour sum { 0, 0, 0, 0 };
            for (int sy = 0; sy < samples; sy++) {
                for (int sx = 0; sx < samples; sx++) {
                    float u = (float(x) + (float(sx) + 0.5f) / samples) / float(size);
                    float v = (float(y) + (float(sy) + 0.5f) / samples) / float(size);
                    Colour c = Sample(u, v, rounded);
                    // Premultiplied while summing, so edges do not darken.
                    sum.red += c.red * c.alpha;
                    sum.green += c.green * c.alpha;
                    sum.blue += c.blue * c.alpha;
                    sum.alpha += c.alpha;
                }
            }
            float alpha = sum.alpha / float(samples * samples);
            auto channel = [&](float value) {
                float straight = sum.alpha > 0 ? value / sum.alpha : 0;
                return uint8(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
            };
            pixel[0] = channel(sum.blue);
            pixel[1] = channel(sum.green);
            pixel[2] = channel(sum.red);
            pixel[3] = uint8(std::lround(alpha * 255));
        }
    }
    return bitmap;
}

bool WriteIndexed(const std::string& path, int32 size)
{
    BBitmap* bitmap = Paint(size, false);
    if (bitmap == nullptr)
        return false;
    MPalette* palette = MPalette::GetSystemPalette();
    std::vector<uint8> indexes;
    const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
    for (int32 y = 0; y < size; y++) {
        const uint8* pixel = bits + y * bitmap->BytesPerRow();
        for (int32 x = 0; x < size; x++, pixel += 4)
            indexes.push_back(palette->IndexFromColor(pixel[2], pixel[1], pixel[0]));
    }
    delete bitmap;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(indexes.data()), std::streamsize(indexes.size()));
    return bool(out);
}

bool WritePng(const std::string& path, int32 size)
{
    BBitmap* bitmap = Paint(size, true);
    if (bitmap == nullptr)
        return false;
    BBitmapStream stream(bitmap);
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if (file.InitCheck() != B_OK)
        return false;
    status_t status = BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &file, four_char_code("PNG "));
    return status == B_OK;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = WriteIndexed(dir + "/mini.cmap8", 16) && WriteIndexed(dir + "/large.cmap8", 32);
    for (int32 size : { 16, 32, 48, 64, 128, 256 })
        ok = ok && WritePng(dir + "/zevrin-" + std::to_string(size) + ".png", size);
    if (!ok) {
        std::fprintf(stderr, "make_icons: cannot write the icons into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

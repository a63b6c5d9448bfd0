// make_icons: paints the programs' icons and writes each in the forms the
// programs need: 16 x 16 and 32 x 32 icons in system-palette indices for
// the executables' resources, and PNG files of several sizes for the
// desktop.
//
//   make_icons OUTPUT_DIR
//
// The icons, each computed per pixel from a formula, four by four samples
// a pixel, so every size is sharp:
//
//   the flight (mini.cmap8, large.cmap8, zevrin-<size>.png): a square of
//     tiles in two tones of blue with a bright flight path curving across
//     it, the program in miniature;
//   the studio (studio-mini.cmap8, studio-large.cmap8, studio-<size>.png):
//     a tile of marbled texture, purple and orange, with a paintbrush
//     laying a stroke of cyan across it;
//   the studio's recipe files (recipe-mini.cmap8, recipe-large.cmap8,
//     recipe-<size>.png): a page with a folded corner, lines of text and a
//     swatch of the same texture.
//
// The indexed icons of the two programs are square with a dark frame; the
// page's surroundings are B_TRANSPARENT_8_BIT there, and transparent in
// every PNG, where the programs' squares also have rounded corners.

#include "imaging/MPalette.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/GraphicsDefs.h"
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

// An icon's colour at (u, v) in [0, 1) x [0, 1); rounded: for the PNG
// forms (rounded corners), else for the indexed ones (a frame).
using Sampler = Colour (*)(float u, float v, bool rounded);

const Colour kTransparent { 0, 0, 0, 0 };
const Colour kFrame { 0.06f, 0.14f, 0.30f, 1 };

// Whether (u, v) lies outside the square with rounded corners.
bool OutsideRoundedSquare(float u, float v)
{
    const float radius = 0.16f;
    float cu = std::clamp(u, radius, 1 - radius);
    float cv = std::clamp(v, radius, 1 - radius);
    return std::hypot(u - cu, v - cv) > radius;
}

// The indexed icons' frame along the square's edges.
bool OnFrame(float u, float v)
{
    return std::min(std::min(u, 1 - u), std::min(v, 1 - v)) < 0.04f;
}

// How much of a stroke of half-width `half` along the segment from (u0, v0)
// to (u1, v1) covers (u, v): 1 inside, 0 outside, a short ramp at the edge.
float Stroke(float u, float v, float u0, float v0, float u1, float v1, float half)
{
    float du = u1 - u0, dv = v1 - v0;
    float t = std::clamp(((u - u0) * du + (v - v0) * dv) / (du * du + dv * dv), 0.0f, 1.0f);
    float distance = std::hypot(u - (u0 + t * du), v - (v0 + t * dv));
    return std::clamp((half - distance) / 0.015f, 0.0f, 1.0f);
}

// The studio's texture: bands of purple and orange bent by two sines, as
// turbulence bends the stripes of a marble.
Colour Marble(float u, float v)
{
    const float tau = 6.2831853f;
    const Colour purple { 0.30f, 0.14f, 0.46f, 1 };
    const Colour orange { 0.99f, 0.63f, 0.24f, 1 };
    float phase = 2 * u + 0.35f * std::sin(tau * 1.5f * v) + 0.22f * std::sin(tau * (u + 2 * v));
    float band = 0.5f + 0.5f * std::sin(tau * phase);
    return Mix(purple, orange, band * band * (3 - 2 * band));
}

Colour SampleFlight(float u, float v, bool rounded)
{
    if (rounded && OutsideRoundedSquare(u, v))
        return kTransparent;
    const Colour light { 0.36f, 0.62f, 0.90f, 1 };
    const Colour dark { 0.13f, 0.32f, 0.62f, 1 };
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
    if (!rounded && OnFrame(u, v))
        colour = kFrame;
    return colour;
}

Colour SampleStudio(float u, float v, bool rounded)
{
    if (rounded && OutsideRoundedSquare(u, v))
        return kTransparent;
    Colour colour = Mix(Marble(u, v), Colour { 1, 1, 1, 1 }, 0.12f * (1 - (u + v) / 2));

    // The stroke the brush has laid: a cyan swoosh along the bottom.
    const Colour paint { 0.30f, 0.88f, 0.96f, 1 };
    float swoosh = 0.80f - 0.10f * std::sin((u - 0.12f) * 4.0f);
    if (u > 0.12f && u < 0.56f)
        colour = Mix(colour, paint, std::clamp((0.045f - std::fabs(v - swoosh)) / 0.015f, 0.0f, 1.0f));

    // The brush from the top right: its handle, the metal band and the
    // bristles narrowing to the stroke's end.
    const Colour handle { 0.50f, 0.24f, 0.10f, 1 };
    const Colour band { 0.82f, 0.84f, 0.88f, 1 };
    const Colour bristles { 0.98f, 0.90f, 0.55f, 1 };
    colour = Mix(colour, Colour { 0, 0, 0, 1 }, 0.35f * Stroke(u, v, 0.92f, 0.12f, 0.60f, 0.44f, 0.075f));
    colour = Mix(colour, handle, Stroke(u, v, 0.90f, 0.10f, 0.60f, 0.40f, 0.06f));
    colour = Mix(colour, band, Stroke(u, v, 0.60f, 0.40f, 0.52f, 0.48f, 0.07f));
    float along = std::clamp(((u - 0.52f) * -0.24f + (v - 0.48f) * 0.24f) / (2 * 0.24f * 0.24f), 0.0f, 1.0f);
    colour = Mix(colour, bristles, Stroke(u, v, 0.52f, 0.48f, 0.28f, 0.72f, 0.07f * (1 - 0.75f * along)));
    colour = Mix(colour, paint, Stroke(u, v, 0.36f, 0.64f, 0.28f, 0.72f, 0.05f * (1 - 0.75f * along)));

    if (!rounded && OnFrame(u, v))
        colour = kFrame;
    return colour;
}

Colour SampleRecipe(float u, float v, bool)
{
    const float left = 0.16f, right = 0.84f, top = 0.04f, bottom = 0.96f, fold = 0.22f;
    if (u < left || u > right || v < top || v > bottom)
        return kTransparent;
    // The folded corner: cut off above the diagonal, folded over below it.
    float intoCorner = (u - (right - fold)) - (v - top);
    if (intoCorner > 0)
        return kTransparent;
    const Colour ink { 0.32f, 0.33f, 0.38f, 1 };
    float edge = std::min(std::min(u - left, right - u), std::min(v - top, bottom - v));
    if (edge < 0.03f || intoCorner > -0.03f)
        return ink;
    if (u > right - fold && v < top + fold)
        return Colour { 0.80f, 0.80f, 0.77f, 1 };

    // Three lines of text beside the fold, the swatch, a line below it.
    Colour colour { 0.97f, 0.96f, 0.92f, 1 };
    const Colour text { 0.55f, 0.56f, 0.60f, 1 };
    const float lines[] = { 0.15f, 0.23f, 0.31f };
    for (float line : lines)
        colour = Mix(colour, text, Stroke(u, v, 0.27f, line, 0.56f, line, 0.022f));
    if (u > 0.26f && u < 0.74f && v > 0.40f && v < 0.80f) {
        bool border = u < 0.28f || u > 0.72f || v < 0.42f || v > 0.78f;
        return border ? ink : Marble((u - 0.26f) / 0.48f, (v - 0.40f) / 0.40f);
    }
    return Mix(colour, text, Stroke(u, v, 0.27f, 0.88f, 0.73f, 0.88f, 0.022f));
}

// Paints a size x size B_RGBA32 bitmap (bytes blue, green, red, alpha).
BBitmap* Paint(Sampler sample, int32 size, bool rounded)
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
                    Colour c = sample(u, v, rounded);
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

bool WriteIndexed(Sampler sample, const std::string& path, int32 size)
{
    BBitmap* bitmap = Paint(sample, size, false);
    if (bitmap == nullptr)
        return false;
    MPalette* palette = MPalette::GetSystemPalette();
    std::vector<uint8> indexes;
    const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
    for (int32 y = 0; y < size; y++) {
        const uint8* pixel = bits + y * bitmap->BytesPerRow();
        for (int32 x = 0; x < size; x++, pixel += 4)
            indexes.push_back(pixel[3] < 128 ? B_TRANSPARENT_8_BIT : palette->IndexFromColor(pixel[2], pixel[1], pixel[0]));
    }
    delete bitmap;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(indexes.data()), std::streamsize(indexes.size()));
    return bool(out);
}

bool WritePng(Sampler sample, const std::string& path, int32 size)
{
    BBitmap* bitmap = Paint(sample, size, true);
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
    struct Icon {
        Sampler sample;
        // Before "mini.cmap8" and "large.cmap8" (the flight's have none,
        // as its resources have always named them).
        const char* indexedPrefix;
        // Before "<size>.png".
        const char* pngPrefix;
    };
    const Icon icons[] = {
        { SampleFlight, "", "zevrin-" },
        { SampleStudio, "studio-", "studio-" },
        { SampleRecipe, "recipe-", "recipe-" },
    };
    std::string dir = argv[1];
    bool ok = true;
    for (const Icon& icon : icons) {
        std::string indexed = dir + "/" + icon.indexedPrefix;
        ok = ok && WriteIndexed(icon.sample, indexed + "mini.cmap8", 16) && WriteIndexed(icon.sample, indexed + "large.cmap8", 32);
        for (int32 size : { 16, 32, 48, 64, 128, 256 })
            ok = ok && WritePng(icon.sample, dir + "/" + icon.pngPrefix + std::to_string(size) + ".png", size);
    }
    if (!ok) {
        std::fprintf(stderr, "make_icons: cannot write the icons into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

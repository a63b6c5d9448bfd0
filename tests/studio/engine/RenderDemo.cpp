// studio_render_demo: renders a recipe and writes, as PNG files for looking
// at, the tile, the tile repeated 3 x 3 (where seams would show) and that
// 3 x 3 view as the flight shows it (reduced to depth 1). Not a test.
//
//   studio_render_demo OUTPUT_PREFIX [name=value ...]
//
// Names are the recipe's archive names (width, seed, scale, octaves, noise,
// ramp, colorFrom as 0xRRGGBB, ..., tintAmount); unnamed values keep the
// default recipe's; recipe=PATH also saves the recipe as a file.

#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "platform/app/Message.h"
#include "studio/engine/RecipeFile.h"
#include "studio/engine/StudioRender.h"

#include "tests/studio/engine/PngFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The tile repeated 3 x 3 into a new 32-bit image.
bool Tile3x3(MImage& tile, MImage* out)
{
    int32 width = tile.GetWidth(), height = tile.GetHeight();
    if (!out->Initialize(width * 3, height * 3, 4))
        return false;
    Mt_image* from = tile.GetImage();
    Mt_image* to = out->GetImage();
    for (int32 y = 0; y < height * 3; y++)
        for (int32 copy = 0; copy < 3; copy++)
            std::memcpy(to->rows[y] + size_t(copy * width) * 4, from->rows[y % height], size_t(width) * 4);
    return true;
}

// A depth-1 image shown in 32 bits through the system palette.
bool Expand(MImage& indexed, MImage* out)
{
    if (!out->Initialize(indexed.GetWidth(), indexed.GetHeight(), 4))
        return false;
    const Mt_palette* palette = MPalette::GetSystemPalette()->GetPalette();
    for (int32 y = 0; y < indexed.GetHeight(); y++) {
        for (int32 x = 0; x < indexed.GetWidth(); x++) {
            uint32 color = palette->colors[indexed.GetImage()->rows[y][x]];
            std::memcpy(out->GetImage()->rows[y] + size_t(x) * 4, &color, 4);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_PREFIX [name=value ...]\n", argv[0]);
        return 2;
    }
    StudioRecipe recipe;
    std::string recipePath;
    BMessage archive;
    ArchiveRecipe(recipe, &archive);
    for (int i = 2; i < argc; i++) {
        std::string argument = argv[i];
        size_t equals = argument.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = argument.substr(0, equals), value = argument.substr(equals + 1);
        if (name == "recipe")
            recipePath = value;
        else if (name == "tintAmount")
            archive.ReplaceFloat(name.c_str(), std::strtof(value.c_str(), nullptr));
        else if (name == "basePath")
            archive.ReplaceString(name.c_str(), value.c_str());
        else
            archive.ReplaceInt32(name.c_str(), int32(std::strtol(value.c_str(), nullptr, 0)));
    }
    MString badField;
    if (UnarchiveRecipe(archive, &recipe, &badField) != RecipeError::None) {
        std::fprintf(stderr, "studio_render_demo: bad value for %s\n", badField.GetBuffer());
        return 2;
    }
    if (!recipePath.empty() && SaveRecipeFile(recipePath.c_str(), recipe) != RecipeError::None) {
        std::fprintf(stderr, "studio_render_demo: cannot save %s\n", recipePath.c_str());
        return 1;
    }
    MImage base, tile, tiled, flight, shown;
    bool haveBase = !recipe.basePath.IsEmpty() && base.Initialize(recipe.basePath.GetBuffer(), 4);
    StudioRenderTimes times;
    if (!RenderRecipe(recipe, haveBase ? &base : nullptr, &tile, nullptr, &times)) {
        std::fprintf(stderr, "studio_render_demo: the render failed\n");
        return 1;
    }
    std::printf("noise %.1f ms, ramp %.1f ms, base %.1f ms, blur %.1f ms, tint %.1f ms, total %.1f ms\n",
        times.noise, times.ramp, times.base, times.blur, times.tint, times.total);
    std::string prefix = argv[1];
    if (!Tile3x3(tile, &tiled) || !ReduceForFlight(&tiled, &flight) || !Expand(flight, &shown))
        return 1;
    bool written = WritePng(shown, prefix + "-flight.png") && WritePng(tiled, prefix + "-tiled.png") && WritePng(tile, prefix + ".png");
    return written ? 0 : 1;
}

// StudioRecipe: every parameter of one texture of the studio, the limits of
// each, and the recipe as a message (the form recipe files are stored in).
//
// A recipe is a plain value: copy it freely, use one object on one thread at
// a time. The functions below keep no state and may be called from any
// thread.
//
// The archived form is a message with `what` 'ZRcp', an int32 "version"
// (kRecipeVersion) and one field per value, named as the struct's members:
// int32 "width", "height", "seed", "scale", "octaves", "noise", "ramp",
// "blur", "blurRadius", "motionAngle", "motionLength"; int32 colours
// 0xRRGGBB "colorFrom", "colorTo", "tint"; int32 bytes "hueFrom",
// "saturationFrom", "lightnessFrom", "hueTo", "saturationTo",
// "lightnessTo"; float "tintAmount"; string "basePath". Readers of version
// 1 ignore fields they do not know, so later versions of this version may
// add fields; a change that older readers would misread raises the version.

#pragma once

#include "foundation/MString.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/SupportDefs.h"

class BMessage;

enum class StudioNoise : int32 { Noise = 0,
    Turbulence = 1 };
enum class StudioRamp : int32 { TwoColors = 0,
    HsvRange = 1 };
enum class StudioBlur : int32 { None = 0,
    Blur = 1,
    Motion = 2 };

// Limits, used by the fields' validation and tooltips and by the file reader.
constexpr int32 kRecipeMinSize = 16, kRecipeMaxSize = 1024;
// Scale: 1 to 64 repeats of the first (coarsest) octave across the shorter
// side of the tile. The noise lattice repeats every 32 cells, so one repeat
// is 32 lattice cells: scale 1 gives the largest features a seamless tile
// can have.
constexpr int32 kRecipeMaxScale = 64;
// Octaves: 1 to 10, each at twice the frequency of the one before.
constexpr int32 kRecipeMaxOctaves = 10;
constexpr int32 kRecipeMaxBlurRadius = 31;
constexpr int32 kRecipeMaxMotionLength = 31;
constexpr int32 kRecipeMaxMotionAngle = 359;
constexpr int32 kRecipeMaxSeed = 2147483647;
// The longest base image path kept, in bytes.
constexpr int32 kRecipeMaxPathLength = 4095;

// The `what` of an archived recipe and the version this code writes.
constexpr uint32 kRecipeWhat = four_char_code("ZRcp");
constexpr int32 kRecipeVersion = 1;

struct StudioRecipe {
    int32 width = 256, height = 256; // 16..1024, square or not
    int32 seed = 1; // 0..2147483647
    int32 scale = 1; // 1..64
    int32 octaves = 4; // 1..10
    StudioNoise noise = StudioNoise::Turbulence;
    StudioRamp ramp = StudioRamp::TwoColors;
    // The two colours of the ramp (alpha ignored): low noise values take
    // colorFrom, high ones colorTo.
    rgb_color colorFrom = { 10, 16, 48, 255 };
    rgb_color colorTo = { 112, 208, 240, 255 };
    // Hue, saturation and lightness ranges of the HSV ramp (the library's
    // HSV, each 0..255), from low noise values to high ones. Each byte runs
    // straight from one end to the other: hues from 240 to 10 pass through
    // green and blue, not across red.
    uint8 hsvFrom[3] = { 120, 180, 40 };
    uint8 hsvTo[3] = { 160, 230, 150 };
    // The default's light blur softens the finest octave's single-pixel
    // cells.
    StudioBlur blur = StudioBlur::Blur;
    int32 blurRadius = 1; // 0..31
    int32 motionAngle = 0; // 0..359
    int32 motionLength = 0; // 0..31
    rgb_color tint = { 255, 255, 255, 255 };
    float tintAmount = 0; // 0..1
    // An image used as the base layer instead of noise; empty: none.
    MString basePath;
};

// Equal when every value is; the alpha bytes of the colours are ignored, as
// everywhere else.
bool operator==(const StudioRecipe& a, const StudioRecipe& b);

enum class RecipeError {
    None,
    // The file cannot be opened or read.
    Unreadable,
    // The file has another type, or the message is not a recipe.
    NotARecipe,
    // A recipe, but its bytes or fields are not what this version writes.
    Damaged,
    // Written by a newer version of the program.
    NewerVersion,
    // A value lies outside its limits (the field is named).
    OutOfRange,
    // The file could not be written; whatever was saved before is kept.
    WriteFailed,
};

// None when every value lies within its limits; otherwise OutOfRange, with
// the archive name of the first value outside them in *badField (when not
// null).
RecipeError CheckRecipe(const StudioRecipe& recipe, MString* badField = nullptr);

// Replaces the message's content with the archived recipe. B_OK, or the
// status of the first field that could not be added.
status_t ArchiveRecipe(const StudioRecipe& recipe, BMessage* into);

// Reads an archived recipe. On any error *out is untouched and *badField
// (when not null) names the field at fault, where there is one: another
// `what` gives NotARecipe; a version above kRecipeVersion NewerVersion;
// a missing or mistyped field, or a version below 1, Damaged; a value
// outside its limits OutOfRange.
RecipeError UnarchiveRecipe(const BMessage& from, StudioRecipe* out, MString* badField = nullptr);

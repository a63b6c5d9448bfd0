#include "studio/RecipeFields.h"

#include <cassert>

namespace {

struct FieldRow {
    const char* name;
    RecipeFieldLimits limits;
};

// clang-format off
const FieldRow kRows[kRecipeFieldCount] = {
    { "width",          { kRecipeMinSize, kRecipeMaxSize } },
    { "height",         { kRecipeMinSize, kRecipeMaxSize } },
    { "seed",           { 0, kRecipeMaxSeed } },
    { "scale",          { 1, kRecipeMaxScale } },
    { "octaves",        { 1, kRecipeMaxOctaves } },
    { "colorFromRed",   { 0, 255 } },
    { "colorFromGreen", { 0, 255 } },
    { "colorFromBlue",  { 0, 255 } },
    { "colorToRed",     { 0, 255 } },
    { "colorToGreen",   { 0, 255 } },
    { "colorToBlue",    { 0, 255 } },
    { "hueFrom",        { 0, 255 } },
    { "saturationFrom", { 0, 255 } },
    { "lightnessFrom",  { 0, 255 } },
    { "hueTo",          { 0, 255 } },
    { "saturationTo",   { 0, 255 } },
    { "lightnessTo",    { 0, 255 } },
    { "blurRadius",     { 0, kRecipeMaxBlurRadius } },
    { "motionAngle",    { 0, kRecipeMaxMotionAngle } },
    { "motionLength",   { 0, kRecipeMaxMotionLength } },
    { "tintRed",        { 0, 255 } },
    { "tintGreen",      { 0, 255 } },
    { "tintBlue",       { 0, 255 } },
    { "tintAmount",     { 0, 1 } },
};
// clang-format on

const FieldRow& Row(RecipeField field)
{
    auto index = int32(field);
    assert(index >= 0 && index < kRecipeFieldCount && "a recipe field outside the table");
    return kRows[index];
}

// The byte of a colour that a channel field stands for.
uint8* Channel(rgb_color* color, int32 channel)
{
    return channel == 0 ? &color->red : channel == 1 ? &color->green
                                                     : &color->blue;
}

uint8* ChannelOf(StudioRecipe* recipe, RecipeField field)
{
    auto index = int32(field);
    if (field >= RecipeField::FromRed && field <= RecipeField::FromBlue)
        return Channel(&recipe->colorFrom, index - int32(RecipeField::FromRed));
    if (field >= RecipeField::ToRed && field <= RecipeField::ToBlue)
        return Channel(&recipe->colorTo, index - int32(RecipeField::ToRed));
    if (field >= RecipeField::HueFrom && field <= RecipeField::ValueFrom)
        return &recipe->hsvFrom[index - int32(RecipeField::HueFrom)];
    if (field >= RecipeField::HueTo && field <= RecipeField::ValueTo)
        return &recipe->hsvTo[index - int32(RecipeField::HueTo)];
    if (field >= RecipeField::TintRed && field <= RecipeField::TintBlue)
        return Channel(&recipe->tint, index - int32(RecipeField::TintRed));
    return nullptr;
}

int32* IntegerOf(StudioRecipe* recipe, RecipeField field)
{
    switch (field) {
    case RecipeField::Width:
        return &recipe->width;
    case RecipeField::Height:
        return &recipe->height;
    case RecipeField::Seed:
        return &recipe->seed;
    case RecipeField::Scale:
        return &recipe->scale;
    case RecipeField::Octaves:
        return &recipe->octaves;
    case RecipeField::BlurRadius:
        return &recipe->blurRadius;
    case RecipeField::MotionAngle:
        return &recipe->motionAngle;
    case RecipeField::MotionLength:
        return &recipe->motionLength;
    default:
        return nullptr;
    }
}

}

RecipeFieldLimits FieldLimits(RecipeField field)
{
    return Row(field).limits;
}

const char* FieldName(RecipeField field)
{
    return Row(field).name;
}

int32 FieldValue(const StudioRecipe& recipe, RecipeField field)
{
    // The accessors below only hand out addresses; reading through them
    // changes nothing.
    auto* mutableRecipe = const_cast<StudioRecipe*>(&recipe);
    if (int32* integer = IntegerOf(mutableRecipe, field))
        return *integer;
    if (uint8* byte = ChannelOf(mutableRecipe, field))
        return *byte;
    assert(false && "the tint amount is a decimal field");
    return 0;
}

void SetFieldValue(StudioRecipe* recipe, RecipeField field, int32 value)
{
    if (int32* integer = IntegerOf(recipe, field)) {
        *integer = value;
        return;
    }
    if (uint8* byte = ChannelOf(recipe, field)) {
        *byte = uint8(value < 0 ? 0 : value > 255 ? 255
                                                  : value);
        return;
    }
    assert(false && "the tint amount is a decimal field");
}

// RecipeFields: the studio's numeric fields and the recipe values they stand
// for, as one table: each field's limits, and reading and writing its value
// in a recipe. The window builds its fields from it; the tests check it.
//
// Constants and plain functions over a recipe passed in; any thread.

#pragma once

#include "studio/engine/StudioRecipe.h"

enum class RecipeField : int32 {
    Width,
    Height,
    Seed,
    Scale,
    Octaves,
    FromRed,
    FromGreen,
    FromBlue,
    ToRed,
    ToGreen,
    ToBlue,
    HueFrom,
    SaturationFrom,
    ValueFrom,
    HueTo,
    SaturationTo,
    ValueTo,
    BlurRadius,
    MotionAngle,
    MotionLength,
    TintRed,
    TintGreen,
    TintBlue,
    // The one decimal field; its limits are kTintAmountMinimum and
    // kTintAmountMaximum, and the integer accessors do not take it.
    TintAmount,
};

inline constexpr int32 kRecipeFieldCount = int32(RecipeField::TintAmount) + 1;
inline constexpr float kTintAmountMinimum = 0.0f;
inline constexpr float kTintAmountMaximum = 1.0f;

struct RecipeFieldLimits {
    int32 minimum;
    int32 maximum;
};

// The limits of an integer field, both allowed.
RecipeFieldLimits FieldLimits(RecipeField field);
// The field's name in the window's view tree: the recipe's archive name of
// the value ("width", "hueFrom", ...; colour channels add "Red", "Green"
// or "Blue" to the colour's name).
const char* FieldName(RecipeField field);

// The value of an integer field in the recipe, and setting it (the value is
// expected within the field's limits; the window validates first).
int32 FieldValue(const StudioRecipe& recipe, RecipeField field);
void SetFieldValue(StudioRecipe* recipe, RecipeField field, int32 value);

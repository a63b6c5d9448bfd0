#include "studio/RecipeFields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(RecipeFields, LimitsAreTheRecipesOwn)
{
    struct Case {
        RecipeField field;
        int32 minimum;
        int32 maximum;
    };
    // clang-format off
    const Case cases[] = {
        { RecipeField::Width,        kRecipeMinSize, kRecipeMaxSize },
        { RecipeField::Height,       kRecipeMinSize, kRecipeMaxSize },
        { RecipeField::Seed,         0,              kRecipeMaxSeed },
        { RecipeField::Scale,        1,              kRecipeMaxScale },
        { RecipeField::Octaves,      1,              kRecipeMaxOctaves },
        { RecipeField::FromBlue,     0,              255 },
        { RecipeField::ValueTo,      0,              255 },
        { RecipeField::BlurRadius,   0,              kRecipeMaxBlurRadius },
        { RecipeField::MotionAngle,  0,              kRecipeMaxMotionAngle },
        { RecipeField::MotionLength, 0,              kRecipeMaxMotionLength },
        { RecipeField::TintGreen,    0,              255 },
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(FieldName(each.field));
        EXPECT_EQ(FieldLimits(each.field).minimum, each.minimum);
        EXPECT_EQ(FieldLimits(each.field).maximum, each.maximum);
    }
}

// Each integer field reads and writes its own value and no other: setting
// every field to a value of its own and reading them all back finds each.
TEST(RecipeFields, EachFieldIsItsOwnValue)
{
    StudioRecipe recipe;
    for (int32 index = 0; index < kRecipeFieldCount - 1; index++) {
        auto field = RecipeField(index);
        RecipeFieldLimits limits = FieldLimits(field);
        SetFieldValue(&recipe, field, limits.minimum + 1 + index);
    }
    for (int32 index = 0; index < kRecipeFieldCount - 1; index++) {
        auto field = RecipeField(index);
        SCOPED_TRACE(FieldName(field));
        EXPECT_EQ(FieldValue(recipe, field), FieldLimits(field).minimum + 1 + index);
    }
    EXPECT_EQ(recipe.colorFrom.red, 1 + int32(RecipeField::FromRed));
    EXPECT_EQ(recipe.hsvTo[2], 1 + int32(RecipeField::ValueTo));
    EXPECT_EQ(recipe.tint.blue, 1 + int32(RecipeField::TintBlue));
    EXPECT_EQ(recipe.motionAngle, 1 + int32(RecipeField::MotionAngle));
}

TEST(RecipeFields, NamesAreDistinct)
{
    std::set<std::string> names;
    for (int32 index = 0; index < kRecipeFieldCount; index++)
        names.insert(FieldName(RecipeField(index)));
    EXPECT_EQ(names.size(), size_t(kRecipeFieldCount));
}

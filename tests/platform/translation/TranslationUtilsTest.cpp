/*
 * Checks the menu items built for the formats that an image can be translated into. ExpectedItems
 * works out the list on its own by asking the default roster, and the first test compares it with
 * the menu item by item, order included. The second test covers the optional arguments: a model
 * message, other field names and an explicit roster. Both depend on the translators that the
 * roster offers.
 */
#include "platform/translation/TranslationUtils.h"
#include "platform/app/Message.h"
#include "platform/interface/Menu.h"
#include "platform/interface/MenuItem.h"
#include "platform/kernel/Errors.h"
#include "platform/translation/TranslatorRoster.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Expected {
    std::string label;
    translator_id translator;
    uint32 type;
};

// What the roster says the items for a source format should be.
std::vector<Expected> ExpectedItems(uint32 fromType)
{
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    std::vector<Expected> expected;
    translator_id* ids = nullptr;
    int32 count = 0;
    // The id array is allocated for the caller and released with delete[] below; the format arrays
    // fetched in the loop are not freed here.
    roster->GetAllTranslators(&ids, &count);
    for (int32 i = 0; i < count; i++) {
        const translation_format* inputs = nullptr;
        const translation_format* outputs = nullptr;
        int32 inputCount = 0, outputCount = 0;
        roster->GetInputFormats(ids[i], &inputs, &inputCount);
        roster->GetOutputFormats(ids[i], &outputs, &outputCount);
        bool reads = false;
        for (int32 f = 0; f < inputCount; f++)
            reads = reads || inputs[f].type == fromType;
        // A translator that does not read fromType adds nothing, since reads is part of the loop
        // condition.
        for (int32 f = 0; reads && f < outputCount; f++) {
            // Translating to the same type is left out. For a PNG source the PNG translator offers
            // a bitmap and PNG, and just the bitmap remains.
            if (outputs[f].type != fromType)
                expected.push_back({ outputs[f].name, ids[i], outputs[f].type });
        }
    }
    delete[] ids;
    return expected;
}

} // namespace

TEST(BTranslationUtils, AddsOneItemPerOutputFormatOfEveryReader)
{
    struct Case {
        const char* name;
        uint32 fromType;
        size_t count;
    };
    const Case cases[] = {
        { "a bitmap: the five file formats written", B_TRANSLATOR_BITMAP, 5 },
        { "PNG: a bitmap", four_char_code("PNG "), 1 },
        { "a format nothing reads", four_char_code("NONE"), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMenu menu("formats");
        ASSERT_EQ(BTranslationUtils::AddTranslationItems(&menu, c.fromType), B_OK);
        std::vector<Expected> expected = ExpectedItems(c.fromType);
        // The fixed count keeps the comparison from passing because both lists are empty or wrong
        // in the same way.
        ASSERT_EQ(expected.size(), c.count);
        ASSERT_EQ(size_t(menu.CountItems()), expected.size());
        for (int32 i = 0; i < menu.CountItems(); i++) {
            BMenuItem* item = menu.ItemAt(i);
            EXPECT_EQ(item->Label(), expected[size_t(i)].label);
            ASSERT_NE(item->Message(), nullptr);
            EXPECT_EQ(item->Message()->what, B_TRANSLATION_MENU);
            int32 translator = 0, type = 0;
            ASSERT_EQ(item->Message()->FindInt32("sys:translator", &translator), B_OK);
            ASSERT_EQ(item->Message()->FindInt32("sys:type", &type), B_OK);
            // The message stores the id and type as int32, so they are cast back to their unsigned
            // types before comparing.
            EXPECT_EQ(translator_id(translator), expected[size_t(i)].translator);
            EXPECT_EQ(uint32(type), expected[size_t(i)].type);
        }
    }
}

TEST(BTranslationUtils, ItemsCopyTheModelAndTakeTheFieldNamesGiven)
{
    BMessage model(four_char_code("MODL"));
    model.AddString("kept", "yes");
    BMenu menu("formats");
    // This item has no message, which is why the loop below starts at index 1.
    menu.AddItem(new BMenuItem("already there", nullptr));
    ASSERT_EQ(BTranslationUtils::AddTranslationItems(&menu, B_TRANSLATOR_BITMAP, &model, "id", "format",
                  BTranslatorRoster::Default()),
        B_OK);
    // One item was there before and a bitmap has five outputs: 1 + 5 = 6.
    ASSERT_EQ(menu.CountItems(), 6) << "added after what the menu held";
    for (int32 i = 1; i < menu.CountItems(); i++) {
        const BMessage* message = menu.ItemAt(i)->Message();
        EXPECT_EQ(message->what, four_char_code("MODL"));
        const char* kept = nullptr;
        EXPECT_EQ(message->FindString("kept", &kept), B_OK);
        int32 value = 0;
        EXPECT_EQ(message->FindInt32("id", &value), B_OK);
        EXPECT_EQ(message->FindInt32("format", &value), B_OK);
        // Names given by the caller replace the default ones; the message does not carry both.
        EXPECT_NE(message->FindInt32("sys:translator", &value), B_OK);
    }
    EXPECT_FALSE(model.HasInt32("id")) << "the model itself is left alone";
    EXPECT_EQ(BTranslationUtils::AddTranslationItems(nullptr, B_TRANSLATOR_BITMAP), B_BAD_VALUE);
}

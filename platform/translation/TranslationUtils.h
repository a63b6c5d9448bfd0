// BTranslationUtils: helpers over the translator roster for programs that
// offer the translators' formats to the user.
//
// Static functions. They touch the menu given, so call them with the
// menu's window locked (or before it has one); the roster itself may be
// used from any thread.

#pragma once

#include "platform/kernel/SupportDefs.h"

class BMenu;
class BMessage;
class BTranslatorRoster;

// The code of a translation menu item's message when no model is given.
inline constexpr uint32 B_TRANSLATION_MENU = four_char_code("BTMN");

class BTranslationUtils {
public:
    BTranslationUtils() = delete;

    // Adds to the menu one item per output format of every translator that
    // reads fromType, labelled with the format's name, in the roster's
    // order of translators and each translator's order of formats. A
    // translator's output in fromType itself is left out: it would convert
    // nothing. Each item's message is a copy of model, or a message of
    // code B_TRANSLATION_MENU without one, with the translator's id in the
    // int32 field idName ("sys:translator" when null) and the format's code
    // in the int32 field typeName ("sys:type" when null). roster null is
    // the default roster. B_BAD_VALUE for a null menu; a roster's failure
    // to list its translators is passed on.
    static status_t AddTranslationItems(BMenu* intoMenu, uint32 fromType, const BMessage* model = nullptr,
        const char* idName = nullptr, const char* typeName = nullptr, BTranslatorRoster* roster = nullptr);
};

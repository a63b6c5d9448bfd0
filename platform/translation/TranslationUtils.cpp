/*
 * Builds menu items from what the translator roster reports. Translators whose input list holds
 * the source format are kept, and each of their output formats becomes an item whose message
 * carries the two numbers a later Translate call needs: translator id and format code. The id
 * array is freed here, while the format arrays stay the roster's.
 */
#include "platform/translation/TranslationUtils.h"

#include "platform/app/Message.h"
#include "platform/interface/Menu.h"
#include "platform/interface/MenuItem.h"
#include "platform/kernel/Errors.h"
#include "platform/translation/TranslatorRoster.h"

#include <memory>

namespace {

bool Reads(BTranslatorRoster* roster, translator_id id, uint32 type)
{
    const translation_format* formats = nullptr;
    int32 count = 0;
    if (roster->GetInputFormats(id, &formats, &count) != B_OK)
        return false;
    for (int32 i = 0; i < count; i++) {
        if (formats[i].type == type)
            return true;
    }
    return false;
}

} // namespace

status_t BTranslationUtils::AddTranslationItems(BMenu* intoMenu, uint32 fromType, const BMessage* model,
    const char* idName, const char* typeName, BTranslatorRoster* roster)
{
    if (intoMenu == nullptr)
        return B_BAD_VALUE;
    if (roster == nullptr)
        roster = BTranslatorRoster::Default();
    if (idName == nullptr)
        idName = "sys:translator";
    if (typeName == nullptr)
        typeName = "sys:type";
    translator_id* ids = nullptr;
    int32 count = 0;
    status_t status = roster->GetAllTranslators(&ids, &count);
    if (status != B_OK)
        return status;
    // The roster hands over a new[] array, so the array form of unique_ptr is needed to free it
    // with delete[].
    std::unique_ptr<translator_id[]> owned(ids);
    for (int32 i = 0; i < count; i++) {
        if (!Reads(roster, ids[i], fromType))
            continue;
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        // A translator whose outputs cannot be listed is passed over; the items of the others are
        // still added and the call gives B_OK.
        if (roster->GetOutputFormats(ids[i], &formats, &formatCount) != B_OK)
            continue;
        for (int32 f = 0; f < formatCount; f++) {
            if (formats[f].type == fromType)
                continue;
            // Each item needs a message of its own because the fields added below differ from item
            // to item; model stays unchanged.
            auto* message = model != nullptr ? new BMessage(*model) : new BMessage(B_TRANSLATION_MENU);
            message->AddInt32(idName, int32(ids[i]));
            message->AddInt32(typeName, int32(formats[f].type));
            intoMenu->AddItem(new BMenuItem(formats[f].name, message));
        }
    }
    return B_OK;
}

// Records and codes of the translation kit: the format records a
// translator lists, the identification result, and the bitmap format that
// every image translator reads and writes.
//
// Plain data; any thread may use them.

#pragma once

#include "platform/kernel/SupportDefs.h"

typedef uint32 translator_id;

// The kit's own bitmap format, code 'bits': the stream that BBitmapStream
// reads and writes (TranslatorFormats.h gives its layout). It is also the
// group code of every image format.
inline constexpr uint32 B_TRANSLATOR_BITMAP = four_char_code("bits");
// As an argument: any format at all.
inline constexpr uint32 B_TRANSLATOR_ANY_TYPE = 0;

// Room for a format's MIME type and its name, terminators included.
inline constexpr int32 B_TRANSLATION_MIME_LENGTH = 256;
inline constexpr int32 B_TRANSLATION_NAME_LENGTH = 256;

// One format a translator reads or writes.
struct translation_format {
    // The format's code, such as 'PNG ' or B_TRANSLATOR_BITMAP.
    uint32 type;
    // The family the format belongs to: B_TRANSLATOR_BITMAP for images.
    uint32 group;
    // How well the translator keeps the format's content, 0 to 1.
    float quality;
    // How much of the format the translator handles, 0 to 1.
    float capability;
    char MIME[B_TRANSLATION_MIME_LENGTH];
    char name[B_TRANSLATION_NAME_LENGTH];
};

// What Identify found: the source's format and the translator that reads it.
struct translator_info {
    uint32 type;
    translator_id translator;
    uint32 group;
    float quality;
    float capability;
    char name[B_TRANSLATION_NAME_LENGTH];
    char MIME[B_TRANSLATION_MIME_LENGTH];
};

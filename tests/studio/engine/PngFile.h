// Writes a 32-bit image as a PNG file through the platform's translators,
// for the tests and the render demo. The image gives up its bitmap to the
// stream and is invalid afterwards.

#pragma once

#include "imaging/MImage.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslatorRoster.h"

#include <string>

inline bool WritePng(MImage& image, const std::string& path)
{
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if (file.InitCheck() != B_OK)
        return false;
    BBitmapStream stream(image.DetatchBitmap());
    // Without a translator named, the roster takes one that reads the
    // bitmap stream and writes PNG.
    return BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &file, four_char_code("PNG ")) == B_OK;
}

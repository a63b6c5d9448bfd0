// Identifies and translates arbitrary bytes with every image translator
// that claims them. A bitmap that comes out of an image file must be a
// well-formed B_RGB32 bitmap within the size limits; a small one is written back as PNG, BMP,
// JPEG, TIFF and WebP and must read again at the same size. The bytes are also
// written straight into a bitmap stream.

#include "platform/app/DataIO.h"
#include "platform/interface/Bitmap.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslatorRoster.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void WriteBack(BBitmap* bitmap)
{
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    for (uint32 format : { four_char_code("PNG "), four_char_code("BMP "), four_char_code("JPEG"), four_char_code("TIFF"),
             four_char_code("WEBP") }) {
        BBitmapStream source(bitmap);
        BMallocIO encoded;
        status_t status = roster->Translate(&source, nullptr, nullptr, &encoded, format);
        BBitmap* back = nullptr;
        source.DetachBitmap(&back);
        Check(back == bitmap);
        Check(status == B_OK);

        encoded.Seek(0, SEEK_SET);
        BBitmapStream decoded;
        Check(roster->Translate(&encoded, nullptr, nullptr, &decoded, B_TRANSLATOR_BITMAP) == B_OK);
        BBitmap* again = nullptr;
        Check(decoded.DetachBitmap(&again) == B_OK);
        Check(again->Bounds() == bitmap->Bounds());
        delete again;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    BMemoryIO input(data, size);

    translator_info* found = nullptr;
    int32 count = 0;
    if (roster->GetTranslators(&input, nullptr, &found, &count) == B_OK) {
        for (int32 i = 0; i < count; i++) {
            input.Seek(0, SEEK_SET);
            BBitmapStream output;
            status_t status = roster->Translate(&input, &found[i], nullptr, &output, B_TRANSLATOR_BITMAP);
            BBitmap* bitmap = nullptr;
            output.DetachBitmap(&bitmap);
            if (status != B_OK) {
                delete bitmap;
                continue;
            }
            // Image files become B_RGB32; a bitmap stream keeps its colours.
            Check(bitmap != nullptr && bitmap->InitCheck() == B_OK);
            Check(found[i].type == B_TRANSLATOR_BITMAP || bitmap->ColorSpace() == B_RGB32);
            int32 width = bitmap->Bounds().IntegerWidth() + 1;
            int32 height = bitmap->Bounds().IntegerHeight() + 1;
            Check(width >= 1 && height >= 1 && width <= 32767 && height <= 32767);
            if (int64(width) * height <= 4096)
                WriteBack(bitmap);
            delete bitmap;
        }
        delete[] found;
    }

    // The same bytes as a bitmap stream being written.
    BBitmapStream stream;
    stream.WriteAt(0, data, size);
    BBitmap* bitmap = nullptr;
    if (stream.DetachBitmap(&bitmap) == B_OK) {
        Check(bitmap != nullptr && bitmap->InitCheck() == B_OK);
        delete bitmap;
    }
    return 0;
}

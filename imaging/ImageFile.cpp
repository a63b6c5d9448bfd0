// MImage::Initialize(path, pixelBytes): image files through the platform's
// translators. The image library has no file format of its own; whatever
// the translators read, it reads, and a depth-2 or depth-1 image is the
// 32-bit one reduced (depth 1 dithered against the system palette).

#include "imaging/MImage.h"

#include "imaging/MPalette.h"
#include "imaging/Reduce.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/storage/Node.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslatorRoster.h"

namespace {

// The file type attribute is read into this many bytes. A longer type is
// cut short and then names no translator's format, so identification falls
// back to the content.
constexpr size_t kTypeHintSize = 240;

// The 32-bit bitmap the translators make of the file, or null. The file
// and the stream close when this returns, on every path.
BBitmap* ReadBitmap(const char* path)
{
    // A file that cannot be opened is not looked at here: the translation
    // below fails on it.
    BFile file(path, B_READ_ONLY);
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    BBitmapStream stream(nullptr);

    char typeBuffer[kTypeHintSize] = {};
    ssize_t typeLength = file.ReadAttr("SYS:TYPE", B_MIME_STRING_TYPE, 0, typeBuffer, sizeof(typeBuffer) - 1);
    const char* hint = typeLength > 0 ? typeBuffer : nullptr;

    // First with the type as a hint; when there is none, or when the
    // content is not of that type, by the content alone.
    translator_info info {};
    status_t identified = B_NO_TRANSLATOR;
    if (hint != nullptr)
        identified = roster->Identify(&file, nullptr, &info, 0, hint, B_TRANSLATOR_BITMAP);
    if (hint == nullptr || identified != B_OK)
        roster->Identify(&file, nullptr, &info, 0, nullptr, B_TRANSLATOR_BITMAP);

    if (roster->Translate(&file, &info, nullptr, &stream, B_TRANSLATOR_BITMAP, 0, hint) != B_OK)
        return nullptr;
    BBitmap* bitmap = nullptr;
    stream.DetachBitmap(&bitmap);
    return bitmap;
}

} // namespace

bool MImage::Initialize(const char* path, int32 pixelBytes)
{
    Free();
    // Checked before decoding anything: no other depth can be made below.
    if (pixelBytes != 1 && pixelBytes != 2 && pixelBytes != 4)
        return false;
    if (pixelBytes == 4) {
        BBitmap* loaded = ReadBitmap(path);
        return loaded != nullptr && Initialize(loaded);
    }

    MImage full;
    if (!full.Initialize(path, 4))
        return false;
    if (!Initialize(full.GetWidth(), full.GetHeight(), pixelBytes))
        return false;
    // The reductions need a 32-bit source; a translator that delivered
    // another colour space leaves this image's pixels unset.
    if (full.GetPixelBytes() == 4) {
        if (pixelBytes == 2)
            Mr_Reduce32To16(false, full.GetImage(), GetImage());
        else
            Mr_Reduce32To8(true, full.GetImage(), GetImage(), MPalette::GetSystemPalette()->GetPalette());
    }
    return true;
}

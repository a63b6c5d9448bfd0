// BTranslatorRoster: the translators of the platform and the way to use
// them. Identify finds, from a stream's content, its format and the
// translator that reads it; Translate converts a stream into another
// format through a translator.
//
// The image translators, one per format family, read PNG, JPEG, GIF, BMP,
// TGA, TIFF, WebP, PNM, QOI and PCX into the kit's bitmap format
// (B_TRANSLATOR_BITMAP, the 'bits' stream of BBitmapStream), as B_RGB32
// bitmaps. The PNG, JPEG, BMP, TIFF and WebP translators also write their
// format from a 'bits' stream (WebP lossless; alpha kept where the format
// holds it, see detail/ImageCodec.h); each lists the formats it writes,
// with their codes, names and MIME types, in GetOutputFormats. Formats are told by content, strongest magic first and
// TGA, which has none, last; file names play no part. Images larger than
// 32767 pixels a side or 2^26 pixels in all are refused from their header,
// before anything is decoded.
//
// The default roster is made on first use and never changes; any thread
// may use it at any time. A stream given to it is used by that call only.

#pragma once

#include "platform/kernel/SupportDefs.h"
#include "platform/translation/TranslationDefs.h"

class BMessage;
class BPositionIO;

class BTranslatorRoster {
public:
    static BTranslatorRoster* Default();

    BTranslatorRoster(const BTranslatorRoster&) = delete;
    BTranslatorRoster& operator=(const BTranslatorRoster&) = delete;

    // Finds the translator for the stream at its position, which is left
    // where it was. typeHint, when not 0, and mimeHint, when given, limit the
    // search to translators whose input format has that code or that MIME
    // type (a bare supertype such as "image" matches all of its types); the
    // content must still match. wantType, when not 0, limits it to
    // translators that can produce that format. B_NO_TRANSLATOR when none
    // fits. ioExtension is not used by these translators.
    status_t Identify(BPositionIO* source, BMessage* ioExtension, translator_info* info, uint32 typeHint = 0,
        const char* mimeHint = nullptr, uint32 wantType = 0);
    // Every translator that fits, best first, in a new[] array the caller
    // deletes; B_NO_TRANSLATOR when none does.
    status_t GetTranslators(BPositionIO* source, BMessage* ioExtension, translator_info** info, int32* count,
        uint32 typeHint = 0, const char* mimeHint = nullptr, uint32 wantType = 0);

    // Every translator's id, in a new[] array the caller deletes.
    status_t GetAllTranslators(translator_id** list, int32* count);
    // The name, description and version (100 for 1.0.0) of a translator.
    // B_NO_TRANSLATOR for an unknown id.
    status_t GetTranslatorInfo(translator_id id, const char** name, const char** info, int32* version);
    // The formats a translator reads and writes, owned by the roster.
    status_t GetInputFormats(translator_id id, const translation_format** formats, int32* count);
    status_t GetOutputFormats(translator_id id, const translation_format** formats, int32* count);

    // Translates source, from its position, into wantOutType on destination,
    // at its position. With info, through info's translator; without,
    // through the one Identify finds with the hints. B_NO_TRANSLATOR when
    // the translator does not read the source or cannot write wantOutType
    // (0 stands for B_TRANSLATOR_BITMAP); B_ILLEGAL_DATA for a malformed,
    // truncated or oversized source.
    status_t Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
        BPositionIO* destination, uint32 wantOutType, uint32 hintType = 0, const char* hintMIME = nullptr);
    status_t Translate(translator_id id, BPositionIO* source, BMessage* ioExtension, BPositionIO* destination,
        uint32 wantOutType);

private:
    BTranslatorRoster() = default;
    ~BTranslatorRoster() = default;
};

/*
 * Keeps a fixed table of image translators and answers queries against it. Identify and
 * GetTranslators share one search, which peeks at the first bytes of the stream, filters the
 * translators by hints and wanted output, scores the rest and sorts them. Translate peeks again,
 * then has ImageCodec decode or encode, or copies the stream when both sides are the bitmap
 * format. Peeking leaves the position alone, so the conversion starts where the search looked. The
 * table is const once built, so pointers into it can be handed out and no lock is taken.
 */
#include "platform/translation/TranslatorRoster.h"

#include "platform/app/DataIO.h"
#include "platform/kernel/Errors.h"
#include "platform/translation/TranslatorFormats.h"
#include "platform/translation/detail/ImageCodec.h"
#include "platform/translation/detail/ImageFormats.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>
#include <vector>

namespace {

using ImageFormats::Family;

// The kit's bitmap format as the translators list it.
constexpr const char kBitmapMime[] = "image/x-zevrin-bitmap";
constexpr const char kBitmapName[] = "Zevrin bitmap";
constexpr float kBitmapQuality = 0.4f;
constexpr float kBitmapCapability = 0.6f;
constexpr int32 kVersion = 100;

// One row of the table in MakeTranslators. The text pointers refer to string literals, so
// GetTranslatorInfo can hand them out without copying.
struct FormatDescription {
    Family family;
    uint32 type;
    const char* mime;
    // Other MIME types in use for the format, accepted as hints.
    std::vector<const char*> aliases;
    const char* formatName;
    const char* translatorName;
    const char* translatorInfo;
    float quality;
    float capability;
    // Set only when the translator also writes its format. MakeTranslators derives the format
    // lists from it, and Translate passes it to the encoder.
    std::optional<ImageCodec::Encoding> encoding;
};

// A description with the format lists made from it. ListFormats gives callers pointers into these
// vectors, so they must not change once the table is in use.
struct Translator {
    translator_id id;
    FormatDescription description;
    std::vector<translation_format> inputs;
    std::vector<translation_format> outputs;
};

translation_format MakeFormat(uint32 type, float quality, float capability, const char* mime, const char* name)
{
    translation_format format {};
    format.type = type;
    format.group = B_TRANSLATOR_BITMAP;
    format.quality = quality;
    format.capability = capability;
    // The record was zeroed above and each copy stops one byte short of its array, so an overlong
    // string is cut but still ends in a null.
    std::strncpy(format.MIME, mime, sizeof(format.MIME) - 1);
    std::strncpy(format.name, name, sizeof(format.name) - 1);
    return format;
}

std::vector<Translator> MakeTranslators()
{
    using ImageCodec::Encoding;
    // clang-format off
    const FormatDescription descriptions[] = {
        // family         code                      MIME type                     aliases
        { Family::Png,  four_char_code("PNG "), "image/png",                  {},
          "PNG image",  "PNG images",  "Reads and writes PNG images.",  0.8f, 0.8f, Encoding::Png },
        { Family::Jpeg, four_char_code("JPEG"), "image/jpeg",                 { "image/jpg", "image/pjpeg" },
          "JPEG image", "JPEG images", "Reads and writes JPEG images.", 0.6f, 0.7f, Encoding::Jpeg },
        { Family::Gif,  four_char_code("GIF "), "image/gif",                  {},
          "GIF image",  "GIF images",  "Reads the first frame of GIF images.", 0.7f, 0.6f, std::nullopt },
        { Family::Bmp,  four_char_code("BMP "), "image/bmp",                  { "image/x-bmp", "image/x-ms-bmp" },
          "BMP image",  "BMP images",  "Reads and writes BMP images.",  0.7f, 0.7f, Encoding::Bmp },
        { Family::Tga,  four_char_code("TGA "), "image/x-tga",                { "image/x-targa", "image/tga" },
          "TGA image",  "TGA images",  "Reads TGA images.",             0.7f, 0.6f, std::nullopt },
        { Family::Tiff, four_char_code("TIFF"), "image/tiff",                 {},
          "TIFF image", "TIFF images", "Reads the first page of TIFF images and writes TIFF images.", 0.7f, 0.6f,
          Encoding::Tiff },
        { Family::WebP, four_char_code("WEBP"), "image/webp",                 {},
          "WebP image", "WebP images", "Reads WebP images and writes lossless ones.", 0.7f, 0.6f, Encoding::WebP },
        { Family::Pnm,  four_char_code("PPM "), "image/x-portable-anymap",
          { "image/x-portable-bitmap", "image/x-portable-graymap", "image/x-portable-pixmap" },
          "PNM image",  "PNM images",  "Reads PBM, PGM and PPM images.", 0.7f, 0.6f, std::nullopt },
        { Family::Qoi,  four_char_code("QOI "), "image/x-qoi",                { "image/qoi" },
          "QOI image",  "QOI images",  "Reads QOI images.",             0.7f, 0.7f, std::nullopt },
        { Family::Pcx,  four_char_code("PCX "), "image/vnd.zbrush.pcx",       { "image/x-pcx" },
          "PCX image",  "PCX images",  "Reads PCX images.",             0.6f, 0.5f, std::nullopt },
    };
    // clang-format on
    std::vector<Translator> translators;
    // Ids count up from 1 in table order: PNG is 1, JPEG 2, PCX 10. Inserting or moving a row
    // changes the ids of the rows after it, and also the order among equal matches.
    translator_id id = 1;
    for (const FormatDescription& description : descriptions) {
        Translator translator { id++, description, {}, {} };
        translation_format own = MakeFormat(description.type, description.quality, description.capability,
            description.mime, description.formatName);
        translation_format bitmap
            = MakeFormat(B_TRANSLATOR_BITMAP, kBitmapQuality, kBitmapCapability, kBitmapMime, kBitmapName);
        translator.inputs.push_back(own);
        translator.outputs.push_back(bitmap);
        // An encoding makes the translator work both ways: PNG lists PNG and the bitmap as inputs
        // and as outputs, while GIF has only GIF as input and only the bitmap as output.
        if (description.encoding) {
            translator.inputs.push_back(bitmap);
            translator.outputs.push_back(own);
        }
        translators.push_back(std::move(translator));
    }
    return translators;
}

const std::vector<Translator>& Translators()
{
    // A local static is initialised once even when several threads arrive together; the others
    // wait until the table is complete.
    static const std::vector<Translator> sTranslators = MakeTranslators();
    return sTranslators;
}

// The result points into the static table, so it stays valid after the call. An id that is not in
// the table, such as 0, gives null.
const Translator* FindTranslator(translator_id id)
{
    for (const Translator& translator : Translators()) {
        if (translator.id == id)
            return &translator;
    }
    return nullptr;
}

// Shared body of GetInputFormats and GetOutputFormats; the member pointer picks the list. Nothing
// is copied, so the caller must not free the array. On failure the outputs are left as they were.
status_t ListFormats(translator_id id, std::vector<translation_format> Translator::*list,
    const translation_format** formats, int32* count)
{
    if (formats == nullptr || count == nullptr)
        return B_BAD_VALUE;
    const Translator* translator = FindTranslator(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    *formats = (translator->*list).data();
    *count = int32((translator->*list).size());
    return B_OK;
}

bool Lists(const std::vector<translation_format>& formats, uint32 type)
{
    return std::any_of(formats.begin(), formats.end(), [type](const translation_format& f) { return f.type == type; });
}

// Whether the translator turns its input of this kind into wantType: an
// image file only into a bitmap, a bitmap into a bitmap or the translator's
// own format when it writes one.
bool CanProduce(const Translator& translator, bool fromBitmap, uint32 wantType)
{
    // True without looking at the translator, because each one lists the bitmap as an output.
    if (wantType == B_TRANSLATOR_ANY_TYPE || wantType == B_TRANSLATOR_BITMAP)
        return true;
    // A file format never turns straight into another, or into itself: PNG to JPEG takes two calls
    // with a bitmap in between.
    return fromBitmap && translator.description.encoding && wantType == translator.description.type;
}

// Whether a MIME hint names this MIME type: the same type, or its bare
// supertype.
bool MimeMatches(const char* hint, const char* mime)
{
    if (strcasecmp(hint, mime) == 0)
        return true;
    size_t length = std::strlen(hint);
    // A hint without a slash must end exactly where the type's slash stands: "image" matches
    // "image/png", but "ima" does not, because mime[3] is 'g'. The prefix comparison comes first,
    // which ensures that mime[length] lies within the string.
    return std::strchr(hint, '/') == nullptr && strncasecmp(hint, mime, length) == 0 && mime[length] == '/';
}

bool HintMatches(const char* hint, const FormatDescription& description, const char* mime)
{
    if (hint == nullptr || hint[0] == '\0')
        return true;
    if (MimeMatches(hint, mime))
        return true;
    // The aliases name the translator's file format, so they must not count when the input is the
    // bitmap: "image/jpg" does not select the JPEG translator for a 'bits' source. The comparison
    // is by content because mime points at the copy inside a translation_format.
    if (std::strcmp(mime, kBitmapMime) == 0)
        return false;
    return std::any_of(description.aliases.begin(), description.aliases.end(),
        [hint](const char* alias) { return strcasecmp(hint, alias) == 0; });
}

// The first bytes of the stream at its position; the position is kept.
size_t Peek(BPositionIO* source, uint8* bytes, size_t size)
{
    // A stream with no valid position or a failing read counts as zero bytes, so callers treat it
    // like an empty one and no read error is reported from here.
    off_t position = source->Position();
    if (position < 0)
        return 0;
    ssize_t got = source->ReadAt(position, bytes, size);
    return got > 0 ? size_t(got) : 0;
}

// Describes the source's format, not the one it will be turned into. Name and MIME arrays have the
// same sizes in both structs, so they are copied whole, terminators included.
translator_info MakeInfo(const Translator& translator, const translation_format& format)
{
    translator_info info {};
    info.type = format.type;
    info.translator = translator.id;
    info.group = format.group;
    info.quality = format.quality;
    info.capability = format.capability;
    std::memcpy(info.name, format.name, sizeof(info.name));
    std::memcpy(info.MIME, format.MIME, sizeof(info.MIME));
    return info;
}

// A candidate and the strength of its evidence. The score serves the sorting alone; callers of the
// roster receive only info.
struct Match {
    translator_info info;
    int score;
};

// Returns the fitting translators, best first. A null source, a damaged bitmap header and a plain
// lack of matches all give an empty list, which the callers turn into B_NO_TRANSLATOR.
std::vector<Match> FindMatches(BPositionIO* source, uint32 typeHint, const char* mimeHint, uint32 wantType)
{
    std::vector<Match> matches;
    if (source == nullptr)
        return matches;
    uint8 bytes[ImageFormats::kSniffLength];
    size_t length = Peek(source, bytes, sizeof(bytes));
    bool isBitmap = IsTranslatorBitmap(bytes, length);
    if (isBitmap) {
        TranslatorBitmap layout;
        // With the magic but a bad header the stream matches nothing, and the file formats are not
        // tried. The peeked bytes must cover the whole header, since a shorter buffer fails here
        // as well.
        if (ReadTranslatorBitmapHeader(bytes, length, &layout) != B_OK)
            return matches;
    }
    for (const Translator& translator : Translators()) {
        const translation_format* input = nullptr;
        // Picks the input on the source's side: the bitmap entry for a 'bits' stream, otherwise
        // the file format. A list holds at most one of each, so the loop needs no break. For a
        // bitmap given to a read-only translator such as GIF, input stays null.
        for (const translation_format& format : translator.inputs) {
            if ((format.type == B_TRANSLATOR_BITMAP) == isBitmap)
                input = &format;
        }
        if (input == nullptr)
            continue;
        // The hint is about the source, not the translator: 'PNG ' with a 'bits' source rules out
        // even the PNG translator, whose input here is the bitmap.
        if (typeHint != 0 && typeHint != input->type)
            continue;
        if (!HintMatches(mimeHint, translator.description, input->MIME))
            continue;
        if (!CanProduce(translator, isBitmap, wantType))
            continue;
        int score = isBitmap ? 100 : ImageFormats::Sniff(translator.description.family, bytes, length);
        if (score > 0)
            matches.push_back({ MakeInfo(translator, *input), score });
    }
    // Strongest evidence first; among equals, the better translator.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.score != b.score)
            return a.score > b.score;
        // For a 'bits' source both score and product are equal in all matches, so the stable sort
        // keeps table order and an unrestricted search yields PNG first. Between file formats with
        // equal scores the product decides: PNG has 0.8 * 0.8 = 0.64, JPEG 0.6 * 0.7 = 0.42.
        return a.info.quality * a.info.capability > b.info.quality * b.info.capability;
    });
    return matches;
}

// Passes the header and rows on unchanged through a fixed buffer, so memory use does not grow with
// the image. Bytes after the pixel data stay unread. After a failure the destination may hold part
// of the stream.
status_t CopyBitmapStream(BPositionIO* source, BPositionIO* destination)
{
    uint8 header[kTranslatorBitmapHeaderSize];
    ssize_t got = source->Read(header, sizeof(header));
    TranslatorBitmap layout;
    // The sign is tested first, because a negative count cast to size_t would pass for a huge
    // length. A short header is refused by the length check in ReadTranslatorBitmapHeader.
    if (got < 0 || ReadTranslatorBitmapHeader(header, size_t(got), &layout) != B_OK)
        return B_ILLEGAL_DATA;
    ssize_t written = destination->Write(header, sizeof(header));
    if (written != ssize_t(sizeof(header)))
        return written < 0 ? status_t(written) : B_IO_ERROR;
    uint8 buffer[65536];
    // Counts down from the checked data size: 100000 bytes are asked for as 65536 and then 34464.
    // A short read is no error, since left drops by what arrived and the next round asks for the
    // rest.
    for (uint64 left = layout.dataSize; left > 0;) {
        size_t chunk = size_t(std::min<uint64>(left, sizeof(buffer)));
        got = source->Read(buffer, chunk);
        // A source that ends early lacks rows; leaving on 0 also keeps the loop from running
        // forever.
        if (got <= 0)
            return B_ILLEGAL_DATA;
        written = destination->Write(buffer, size_t(got));
        if (written != got)
            return written < 0 ? status_t(written) : B_IO_ERROR;
        left -= uint64(got);
    }
    return B_OK;
}

} // namespace

BTranslatorRoster* BTranslatorRoster::Default()
{
    // The table lives in Translators(), so this object holds no data of its own.
    static BTranslatorRoster sDefault;
    return &sDefault;
}

status_t BTranslatorRoster::Identify(BPositionIO* source, BMessage*, translator_info* info, uint32 typeHint,
    const char* mimeHint, uint32 wantType)
{
    if (source == nullptr || info == nullptr)
        return B_BAD_VALUE;
    // The list is sorted, so its front is the best match; info is written only when there is one.
    std::vector<Match> matches = FindMatches(source, typeHint, mimeHint, wantType);
    if (matches.empty())
        return B_NO_TRANSLATOR;
    *info = matches.front().info;
    return B_OK;
}

status_t BTranslatorRoster::GetTranslators(BPositionIO* source, BMessage*, translator_info** info, int32* count,
    uint32 typeHint, const char* mimeHint, uint32 wantType)
{
    if (source == nullptr || info == nullptr || count == nullptr)
        return B_BAD_VALUE;
    *info = nullptr;
    *count = 0;
    // The outputs are already cleared at this point, so after B_NO_TRANSLATOR the caller holds
    // null and 0, and a delete[] of the result does nothing.
    std::vector<Match> matches = FindMatches(source, typeHint, mimeHint, wantType);
    if (matches.empty())
        return B_NO_TRANSLATOR;
    *info = new translator_info[matches.size()];
    for (size_t i = 0; i < matches.size(); i++)
        (*info)[i] = matches[i].info;
    *count = int32(matches.size());
    return B_OK;
}

status_t BTranslatorRoster::GetAllTranslators(translator_id** list, int32* count)
{
    if (list == nullptr || count == nullptr)
        return B_BAD_VALUE;
    const std::vector<Translator>& translators = Translators();
    *list = new translator_id[translators.size()];
    for (size_t i = 0; i < translators.size(); i++)
        (*list)[i] = translators[i].id;
    *count = int32(translators.size());
    return B_OK;
}

// Any of the three outputs may be null when the caller does not want it. The strings belong to the
// table and must not be freed.
status_t BTranslatorRoster::GetTranslatorInfo(translator_id id, const char** name, const char** info, int32* version)
{
    const Translator* translator = FindTranslator(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    if (name != nullptr)
        *name = translator->description.translatorName;
    if (info != nullptr)
        *info = translator->description.translatorInfo;
    if (version != nullptr)
        *version = kVersion;
    return B_OK;
}

status_t BTranslatorRoster::GetInputFormats(translator_id id, const translation_format** formats, int32* count)
{
    return ListFormats(id, &Translator::inputs, formats, count);
}

status_t BTranslatorRoster::GetOutputFormats(translator_id id, const translation_format** formats, int32* count)
{
    return ListFormats(id, &Translator::outputs, formats, count);
}

status_t BTranslatorRoster::Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
    BPositionIO* destination, uint32 wantOutType, uint32 hintType, const char* hintMIME)
{
    if (source == nullptr || destination == nullptr)
        return B_BAD_VALUE;
    // Only the translator id is taken from info; its type and the hints are ignored, and the
    // overload below looks at the content again.
    if (info != nullptr)
        return Translate(info->translator, source, ioExtension, destination, wantOutType);
    translator_info found;
    // Passing wantOutType along matters: for a 'bits' source wanted as JPEG, the search skips PNG,
    // which would otherwise come first and then could not write the output.
    status_t status = Identify(source, ioExtension, &found, hintType, hintMIME, wantOutType);
    if (status != B_OK)
        return status;
    return Translate(found.translator, source, ioExtension, destination, wantOutType);
}

status_t BTranslatorRoster::Translate(translator_id id, BPositionIO* source, BMessage*, BPositionIO* destination,
    uint32 wantOutType)
{
    if (source == nullptr || destination == nullptr)
        return B_BAD_VALUE;
    const Translator* translator = FindTranslator(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    // Must come before the lookup, because no translator lists type 0. For a 'bits' source this
    // makes "any type" a plain copy.
    if (wantOutType == B_TRANSLATOR_ANY_TYPE)
        wantOutType = B_TRANSLATOR_BITMAP;
    if (!Lists(translator->outputs, wantOutType))
        return B_NO_TRANSLATOR;

    // The content is checked here even after Identify, since a caller may pass any id, or an info
    // found for another stream.
    uint8 bytes[ImageFormats::kSniffLength];
    size_t length = Peek(source, bytes, sizeof(bytes));
    if (IsTranslatorBitmap(bytes, length)) {
        // Read-only translators do not take the bitmap at all, so GIF refuses even the
        // bitmap-to-bitmap copy that PNG carries out.
        if (!Lists(translator->inputs, B_TRANSLATOR_BITMAP))
            return B_NO_TRANSLATOR;
        if (wantOutType == B_TRANSLATOR_BITMAP)
            return CopyBitmapStream(source, destination);
        if (!translator->description.encoding)
            return B_NO_TRANSLATOR;
        return ImageCodec::Encode(*translator->description.encoding, source, destination);
    }
    // PNG wanted from a PNG source passes the output check above, since the translator lists PNG,
    // but stops here: a file can only become a bitmap. Content that the family's sniff scores 0 is
    // refused before the decoder sees it.
    if (wantOutType != B_TRANSLATOR_BITMAP || ImageFormats::Sniff(translator->description.family, bytes, length) == 0)
        return B_NO_TRANSLATOR;
    return ImageCodec::Decode(translator->description.family, source, destination);
}

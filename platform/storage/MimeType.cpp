#include "platform/storage/MimeType.h"

#include "platform/interface/Bitmap.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/kernel/detail/Process.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"
#include "platform/storage/detail/MimeDatabase.h"
#include "platform/storage/detail/SmallFiles.h"
#include "platform/storage/detail/Syscalls.h"
#include "platform/text/Utf8.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslatorRoster.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr const char kUnknownType[] = "application/octet-stream";
constexpr const char kLongElement[] = "long-description";
constexpr const char kOurNamespace[] = "urn:x-zevrin:mime";
// Database and theme files are small; anything larger is not read.
constexpr size_t kMaxFileSize = 1 << 20;
constexpr mode_t kDirectoryMode = 0755;

// Writes to the user's database, one at a time in the process.
std::mutex sWriteLock;

// The whole of a small database or theme file.
bool ReadSmallFile(const std::string& path, std::string* content)
{
    return zevrin::storage::ReadSmallFile(path, kMaxFileSize, content);
}

void AppendUtf8(uint32 codePoint, std::string* out)
{
    if (codePoint < 0x80) {
        out->push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out->push_back(char(0xc0 | (codePoint >> 6)));
        out->push_back(char(0x80 | (codePoint & 0x3f)));
    } else if (codePoint < 0x10000) {
        out->push_back(char(0xe0 | (codePoint >> 12)));
        out->push_back(char(0x80 | ((codePoint >> 6) & 0x3f)));
        out->push_back(char(0x80 | (codePoint & 0x3f)));
    } else {
        out->push_back(char(0xf0 | (codePoint >> 18)));
        out->push_back(char(0x80 | ((codePoint >> 12) & 0x3f)));
        out->push_back(char(0x80 | ((codePoint >> 6) & 0x3f)));
        out->push_back(char(0x80 | (codePoint & 0x3f)));
    }
}

// Character data with XML's references resolved; a reference that is not
// one is kept as written.
std::string DecodeText(const std::string& text)
{
    static const struct {
        const char* name;
        char value;
    } kEntities[] = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' } };
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        if (end == std::string::npos || end - i > 10) {
            out.push_back(text[i]);
            continue;
        }
        std::string name = text.substr(i + 1, end - i - 1);
        bool known = false;
        for (const auto& entity : kEntities) {
            if (name == entity.name) {
                out.push_back(entity.value);
                known = true;
            }
        }
        if (!known && name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x';
            const char* digits = name.c_str() + (hex ? 2 : 1);
            char* stop = nullptr;
            unsigned long codePoint = std::strtoul(digits, &stop, hex ? 16 : 10);
            if (digits[0] != '\0' && *stop == '\0' && codePoint > 0 && codePoint <= 0x10ffff
                && (codePoint < 0xd800 || codePoint > 0xdfff)) {
                AppendUtf8(uint32(codePoint), &out);
                known = true;
            }
        }
        if (!known) {
            out.push_back(text[i]);
            continue;
        }
        i = end;
    }
    return out;
}

std::string EncodeText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The text of the first element of a MIME database file with that local
// name (any namespace prefix) and, for comments, without an xml:lang
// attribute, that is, in no particular language. A small reader for the
// files update-mime-database writes; on anything it does not understand it
// finds nothing rather than guess.
bool FindElementText(const std::string& xml, const char* localName, std::string* text)
{
    size_t position = 0;
    while ((position = xml.find('<', position)) != std::string::npos) {
        if (xml.compare(position, 4, "<!--") == 0) {
            position = xml.find("-->", position);
            if (position == std::string::npos)
                return false;
            continue;
        }
        if (xml.compare(position, 2, "<?") == 0 || xml.compare(position, 2, "</") == 0
            || xml.compare(position, 2, "<!") == 0) {
            position = xml.find('>', position);
            if (position == std::string::npos)
                return false;
            continue;
        }
        size_t nameStart = position + 1;
        size_t nameEnd = xml.find_first_of(" \t\r\n/>", nameStart);
        if (nameEnd == std::string::npos)
            return false;
        // The tag's end, outside quoted attribute values.
        size_t tagEnd = nameEnd;
        char quote = 0;
        for (; tagEnd < xml.size(); tagEnd++) {
            char c = xml[tagEnd];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (tagEnd >= xml.size())
            return false;
        std::string name = xml.substr(nameStart, nameEnd - nameStart);
        size_t colon = name.find(':');
        std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
        std::string attributes = xml.substr(nameEnd, tagEnd - nameEnd);
        bool empty = tagEnd > 0 && xml[tagEnd - 1] == '/';
        position = tagEnd + 1;
        if (local != localName || empty || attributes.find("xml:lang") != std::string::npos)
            continue;
        size_t close = xml.find('<', position);
        if (close == std::string::npos)
            return false;
        *text = DecodeText(xml.substr(position, close - position));
        return true;
    }
    return false;
}

// Whether text is well-formed UTF-8 without control characters, as a
// description must be to go into an XML file.
bool IsDescriptionText(const std::string& text)
{
    const char* cursor = text.c_str();
    const char* end = cursor + text.size();
    while (cursor < end) {
        const char* start = cursor;
        uint32 codePoint = zevrin::text::DecodeUtf8(cursor, end);
        if (codePoint < 0x20 || codePoint == 0x7f)
            return false;
        if (codePoint == zevrin::text::kReplacementCharacter
            && !(cursor - start == 3 && std::memcmp(start, "\xef\xbf\xbd", 3) == 0))
            return false;
    }
    return true;
}

// Copies text into a caller's buffer of B_MIME_TYPE_LENGTH bytes, cut
// before a character that would not fit whole.
void CopyOut(const std::string& text, char* out)
{
    size_t length = std::min(text.size(), size_t(B_MIME_TYPE_LENGTH - 1));
    if (length < text.size()) {
        // Back off continuation bytes so no character is split.
        while (length > 0 && (uint8(text[length]) & 0xc0) == 0x80)
            length--;
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The type's two parts, lower case, from a valid full type.
struct TypeParts {
    std::string supertype;
    std::string subtype;
};

TypeParts PartsOf(const std::string& type)
{
    std::string lower = zevrin::mime::AsciiLower(type);
    size_t slash = lower.find('/');
    return { lower.substr(0, slash), slash == std::string::npos ? std::string() : lower.substr(slash + 1) };
}

std::string PackagePath(const std::string& home, const TypeParts& parts)
{
    return home + "/mime/packages/zevrin-" + parts.supertype + "=" + parts.subtype + ".xml";
}

std::string IconPath(const std::string& dataDirectory, const TypeParts& parts, icon_size which)
{
    std::string size = std::to_string(int32(which));
    return dataDirectory + "/icons/hicolor/" + size + "x" + size + "/mimetypes/" + parts.supertype + "-" + parts.subtype
        + ".png";
}

status_t WritePackage(const std::string& path, const std::string& type, const std::string& shortText,
    const std::string& longText)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\" xmlns:z=\"";
    xml += kOurNamespace;
    xml += "\">\n  <mime-type type=\"" + EncodeText(type) + "\">\n";
    if (!shortText.empty())
        xml += "    <comment>" + EncodeText(shortText) + "</comment>\n";
    if (!longText.empty())
        xml += "    <z:" + std::string(kLongElement) + ">" + EncodeText(longText) + "</z:" + kLongElement + ">\n";
    xml += "  </mime-type>\n</mime-info>\n";
    return zevrin::storage::ReplaceFile(path, [&](BFile& file) {
        ssize_t written = file.Write(xml.data(), xml.size());
        return written == ssize_t(xml.size()) ? B_OK : written < 0 ? status_t(written)
                                                                   : B_IO_ERROR;
    });
}

status_t UpdateDatabase(const std::string& home)
{
    pid_t pid = -1;
    if (detail::SpawnProcess({ "update-mime-database", home + "/mime" }, detail::ChildOutput::Discarded, &pid)
        != B_OK)
        return B_LAUNCH_FAILED;
    int exitCode = -1;
    if (detail::WaitForProcess(pid, &exitCode) != B_OK || exitCode != 0)
        return B_ERROR;
    return B_OK;
}

bool IsIconBitmap(const BBitmap* icon, icon_size which)
{
    int32 side = int32(which);
    return icon != nullptr && icon->InitCheck() == B_OK && icon->ColorSpace() == B_CMAP8
        && icon->Bounds().IntegerWidth() + 1 == side && icon->Bounds().IntegerHeight() + 1 == side;
}

// The index of a colour in the system colour map: an exact match first, so
// that every colour of the map reads back as its own index (the inverse
// map may send two close greys to one), else the nearest.
uint8 IndexOf(const color_map* map, uint8 red, uint8 green, uint8 blue)
{
    for (int i = 0; i < 256; i++) {
        const rgb_color& color = map->color_list[i];
        if (color.red == red && color.green == green && color.blue == blue)
            return uint8(i);
    }
    return map->index_map[((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)];
}

} // namespace

BMimeType::BMimeType()
    : mStatus(B_NO_INIT)
{
}

BMimeType::BMimeType(const char* type)
    : BMimeType()
{
    SetTo(type);
}

BMimeType::~BMimeType() = default;

status_t BMimeType::SetTo(const char* type)
{
    Unset();
    if (!IsValid(type))
        return mStatus = B_BAD_VALUE;
    mType = type;
    return mStatus = B_OK;
}

void BMimeType::Unset()
{
    mType.clear();
    mStatus = B_NO_INIT;
}

status_t BMimeType::InitCheck() const
{
    return mStatus;
}

const char* BMimeType::Type() const
{
    return mStatus == B_OK ? mType.c_str() : nullptr;
}

bool BMimeType::IsValid() const
{
    return mStatus == B_OK;
}

bool BMimeType::IsValid(const char* type)
{
    return BNodeInfo::IsValidType(type);
}

bool BMimeType::IsSupertypeOnly() const
{
    return mStatus == B_OK && mType.find('/') == std::string::npos;
}

status_t BMimeType::GetSupertype(BMimeType* supertype) const
{
    if (supertype == nullptr)
        return B_BAD_VALUE;
    // Worked out first: supertype may be this object.
    status_t status = mStatus != B_OK ? mStatus : IsSupertypeOnly() ? B_BAD_VALUE
                                                                    : B_OK;
    std::string part = status == B_OK ? mType.substr(0, mType.find('/')) : std::string();
    supertype->Unset();
    return status == B_OK ? supertype->SetTo(part.c_str()) : status;
}

status_t BMimeType::GuessMimeType(const char* filename, BMimeType* type)
{
    if (filename == nullptr || type == nullptr)
        return B_BAD_VALUE;
    const char* slash = std::strrchr(filename, '/');
    std::string name = slash != nullptr ? slash + 1 : filename;
    if (name.empty())
        return B_BAD_VALUE;
    std::string guessed = zevrin::mime::GlobTable::Current()->TypeOf(name);
    return type->SetTo(guessed.empty() ? kUnknownType : guessed.c_str());
}

status_t BMimeType::CheckWritable() const
{
    if (mStatus != B_OK)
        return mStatus;
    if (IsSupertypeOnly())
        return B_BAD_VALUE;
    TypeParts parts = PartsOf(mType);
    if (parts.supertype[0] == '.' || parts.subtype[0] == '.')
        return B_BAD_VALUE;
    return B_OK;
}

status_t BMimeType::SetShortDescription(const char* description)
{
    return SetDescription(false, description);
}

status_t BMimeType::SetLongDescription(const char* description)
{
    return SetDescription(true, description);
}

status_t BMimeType::GetShortDescription(char* description) const
{
    return GetDescription(false, description);
}

status_t BMimeType::GetLongDescription(char* description) const
{
    return GetDescription(true, description);
}

status_t BMimeType::SetDescription(bool isLong, const char* description)
{
    status_t status = CheckWritable();
    if (status != B_OK)
        return status;
    std::string text = description != nullptr ? description : "";
    if (text.size() >= size_t(B_MIME_TYPE_LENGTH) || !IsDescriptionText(text))
        return B_BAD_VALUE;
    std::string home = zevrin::mime::UserDataHome();
    if (home.empty())
        return B_ENTRY_NOT_FOUND;

    std::lock_guard<std::mutex> lock(sWriteLock);
    status = create_directory((home + "/mime/packages").c_str(), kDirectoryMode);
    if (status != B_OK)
        return status;
    // The package keeps the other description as it was.
    std::string path = PackagePath(home, PartsOf(mType));
    std::string existing, shortText, longText;
    if (ReadSmallFile(path, &existing)) {
        FindElementText(existing, "comment", &shortText);
        FindElementText(existing, kLongElement, &longText);
    }
    (isLong ? longText : shortText) = text;
    status = WritePackage(path, zevrin::mime::AsciiLower(mType), shortText, longText);
    if (status != B_OK)
        return status;
    return UpdateDatabase(home);
}

status_t BMimeType::GetDescription(bool isLong, char* description) const
{
    if (mStatus != B_OK)
        return mStatus;
    if (description == nullptr)
        return B_BAD_VALUE;
    if (CheckWritable() != B_OK)
        return B_ENTRY_NOT_FOUND;
    TypeParts parts = PartsOf(mType);
    for (const std::string& directory : zevrin::mime::DataDirectories()) {
        std::string xml;
        std::string text;
        if (!ReadSmallFile(directory + "/mime/" + parts.supertype + "/" + parts.subtype + ".xml", &xml))
            continue;
        if (FindElementText(xml, isLong ? kLongElement : "comment", &text)) {
            CopyOut(text, description);
            return B_OK;
        }
    }
    return B_ENTRY_NOT_FOUND;
}

status_t BMimeType::SetIcon(const BBitmap* icon, icon_size which)
{
    status_t status = CheckWritable();
    if (status != B_OK)
        return status;
    if (which != B_LARGE_ICON && which != B_MINI_ICON)
        return B_BAD_VALUE;
    if (icon != nullptr && !IsIconBitmap(icon, which))
        return B_BAD_VALUE;
    std::string home = zevrin::mime::UserDataHome();
    if (home.empty())
        return B_ENTRY_NOT_FOUND;
    std::string path = IconPath(home, PartsOf(mType), which);

    std::lock_guard<std::mutex> lock(sWriteLock);
    if (icon == nullptr) {
        status = StorageSys::Unlink(path.c_str());
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    status = create_directory(path.substr(0, path.rfind('/')).c_str(), kDirectoryMode);
    if (status != B_OK)
        return status;
    // The stream reads a copy, so the caller's bitmap is never handed over.
    BBitmap* copy = new BBitmap(icon->Bounds(), B_CMAP8);
    if (copy->InitCheck() != B_OK) {
        delete copy;
        return B_NO_MEMORY;
    }
    int32 side = int32(which);
    for (int32 y = 0; y < side; y++) {
        std::memcpy(static_cast<uint8*>(copy->Bits()) + y * copy->BytesPerRow(),
            static_cast<const uint8*>(icon->Bits()) + y * icon->BytesPerRow(), size_t(side));
    }
    BBitmapStream stream(copy);
    return zevrin::storage::ReplaceFile(path, [&](BFile& file) -> status_t {
        return BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &file, four_char_code("PNG "));
    });
}

status_t BMimeType::GetIcon(BBitmap* icon, icon_size which) const
{
    if (mStatus != B_OK)
        return mStatus;
    if ((which != B_LARGE_ICON && which != B_MINI_ICON) || !IsIconBitmap(icon, which))
        return B_BAD_VALUE;
    if (CheckWritable() != B_OK)
        return B_ENTRY_NOT_FOUND;
    TypeParts parts = PartsOf(mType);
    for (const std::string& directory : zevrin::mime::DataDirectories()) {
        BFile file(IconPath(directory, parts, which).c_str(), B_READ_ONLY);
        if (file.InitCheck() != B_OK)
            continue;
        // The first icon found is the type's, damaged or not.
        BBitmapStream decoded;
        if (BTranslatorRoster::Default()->Translate(&file, nullptr, nullptr, &decoded, B_TRANSLATOR_BITMAP) != B_OK)
            return B_BAD_DATA;
        BBitmap* pixels = nullptr;
        if (decoded.DetachBitmap(&pixels) != B_OK)
            return B_BAD_DATA;
        std::unique_ptr<BBitmap> owned(pixels);
        int32 side = int32(which);
        if (pixels->ColorSpace() != B_RGB32 || pixels->Bounds().IntegerWidth() + 1 != side
            || pixels->Bounds().IntegerHeight() + 1 != side)
            return B_BAD_DATA;
        const color_map* map = system_colors();
        for (int32 y = 0; y < side; y++) {
            const uint8* in = static_cast<const uint8*>(pixels->Bits()) + y * pixels->BytesPerRow();
            uint8* out = static_cast<uint8*>(icon->Bits()) + y * icon->BytesPerRow();
            for (int32 x = 0; x < side; x++, in += 4)
                out[x] = in[3] < 128 ? B_TRANSPARENT_8_BIT : IndexOf(map, in[2], in[1], in[0]);
        }
        return B_OK;
    }
    return B_ENTRY_NOT_FOUND;
}

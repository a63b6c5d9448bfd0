/*
 * Reads the signature, file type, launch flags, version records and icons that an executable
 * carries as resources, and converts version records to and from bytes. SetTo attaches a resource
 * reader to an open file and keeps the outcome in mStatus. The getters test that status before
 * they touch the reader, so they fail with B_NO_INIT until a SetTo succeeds. A getter then loads a
 * resource by type code and name, checks its size and copies the contents into the caller's
 * storage.
 */
#include "platform/storage/AppFileInfo.h"

#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"
#include "platform/storage/detail/ResourceFormat.h"

#include <cstring>
#include <string>

namespace {

using zevrin::resources::AppendU32;
using zevrin::resources::ReadU32;

constexpr type_code kAppSignatureType = four_char_code("MIMS");
constexpr type_code kAppFlagsType = four_char_code("APPF");
constexpr type_code kAppVersionType = four_char_code("APPV");
constexpr type_code kLargeIconType = four_char_code("ICON");
constexpr type_code kMiniIconType = four_char_code("MICN");

// Copies a stored string resource into a caller's buffer of size bytes,
// always terminated.
status_t CopyString(const BResources* resources, type_code type, const char* name, char* out, size_t size)
{
    if (out == nullptr)
        return B_BAD_VALUE;
    size_t length = 0;
    const char* text = static_cast<const char*>(resources->LoadResource(type, name, &length));
    if (text == nullptr)
        return B_NAME_NOT_FOUND;
    // The resource may lack a terminator, so the scan stops at its stored length.
    size_t used = strnlen(text, length);
    // Equality fails too, since the terminator needs a byte: with a size of 8, seven characters
    // fit and eight give B_BAD_DATA, leaving the buffer untouched.
    if (used >= size)
        return B_BAD_DATA;
    std::memcpy(out, text, used);
    out[used] = '\0';
    return B_OK;
}

} // namespace

// Replaces whatever the vector held. The numbers take bytes 0 to 19, short_info 20 to 83 and
// long_info 84 to 339; DecodeVersionInfo reads the same offsets, so both must change together.
void EncodeVersionInfo(const version_info& info, std::vector<uint8>* out)
{
    out->clear();
    AppendU32(out, info.major);
    AppendU32(out, info.middle);
    AppendU32(out, info.minor);
    AppendU32(out, info.variety);
    AppendU32(out, info.internal);
    out->insert(out->end(), info.short_info, info.short_info + sizeof(info.short_info));
    out->insert(out->end(), info.long_info, info.long_info + sizeof(info.long_info));
}

// Bytes beyond one record are ignored. When this returns false, *info keeps its old value.
bool DecodeVersionInfo(const void* data, size_t size, version_info* info)
{
    if (data == nullptr || size < kVersionInfoSize)
        return false;
    const uint8* bytes = static_cast<const uint8*>(data);
    version_info decoded;
    decoded.major = ReadU32(bytes);
    decoded.middle = ReadU32(bytes + 4);
    decoded.minor = ReadU32(bytes + 8);
    decoded.variety = ReadU32(bytes + 12);
    decoded.internal = ReadU32(bytes + 16);
    std::memcpy(decoded.short_info, bytes + 20, sizeof(decoded.short_info));
    std::memcpy(decoded.long_info, bytes + 20 + sizeof(decoded.short_info), sizeof(decoded.long_info));
    // Texts from a file are terminated here, whatever the file held.
    decoded.short_info[sizeof(decoded.short_info) - 1] = '\0';
    // A text that fills its field loses its last byte: 256 characters become 255.
    decoded.long_info[sizeof(decoded.long_info) - 1] = '\0';
    *info = decoded;
    return true;
}

BAppFileInfo::BAppFileInfo()
    : mResources(nullptr)
    , mStatus(B_NO_INIT)
{
}

BAppFileInfo::BAppFileInfo(BFile* file)
    : mResources(nullptr)
    , mStatus(B_NO_INIT)
{
    SetTo(file);
}

BAppFileInfo::~BAppFileInfo()
{
    delete mResources;
}

// Drops the earlier reader before looking at the file, so a failed call leaves nothing of the
// previous file readable. If BResources refuses the file, the reader stays allocated until the
// next SetTo or the destructor.
status_t BAppFileInfo::SetTo(BFile* file)
{
    delete mResources;
    // Cleared at once, because the early return below would otherwise leave a deleted pointer for
    // the destructor to delete again.
    mResources = nullptr;
    if (file == nullptr || file->InitCheck() != B_OK)
        return mStatus = B_BAD_VALUE;
    mResources = new BResources;
    mStatus = mResources->SetTo(file);
    return mStatus;
}

status_t BAppFileInfo::InitCheck() const
{
    return mStatus;
}

status_t BAppFileInfo::GetSignature(char* signature) const
{
    // The status is B_OK only after SetTo has created mResources, so this also guards the pointer.
    // InitCheck tells the actual cause.
    if (mStatus != B_OK)
        return B_NO_INIT;
    return CopyString(mResources, kAppSignatureType, "SYS:APP_SIG", signature, B_MIME_TYPE_LENGTH);
}

status_t BAppFileInfo::GetType(char* type) const
{
    if (mStatus != B_OK)
        return B_NO_INIT;
    // Shares its type code with the signature; only the resource name tells them apart.
    return CopyString(mResources, kAppSignatureType, "SYS:TYPE", type, B_MIME_TYPE_LENGTH);
}

status_t BAppFileInfo::GetAppFlags(uint32* flags) const
{
    if (mStatus != B_OK)
        return B_NO_INIT;
    if (flags == nullptr)
        return B_BAD_VALUE;
    size_t size = 0;
    const void* data = mResources->LoadResource(kAppFlagsType, "SYS:APP_FLAGS", &size);
    if (data == nullptr)
        return B_NAME_NOT_FOUND;
    if (size != 4)
        return B_BAD_DATA;
    *flags = ReadU32(static_cast<const uint8*>(data));
    return B_OK;
}

status_t BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const
{
    if (mStatus != B_OK)
        return B_NO_INIT;
    if (info == nullptr || (kind != B_APP_VERSION_KIND && kind != B_SYSTEM_VERSION_KIND))
        return B_BAD_VALUE;
    size_t size = 0;
    const uint8* data = static_cast<const uint8*>(mResources->LoadResource(kAppVersionType, "SYS:APP_VERSION", &size));
    if (data == nullptr)
        return B_NAME_NOT_FOUND;
    // The application's record comes first, the system's second.
    size_t offset = kind == B_APP_VERSION_KIND ? 0 : kVersionInfoSize;
    // The system kind needs both records: its offset of 340 asks for 680 bytes. A resource of 340
    // bytes serves the application kind only.
    if (size < offset + kVersionInfoSize)
        return B_BAD_DATA;
    return DecodeVersionInfo(data + offset, kVersionInfoSize, info) ? B_OK : B_BAD_DATA;
}

status_t BAppFileInfo::GetIcon(BBitmap* icon, icon_size which) const
{
    return GetIconForType(nullptr, icon, which);
}

status_t BAppFileInfo::GetIconForType(const char* type, BBitmap* icon, icon_size which) const
{
    if (mStatus != B_OK)
        return B_NO_INIT;
    if (icon == nullptr || (which != B_MINI_ICON && which != B_LARGE_ICON))
        return B_BAD_VALUE;
    // The program's own type has its own icons; any other type the icons
    // of the resources named after it ("SYS:L:<type>", "SYS:M:<type>"),
    // which the resource compiler writes as it writes the program's.
    std::string name = which == B_LARGE_ICON ? "SYS:L:" : "SYS:M:";
    bool isOwn = type == nullptr || type[0] == '\0';
    if (!isOwn) {
        char ownType[B_MIME_TYPE_LENGTH];
        char signature[B_MIME_TYPE_LENGTH];
        // Each buffer is compared only after its getter succeeded, since a failed one leaves it
        // uninitialised.
        isOwn = (GetType(ownType) == B_OK && std::strcmp(type, ownType) == 0)
            || (GetSignature(signature) == B_OK && std::strcmp(type, signature) == 0);
    }
    // A null type in the large size asks for "SYS:L:STD_ICON".
    name += isOwn ? "STD_ICON" : type;
    size_t size = 0;
    const uint8* pixels = static_cast<const uint8*>(
        mResources->LoadResource(which == B_LARGE_ICON ? kLargeIconType : kMiniIconType, name.c_str(), &size));
    if (pixels == nullptr)
        return B_NAME_NOT_FOUND;
    int32 side = int32(which);
    // One byte per pixel: 256 bytes for side 16, 1024 for side 32.
    if (size != size_t(side * side))
        return B_BAD_DATA;
    // Bounds are inclusive, so a bitmap 32 pixels wide has an integer width of 31.
    if (icon->InitCheck() != B_OK || icon->ColorSpace() != B_CMAP8 || icon->Bounds().IntegerWidth() + 1 != side
        || icon->Bounds().IntegerHeight() + 1 != side)
        return B_BAD_VALUE;
    uint8* bits = static_cast<uint8*>(icon->Bits());
    // Stored rows are packed at side bytes, while the bitmap sets its own row length, so each row
    // is placed separately.
    for (int32 y = 0; y < side; y++)
        std::memcpy(bits + y * icon->BytesPerRow(), pixels + y * side, size_t(side));
    return B_OK;
}

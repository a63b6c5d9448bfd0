// What an executable file says about the program it holds: its signature,
// launch flags, version and icons, read from the resources that the
// resource compiler wrote into it. One thread at a time.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <vector>

class BBitmap;
class BFile;
class BResources;

// Launch flags ("SYS:APP_FLAGS"). The launch mode is one of the first
// three; the others are bits.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
    B_BACKGROUND_APP = 0x4,
    B_ARGV_ONLY = 0x8,
};

enum version_kind : uint32 {
    B_APP_VERSION_KIND = 0,
    B_SYSTEM_VERSION_KIND = 1,
};

// Varieties of a version.
enum : uint32 {
    B_DEVELOPMENT_VERSION = 0,
    B_ALPHA_VERSION = 1,
    B_BETA_VERSION = 2,
    B_GAMMA_VERSION = 3,
    B_GOLDEN_MASTER_VERSION = 4,
    B_FINAL_VERSION = 5,
};

struct version_info {
    uint32 major;
    uint32 middle;
    uint32 minor;
    uint32 variety;
    uint32 internal;
    char short_info[64];
    char long_info[256];
};

// Icons are square, this many pixels a side, 8 bits per pixel in the
// system colour map.
enum icon_size : int32 {
    B_MINI_ICON = 16,
    B_LARGE_ICON = 32,
};

// The stored form of a version record: the five numbers as little-endian
// 32-bit words, then both texts in their fixed-size fields (340 bytes).
inline constexpr size_t kVersionInfoSize = 5 * 4 + 64 + 256;
void EncodeVersionInfo(const version_info& info, std::vector<uint8>* out);
bool DecodeVersionInfo(const void* data, size_t size, version_info* info);

class BAppFileInfo {
public:
    BAppFileInfo();
    explicit BAppFileInfo(BFile* file);
    ~BAppFileInfo();

    BAppFileInfo(const BAppFileInfo&) = delete;
    BAppFileInfo& operator=(const BAppFileInfo&) = delete;

    // The file must stay open while this object reads it.
    status_t SetTo(BFile* file);
    status_t InitCheck() const;

    // Into a buffer of B_MIME_TYPE_LENGTH bytes.
    status_t GetSignature(char* signature) const;
    // The executable's own file type ("SYS:TYPE" resource).
    status_t GetType(char* type) const;
    status_t GetAppFlags(uint32* flags) const;
    status_t GetVersionInfo(version_info* info, version_kind kind) const;

    // The program's own icon, into a B_CMAP8 bitmap of the icon's size.
    status_t GetIcon(BBitmap* icon, icon_size which) const;
    // The icon the executable carries for a file type: the 'ICON' (large)
    // or 'MICN' (mini) resource named "SYS:L:<type>" or "SYS:M:<type>", of
    // any id. The program's own type or signature (or a null type) gives
    // its own icon. B_NAME_NOT_FOUND when there is none, B_BAD_DATA for a
    // resource of the wrong size.
    status_t GetIconForType(const char* type, BBitmap* icon, icon_size which) const;

private:
    BResources* mResources;
    status_t mStatus;
};

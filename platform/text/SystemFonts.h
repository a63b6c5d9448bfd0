// The system's three faces: sans-serif, its bold style and monospace, as
// fontconfig chooses them on this machine (DejaVu Sans where
// fonts-dejavu-core is installed). Each is looked up and loaded once, on
// first use, by whichever thread asks first; the caches live until the
// process ends. A face that cannot be found or read gives a cache without
// a face, and text in it measures 0 and draws nothing.
//
// Thread-safe.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <string>

namespace zevrin::text {

class GlyphCache;

enum class SystemFace : uint8 {
    Plain,
    Bold,
    Fixed,
};

GlyphCache& SystemGlyphCache(SystemFace face);

// The font file and face index that fontconfig gives for the face, or
// B_ENTRY_NOT_FOUND.
status_t FindSystemFontFile(SystemFace face, std::string& path, int32& index);

} // namespace zevrin::text

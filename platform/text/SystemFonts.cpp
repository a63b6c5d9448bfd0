#include "platform/text/SystemFonts.h"

#include "platform/kernel/Errors.h"
#include "platform/text/FreeTypeFace.h"
#include "platform/text/GlyphCache.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

// fontconfig loses a few hundred bytes while it parses the system's
// configuration files, once per process, out of our reach. Leak checking
// (AddressSanitizer builds) is told to pass over leaks made inside
// fontconfig so that the ones of our own still fail the tests. The hook is
// only read by the sanitizer runtime; other builds never call it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace zevrin::text {

namespace {

    constexpr int kFaceCount = 3;

    std::once_flag sOnce[kFaceCount];
    GlyphCache* sCaches[kFaceCount];

    // fontconfig's configuration, read once; the lookups of the three faces
    // take turns on it.
    std::mutex sConfigLock;
    FcConfig* sConfig;
    bool sConfigTried;

    FcConfig* Config()
    {
        if (!sConfigTried) {
            sConfigTried = true;
            sConfig = FcInitLoadConfigAndFonts();
        }
        return sConfig;
    }

} // namespace

status_t FindSystemFontFile(SystemFace face, std::string& path, int32& index)
{
    std::lock_guard<std::mutex> guard(sConfigLock);
    FcConfig* config = Config();
    if (config == nullptr)
        return B_ENTRY_NOT_FOUND;

    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return B_NO_MEMORY;
    const char* family = face == SystemFace::Fixed ? "monospace" : "sans-serif";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, face == SystemFace::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return B_ENTRY_NOT_FOUND;

    status_t status = B_ENTRY_NOT_FOUND;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        path = reinterpret_cast<const char*>(file);
        index = faceIndex;
        status = B_OK;
    }
    FcPatternDestroy(match);
    return status;
}

GlyphCache& SystemGlyphCache(SystemFace face)
{
    int slot = int(face);
    if (slot < 0 || slot >= kFaceCount)
        slot = 0;
    std::call_once(sOnce[slot], [slot] {
        std::unique_ptr<FontFace> loaded;
        std::string path;
        int32 index = 0;
        if (FindSystemFontFile(SystemFace(slot), path, index) == B_OK)
            FreeTypeFace::Create(path.c_str(), index, loaded);
        // Never freed: window threads may still draw while the process
        // exits.
        sCaches[slot] = new GlyphCache(std::move(loaded));
    });
    return *sCaches[slot];
}

} // namespace zevrin::text

// Rendered glyphs, kept per face and per size. A GlyphCache owns one face
// (or none, when no font could be found: then every strike is missing and
// text measures 0). A Strike is the face at one size; it renders each
// character once, on first use, and keeps it for as long as the strike
// lives. The cache keeps the most recently used strikes; one that is
// dropped lives on while a caller still holds it.
//
// A strike keeps at most a budget of coverage bytes (64 MiB unless the
// cache is told otherwise), so that huge sizes and texts of many different
// characters cannot take all memory. Once it is full, characters it has
// not kept are rendered again at every use, into a buffer of the calling
// thread.
//
// Thread-safe: any number of threads may measure and draw at once. A glyph
// that the strike keeps never changes and stays valid while the strike is
// held; one rendered past the budget stays valid until the same thread's
// next GlyphFor call. Callers use each glyph before asking for the next. A
// strike must not outlive its cache; the system caches live for the whole
// process.

#pragma once

#include "platform/text/FontFace.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zevrin::text {

class GlyphCache;

class Strike {
public:
    float Size() const { return mSize; }
    const FaceMetrics& Metrics() const { return mMetrics; }

    // The glyph of a code point; a glyph that could not be rendered is
    // empty with advance 0. See above for how long the reference lasts.
    const GlyphImage& GlyphFor(uint32 codePoint);

    // The sum of the advances of the UTF-8 text up to end.
    float MeasureUtf8(const char* text, const char* end);

    Strike(GlyphCache& cache, float size, const FaceMetrics& metrics);

private:
    const GlyphImage& RenderMissing(uint32 codePoint);

    static constexpr uint32 kDirectCount = 256;

    GlyphCache& mCache;
    float mSize;
    FaceMetrics mMetrics;
    // Latin-1 glyphs are found without a lock once rendered.
    std::atomic<const GlyphImage*> mDirect[kDirectCount] = {};
    std::mutex mLock;
    std::unordered_map<uint32, std::unique_ptr<GlyphImage>> mGlyphs;
    size_t mBytes = 0;
};

class GlyphCache {
public:
    static constexpr size_t kDefaultStrikeBudget = size_t(64) << 20;

    explicit GlyphCache(std::unique_ptr<FontFace> face, size_t strikeBudget = kDefaultStrikeBudget);
    ~GlyphCache();

    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    bool HasFace() const { return mFace != nullptr; }

    // The face at a size in pixels (kept to 1/64 pixel); null without a
    // face, for a size that is not positive or NaN, or when the face fails
    // at that size.
    std::shared_ptr<Strike> StrikeFor(float size);

    // How many strikes the cache keeps alive.
    static constexpr size_t kMaxStrikes = 16;

private:
    friend class Strike;

    struct Entry {
        int64 key;
        uint64 lastUse;
        std::shared_ptr<Strike> strike;
    };

    std::unique_ptr<FontFace> mFace;
    size_t mStrikeBudget;
    // Serialises every call into the face; taken last, never held while
    // another lock of the cache is requested.
    std::mutex mFaceLock;
    std::mutex mStrikesLock;
    std::vector<Entry> mStrikes;
    uint64 mUseCounter = 0;
};

} // namespace zevrin::text

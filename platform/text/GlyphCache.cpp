/*
 * Serves glyph images by size and code point. StrikeFor rounds a size to a key and returns the
 * strike listed under it, making one if needed. GlyphFor then tries a lock-free table and falls
 * back to RenderMissing, which renders and stores under the strike's lock. The strikes of a cache
 * share its one face, so both paths take mFaceLock last, inside the lock they already hold.
 */
#include "platform/text/GlyphCache.h"

#include "platform/kernel/Errors.h"
#include "platform/text/Utf8.h"

#include <cmath>
#include <new>

namespace zevrin::text {

namespace {

    const GlyphImage& EmptyGlyph()
    {
        static const GlyphImage sEmpty;
        return sEmpty;
    }

} // namespace

Strike::Strike(GlyphCache& cache, float size, const FaceMetrics& metrics)
    : mCache(cache)
    , mSize(size)
    , mMetrics(metrics)
{
}

const GlyphImage& Strike::GlyphFor(uint32 codePoint)
{
    // Acquire pairs with the release store in RenderMissing: a thread that sees the pointer also
    // sees the finished image behind it.
    if (codePoint < kDirectCount) {
        const GlyphImage* glyph = mDirect[codePoint].load(std::memory_order_acquire);
        if (glyph != nullptr)
            return *glyph;
    }
    return RenderMissing(codePoint);
}

const GlyphImage& Strike::RenderMissing(uint32 codePoint)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Another thread may have stored the glyph since the unlocked look, and code points from 256
    // up are found only here.
    auto found = mGlyphs.find(codePoint);
    if (found != mGlyphs.end())
        return *found->second;

    std::unique_ptr<GlyphImage> glyph(new (std::nothrow) GlyphImage);
    if (!glyph)
        return EmptyGlyph();
    {
        std::lock_guard<std::mutex> faceGuard(mCache.mFaceLock);
        // A failed render goes on as an empty glyph and, when kept, is not tried again.
        if (mCache.mFace->RenderGlyph(codePoint, mSize, *glyph) != B_OK)
            *glyph = GlyphImage();
    }
    size_t bytes = glyph->coverage.size() + sizeof(GlyphImage);
    if (mBytes + bytes > mCache.mStrikeBudget) {
        // One buffer per thread, shared by all strikes, so a call on another strike can overwrite
        // it too.
        thread_local GlyphImage sUnkept;
        sUnkept = std::move(*glyph);
        return sUnkept;
    }
    // The map holds the image through a pointer, so a later rehash leaves this address valid.
    const GlyphImage* stored = glyph.get();
    try {
        mGlyphs.emplace(codePoint, std::move(glyph));
    } catch (const std::bad_alloc&) {
        return EmptyGlyph();
    }
    mBytes += bytes;
    if (codePoint < kDirectCount)
        mDirect[codePoint].store(stored, std::memory_order_release);
    return *stored;
}

float Strike::MeasureUtf8(const char* text, const char* end)
{
    // Summed in double so that long texts measure the same as the pen
    // positions they are drawn at.
    double width = 0;
    while (text != nullptr && text < end)
        width += GlyphFor(DecodeUtf8(text, end)).advance;
    return float(width);
}

GlyphCache::GlyphCache(std::unique_ptr<FontFace> face, size_t strikeBudget)
    : mFace(std::move(face))
    , mStrikeBudget(strikeBudget)
{
}

GlyphCache::~GlyphCache() = default;

std::shared_ptr<Strike> GlyphCache::StrikeFor(float size)
{
    if (!mFace || !(size > 0) || !std::isfinite(size))
        return nullptr;
    // Size 12.3 gives 787.2, so key 787 and a kept size of 12.296875. Rendering at the kept size
    // makes the strike the same whichever caller came first.
    int64 key = std::llround(double(size) * 64);
    if (key < 1)
        key = 1;

    std::lock_guard<std::mutex> guard(mStrikesLock);
    ++mUseCounter;
    for (Entry& entry : mStrikes) {
        if (entry.key == key) {
            entry.lastUse = mUseCounter;
            return entry.strike;
        }
    }

    float keptSize = float(double(key) / 64);
    FaceMetrics metrics;
    {
        std::lock_guard<std::mutex> faceGuard(mFaceLock);
        if (mFace->GetMetrics(keptSize, metrics) != B_OK)
            return nullptr;
    }
    std::shared_ptr<Strike> strike;
    try {
        strike = std::make_shared<Strike>(*this, keptSize, metrics);
        // The new strike already exists here, so failing to allocate it drops no old one.
        if (mStrikes.size() >= kMaxStrikes) {
            size_t oldest = 0;
            for (size_t i = 1; i < mStrikes.size(); ++i) {
                if (mStrikes[i].lastUse < mStrikes[oldest].lastUse)
                    oldest = i;
            }
            mStrikes.erase(mStrikes.begin() + int64(oldest));
        }
        mStrikes.push_back(Entry { key, mUseCounter, strike });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return strike;
}

} // namespace zevrin::text

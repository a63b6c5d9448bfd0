/*
 * Checks how a glyph cache shares and drops its work, using a fake face in place of a font.
 * CountingFace adds to a counter owned by the test on every render, so a cached glyph shows as a
 * count that stays put. A cache hands out one Strike per size, and the strike renders and keeps
 * glyphs; pointer comparisons tell whether the same object came back. The counter is declared
 * before the cache in each test because the face keeps a reference to it.
 */
#include "platform/text/GlyphCache.h"

#include "platform/kernel/Errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace zevrin::text;

namespace {

// A face that draws every character as a solid box as wide as the code
// point's last digit, and counts its calls.
class CountingFace final : public FontFace {
public:
    explicit CountingFace(std::atomic<int>& renders)
        : mRenders(renders)
    {
    }
    status_t GetMetrics(float size, FaceMetrics& metrics) override
    {
        metrics = { size * 0.8f, size * 0.2f, 1 };
        return B_OK;
    }
    status_t RenderGlyph(uint32 codePoint, float size, GlyphImage& glyph) override
    {
        ++mRenders;
        glyph.width = int32(codePoint % 10);
        glyph.height = 2;
        glyph.top = 2;
        // The advance carries both inputs: 'a' is 97, so at size 12 it is 7 + 0.12 = 7.12. A glyph
        // rendered for the wrong size or character would measure differently.
        glyph.advance = float(codePoint % 10) + size / 100;
        glyph.coverage.assign(size_t(glyph.width) * 2, 255);
        return B_OK;
    }

private:
    std::atomic<int>& mRenders;
};

} // namespace

TEST(GlyphCache, RendersEachGlyphOncePerSize)
{
    std::atomic<int> renders = 0;
    GlyphCache cache(std::make_unique<CountingFace>(renders));
    std::shared_ptr<Strike> strike = cache.StrikeFor(12);
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(strike->Metrics().ascent, 12 * 0.8f);
    const GlyphImage& first = strike->GlyphFor('a');
    const GlyphImage& again = strike->GlyphFor('a');
    const GlyphImage& wide = strike->GlyphFor(0x4E2D);
    strike->GlyphFor(0x4E2D);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(wide.width, int32(0x4E2D % 10));
    // Four lookups, two renders: one for 'a' and one for 0x4E2D.
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(cache.StrikeFor(12), strike);
    // 12.001 * 64 is 768.064, which rounds to 768, the same step as 12 * 64.
    EXPECT_EQ(cache.StrikeFor(12.001f), strike) << "sizes are kept to 1/64 pixel";
    EXPECT_NE(cache.StrikeFor(13), strike);
    const char text[] = "ab";
    // 7.12 for 'a' plus 8.12 for 'b' gives 15.24.
    EXPECT_FLOAT_EQ(strike->MeasureUtf8(text, text + 2), 2 * 0.12f + ('a' % 10) + ('b' % 10));
}

TEST(GlyphCache, WithoutAFaceOrAUsableSizeThereIsNoStrike)
{
    GlyphCache empty(nullptr);
    EXPECT_FALSE(empty.HasFace());
    EXPECT_EQ(empty.StrikeFor(12), nullptr);
    std::atomic<int> renders = 0;
    GlyphCache cache(std::make_unique<CountingFace>(renders));
    for (float size : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_EQ(cache.StrikeFor(size), nullptr) << size;
}

TEST(GlyphCache, DroppedStrikesLiveOnWhileHeld)
{
    std::atomic<int> renders = 0;
    GlyphCache cache(std::make_unique<CountingFace>(renders));
    std::shared_ptr<Strike> held = cache.StrikeFor(5);
    const GlyphImage& glyph = held->GlyphFor('x');
    // Asking for twice as many sizes as the cache may hold pushes size 5 out, while held keeps
    // that strike and its glyphs alive.
    for (int size = 6; size < 6 + int(GlyphCache::kMaxStrikes) * 2; ++size)
        ASSERT_NE(cache.StrikeFor(float(size)), nullptr);
    EXPECT_EQ(&held->GlyphFor('x'), &glyph);
    // Because held still occupies its memory, a new strike cannot land on the same address and
    // pass for the old one.
    EXPECT_NE(cache.StrikeFor(5), held) << "the oldest strike was dropped from the cache";
}

TEST(GlyphCache, ThreadsShareOneGlyphPerCharacter)
{
    std::atomic<int> renders = 0;
    GlyphCache cache(std::make_unique<CountingFace>(renders));
    std::shared_ptr<Strike> shared = cache.StrikeFor(30);
    std::vector<std::vector<const GlyphImage*>> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread writes to its own element of seen, sized beforehand, so the vectors need no
        // lock. Sizes 10 to 29 churn the cache meanwhile, and none of them is the shared strike's
        // 30.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                std::shared_ptr<Strike> strike = cache.StrikeFor(float(10 + round % 20));
                for (uint32 c = 0; c < 300; c += 7)
                    strike->GlyphFor(c);
            }
            for (uint32 c = 0; c < 300; ++c)
                seen[size_t(t)].push_back(&shared->GlyphFor(c));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(seen[size_t(t)], seen[0]) << "thread " << t;
}

TEST(GlyphCache, StrikesPastTheirBudgetRenderAgainInsteadOfKeeping)
{
    std::atomic<int> renders = 0;
    // Room for two or three of the small glyphs, whatever GlyphImage's size.
    GlyphCache cache(std::make_unique<CountingFace>(renders), 3 * (sizeof(GlyphImage) + 18) - 1);
    std::shared_ptr<Strike> strike = cache.StrikeFor(12);
    // '1' is 49, so it is 9 wide with 18 coverage bytes, the largest glyph this face makes and the
    // 18 in the budget.
    const GlyphImage* kept = &strike->GlyphFor('1');
    for (uint32 c = 0x4E00; c < 0x4E10; ++c) {
        const GlyphImage& glyph = strike->GlyphFor(c);
        EXPECT_EQ(glyph.width, int32(c % 10)) << c;
        EXPECT_EQ(glyph.coverage.size(), size_t(c % 10) * 2) << c;
    }
    int afterFirstPass = renders;
    EXPECT_EQ(afterFirstPass, 17);
    for (uint32 c = 0x4E00; c < 0x4E10; ++c)
        EXPECT_EQ(strike->GlyphFor(c).width, int32(c % 10)) << c;
    // If one of the sixteen characters fits beside '1', 15 render again; if two fit, 14 do.
    EXPECT_GE(renders - afterFirstPass, 14) << "characters past the budget are rendered again";
    EXPECT_LE(renders - afterFirstPass, 15) << "the ones within it are kept";
    EXPECT_EQ(&strike->GlyphFor('1'), kept);
}

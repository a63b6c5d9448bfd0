#include "studio/RenderWorker.h"

#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr uint32 kDone = four_char_code("done");

// Receives the worker's announcements on a thread of its own and keeps
// their generations.
class Receiver : public BLooper {
public:
    void MessageReceived(BMessage* message) override
    {
        if (message->what != kDone) {
            BLooper::MessageReceived(message);
            return;
        }
        int64 generation = 0;
        message->FindInt64("generation", &generation);
        std::lock_guard<std::mutex> guard(mLock);
        mGenerations.push_back(generation);
    }

    std::vector<int64> Generations()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mGenerations;
    }

private:
    std::mutex mLock;
    std::vector<int64> mGenerations;
};

class RenderWorkerTest : public testing::Test {
protected:
    void SetUp() override
    {
        mReceiver = new Receiver();
        mReceiver->Run();
    }

    void TearDown() override
    {
        if (mReceiver->Lock())
            mReceiver->Quit();
    }

    bool WaitForGeneration(int64 generation)
    {
        return zevrin::test::WaitFor([&] {
            for (int64 each : mReceiver->Generations()) {
                if (each == generation)
                    return true;
            }
            return false;
        });
    }

    Receiver* mReceiver = nullptr;
};

StudioRecipe SmallRecipe(int32 seed)
{
    StudioRecipe recipe;
    recipe.width = 48;
    recipe.height = 32;
    recipe.seed = seed;
    return recipe;
}

bool SamePixels(MImage* a, MImage* b)
{
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    for (int32 y = 0; y < a->GetHeight(); y++) {
        if (std::memcmp(a->GetImage()->rows[y], b->GetImage()->rows[y], size_t(a->GetWidth() * 4)) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST_F(RenderWorkerTest, ARequestIsRenderedAndAnnounced)
{
    RenderWorker worker(BMessenger(mReceiver), kDone, 0);
    StudioRecipe recipe = SmallRecipe(3);
    int64 generation = worker.Request(recipe, nullptr);
    EXPECT_EQ(generation, 1);
    ASSERT_TRUE(WaitForGeneration(generation));
    RenderWorker::Result result;
    ASSERT_TRUE(worker.TakeResult(&result));
    EXPECT_FALSE(worker.TakeResult(&result)) << "a result is handed over once";
    EXPECT_EQ(result.generation, generation);
    EXPECT_TRUE(result.recipe == recipe);
    ASSERT_TRUE(result.texture && result.texture->IsValid());
    EXPECT_EQ(result.texture->GetWidth(), 48);
    EXPECT_EQ(result.texture->GetHeight(), 32);
    EXPECT_EQ(result.texture->GetPixelBytes(), 4);
    ASSERT_TRUE(result.flight && result.flight->IsValid());
    EXPECT_EQ(result.flight->GetPixelBytes(), 1);
    EXPECT_EQ(result.flight->GetWidth(), 48);

    // The same pixels as a render on this thread: nothing is shared.
    MImage direct;
    ASSERT_TRUE(RenderRecipe(recipe, nullptr, &direct));
    EXPECT_TRUE(SamePixels(result.texture.get(), &direct));
}

// Requests made faster than the debounce time are one render: the last.
TEST_F(RenderWorkerTest, ARunOfRequestsRendersTheLast)
{
    RenderWorker worker(BMessenger(mReceiver), kDone, 200000);
    int64 last = 0;
    for (int32 seed = 1; seed <= 20; seed++)
        last = worker.Request(SmallRecipe(seed), nullptr);
    EXPECT_EQ(last, 20);
    ASSERT_TRUE(WaitForGeneration(last));
    RenderWorker::Result result;
    ASSERT_TRUE(worker.TakeResult(&result));
    EXPECT_EQ(result.generation, last);
    EXPECT_EQ(result.recipe.seed, 20);
    for (int64 generation : mReceiver->Generations())
        EXPECT_EQ(generation, last) << "only the last request is rendered";
    EXPECT_TRUE(zevrin::test::WaitFor([&] { return !worker.IsBusy(); }));
}

// A request during a long render cancels it; the newer one is shown.
TEST_F(RenderWorkerTest, ANewRequestCancelsTheRenderUnderWay)
{
    RenderWorker worker(BMessenger(mReceiver), kDone, 0);
    StudioRecipe large;
    large.width = large.height = kRecipeMaxSize;
    large.octaves = kRecipeMaxOctaves;
    large.blur = StudioBlur::Blur;
    large.blurRadius = kRecipeMaxBlurRadius;
    worker.Request(large, nullptr);
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return worker.IsBusy(); }));
    int64 last = worker.Request(SmallRecipe(9), nullptr);
    ASSERT_TRUE(WaitForGeneration(last));
    RenderWorker::Result result;
    ASSERT_TRUE(worker.TakeResult(&result));
    EXPECT_EQ(result.recipe.seed, 9);
    EXPECT_EQ(result.texture->GetWidth(), 48);
}

// The destructor cancels a render under way and returns (a hang here is
// the test's time-out); the cancelled render is never announced.
TEST_F(RenderWorkerTest, DestroyingTheWorkerStopsItsRender)
{
    {
        RenderWorker worker(BMessenger(mReceiver), kDone, 0);
        StudioRecipe large;
        large.width = large.height = kRecipeMaxSize;
        large.blur = StudioBlur::Blur;
        large.blurRadius = kRecipeMaxBlurRadius;
        worker.Request(large, nullptr);
        ASSERT_TRUE(zevrin::test::WaitFor([&] { return worker.IsBusy(); }));
    }
    // Whatever the worker sent is queued before this marker.
    constexpr uint32 kMarker = four_char_code("mark");
    BMessenger(mReceiver).SendMessage(kMarker);
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return mReceiver->CountQueuedMessages() == 0; }));
    EXPECT_TRUE(mReceiver->Generations().empty()) << "a cancelled render was announced";
}

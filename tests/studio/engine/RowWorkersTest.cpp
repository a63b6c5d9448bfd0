#include "studio/engine/detail/RowWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace studio::detail;

namespace {

TEST(RowWorkers, EveryPieceRunsOnceWhateverTheNumberOfWorkers)
{
    for (int32 workers : { 1, 2, 3, 8, 40 }) {
        SCOPED_TRACE(workers);
        std::vector<std::atomic<int32>> runs(97);
        EXPECT_TRUE(RunPieces(97, workers, nullptr, [&](int32 piece) {
            runs[size_t(piece)].fetch_add(1);
            return true;
        }));
        for (size_t i = 0; i < runs.size(); i++)
            EXPECT_EQ(runs[i].load(), 1) << "piece " << i;
    }
}

TEST(RowWorkers, ACancelOrAFailedPieceLeavesTheRestUndone)
{
    struct {
        const char* name;
        bool cancel;
    } cases[] = { { "cancelled by piece 10", true }, { "piece 10 failing", false } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::atomic<bool> cancel { false };
        std::atomic<int32> ran { 0 };
        // Counts itself; piece 10 cancels, or fails.
        auto job = [&](int32 piece) {
            ran.fetch_add(1);
            if (piece == 10 && item.cancel)
                cancel.store(true);
            return piece != 10 || item.cancel;
        };
        // One worker takes the pieces in order, so none after the tenth
        // may run.
        EXPECT_FALSE(RunPieces(1000, 1, &cancel, job));
        EXPECT_EQ(ran.load(), 11);

        // Several workers: the pieces already taken finish, no new one
        // starts once the stop is seen.
        cancel.store(false);
        ran.store(0);
        EXPECT_FALSE(RunPieces(100000, 4, &cancel, job));
        EXPECT_LT(ran.load(), 100000);
    }
}

TEST(RowWorkers, ACancelledStageRunsNothing)
{
    std::atomic<bool> cancel { true };
    std::atomic<int32> ran { 0 };
    EXPECT_FALSE(RunPieces(50, 4, &cancel, [&](int32) {
        ran.fetch_add(1);
        return true;
    }));
    EXPECT_EQ(ran.load(), 0);
}

TEST(RowWorkers, SmallStagesStayOnOneThread)
{
    EXPECT_EQ(WorkersFor(0), 1);
    EXPECT_EQ(WorkersFor(kStepsPerWorker), 1);
    EXPECT_GE(WorkersFor(1e12), 1);
    EXPECT_LE(WorkersFor(1e12), kMaxWorkers);
}

} // namespace

// BLooper against a plain queue between two threads (std::mutex and
// std::condition_variable, messages queued by value), both carrying the same
// BMessage copies. Latency: one message there and a reply back through the
// same plain mailbox in both cases. Throughput: a burst of posts counted by
// one handler. Prints the median ratios at the end.

#include "platform/app/Looper.h"
#include "platform/app/Message.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Posts per iteration in the throughput benchmarks, and also the number of messages the receiver
// handles before it replies once.
constexpr int kBurst = 10000;

// A one-slot reply channel, the same for both sides of the comparison.
class Mailbox {
public:
    void Signal()
    {
        std::lock_guard lock(mMutex);
        ++mCount;
        mChanged.notify_one();
    }
    // Waits for a running total, not for the next signal, so a reply that arrives early isn't
    // lost: if Signal ran before Wait(1), the count is already 1 and the call returns at once.
    void Wait(int64_t count)
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return mCount >= count; });
    }
    int64_t Count()
    {
        std::lock_guard lock(mMutex);
        return mCount;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int64_t mCount = 0;
};

// Both sides send this same message, so the cost of copying its two fields weighs equally on them.
BMessage SampleMessage()
{
    BMessage message(four_char_code("ping"));
    message.AddInt32("sequence", 1);
    message.AddPoint("where", BPoint(10, 20));
    return message;
}

class ReplyingLooper : public BLooper {
public:
    explicit ReplyingLooper(Mailbox* mailbox, int every)
        : BLooper("bench")
        , mMailbox(mailbox)
        , mEvery(every)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        benchmark::DoNotOptimize(message->what);
        // Counts before testing, so with 1 each message is answered, and with 10000 the replies
        // come at messages 10000, 20000 and so on. The counter needs no lock, as only the looper's
        // thread touches it.
        if (++mSeen % mEvery == 0)
            mMailbox->Signal();
    }

private:
    Mailbox* mMailbox;
    int mEvery;
    int64_t mSeen = 0;
};

// The anchor: what a programmer would write by hand.
class PlainQueue {
public:
    explicit PlainQueue(Mailbox* mailbox, int every)
        : mMailbox(mailbox)
        , mEvery(every)
        , mThread([this] { Consume(); })
    {
    }
    // The flag is set under the lock so that the consumer can't miss it between testing its
    // condition and going to sleep. The join keeps the members alive until the thread has left
    // Consume.
    ~PlainQueue()
    {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mChanged.notify_one();
        mThread.join();
    }
    void Post(const BMessage& message)
    {
        {
            std::lock_guard lock(mMutex);
            mQueue.push_back(message);
        }
        // Notified after the lock is released, so the woken thread doesn't run straight into a
        // held mutex.
        mChanged.notify_one();
    }

private:
    void Consume()
    {
        int64_t seen = 0;
        for (;;) {
            std::unique_lock lock(mMutex);
            mChanged.wait(lock, [&] { return mStop || !mQueue.empty(); });
            // An empty queue here means that the stop flag ended the wait. Messages still queued
            // at that moment are handled first, since the flag alone doesn't end the loop.
            if (mQueue.empty())
                return;
            BMessage message = std::move(mQueue.front());
            mQueue.pop_front();
            // Released before the message is handled, so the poster can go on queueing meanwhile.
            lock.unlock();
            benchmark::DoNotOptimize(message.what);
            if (++seen % mEvery == 0)
                mMailbox->Signal();
        }
    }

    // Not owned; the mailbox has to outlive the queue, which the benchmarks ensure by declaring it
    // first.
    Mailbox* mMailbox;
    int mEvery;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<BMessage> mQueue;
    bool mStop = false;
    // Declared last because members are initialised in this order: the thread starts running
    // Consume at once and needs the mutex, the queue and the flag ready.
    std::thread mThread;
};

void BM_LooperRoundTrip(benchmark::State& state)
{
    Mailbox mailbox;
    auto* looper = new ReplyingLooper(&mailbox, 1);
    looper->Run();
    BMessage message = SampleMessage();
    int64_t count = 0;
    for (auto _ : state) {
        looper->PostMessage(&message);
        // The count grows with the iterations because the mailbox is never reset: the second trip
        // waits for a total of 2.
        mailbox.Wait(++count);
    }
    looper->Lock();
    // Quit needs the looper locked and also disposes of it, hence no delete.
    looper->Quit();
}

void BM_PlainRoundTrip(benchmark::State& state)
{
    Mailbox mailbox;
    PlainQueue queue(&mailbox, 1);
    BMessage message = SampleMessage();
    int64_t count = 0;
    for (auto _ : state) {
        queue.Post(message);
        mailbox.Wait(++count);
    }
}

void BM_LooperThroughput(benchmark::State& state)
{
    Mailbox mailbox;
    auto* looper = new ReplyingLooper(&mailbox, kBurst);
    looper->Run();
    BMessage message = SampleMessage();
    int64_t bursts = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            looper->PostMessage(&message);
        // One reply stands for a whole burst: the third iteration waits for a total of 3,
        // signalled at message 30000. Waiting here keeps a backlog from running over into the next
        // iteration.
        mailbox.Wait(++bursts);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    looper->Lock();
    looper->Quit();
}

void BM_PlainThroughput(benchmark::State& state)
{
    Mailbox mailbox;
    PlainQueue queue(&mailbox, kBurst);
    BMessage message = SampleMessage();
    int64_t bursts = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            queue.Post(message);
        mailbox.Wait(++bursts);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

// Real time is used because much of the work happens on the other thread, which the caller's CPU
// time would miss. The repetitions are needed for the library to compute the median that the
// reporter collects.
BENCHMARK(BM_LooperRoundTrip)->UseRealTime()->Repetitions(7);
BENCHMARK(BM_PlainRoundTrip)->UseRealTime()->Repetitions(7);
BENCHMARK(BM_LooperThroughput)->UseRealTime()->Repetitions(7);
BENCHMARK(BM_PlainThroughput)->UseRealTime()->Repetitions(7);

// Keeps the median real time per iteration of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Single repetitions are passed over. The key is the bare function name, without the
            // suffixes for repetitions and real time, so main can ask for it plainly.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                mMedians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const
    {
        auto found = mMedians.find(name);
        // Zero stands for a benchmark that didn't run, for instance because of a filter; main then
        // leaves out that ratio.
        return found == mMedians.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> mMedians;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double looperTrip = reporter.Median("BM_LooperRoundTrip"), plainTrip = reporter.Median("BM_PlainRoundTrip");
    double looperBurst = reporter.Median("BM_LooperThroughput"), plainBurst = reporter.Median("BM_PlainThroughput");
    if (looperTrip > 0 && plainTrip > 0)
        std::printf("round trip: looper %.2f us, plain queue %.2f us, latency ratio %.2f (goal at most 1.5)\n", looperTrip / 1000, plainTrip / 1000, looperTrip / plainTrip);
    // Times are in nanoseconds per burst: 2,000,000 ns would give 10000 / 2000000 * 1e3 = 5
    // million messages a second. The ratio puts the plain time on top, because throughput is the
    // inverse of time.
    if (looperBurst > 0 && plainBurst > 0)
        std::printf("throughput: looper %.2f M msg/s, plain queue %.2f M msg/s, throughput ratio %.2f (goal at least 0.7)\n", kBurst / looperBurst * 1e3, kBurst / plainBurst * 1e3, plainBurst / looperBurst);
    benchmark::Shutdown();
    return 0;
}

/*
 * Keeps repeating messages for the whole process in one map behind one mutex, and sends them from
 * one detached thread. A BMessageRunner holds only an id: its constructor adds an entry, and its
 * later calls pass the id to the scheduler, which looks it up under the mutex. Changes to the map
 * notify the condition variable, so that the thread works out its next deadline anew. An entry
 * leaves the map when its count runs out, when the count is set to 0, or when its runner is
 * destroyed.
 */
#include "platform/app/MessageRunner.h"

#include "platform/app/Message.h"
#include "platform/kernel/Errors.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The runners of the process and the thread that sends for them. Made on
// first use and never destroyed, so that the thread never meets a freed
// scheduler however the process ends.
class Scheduler {
public:
    static Scheduler& Get()
    {
        static Scheduler* scheduler = new Scheduler;
        return *scheduler;
    }

    int32 Add(BMessenger target, const BMessage& message, bigtime_t interval, int32 count)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!mStarted) {
            // The new thread blocks on mMutex until Add returns, so its first pass already finds
            // the entry.
            std::thread([this] { Loop(); }).detach();
            mStarted = true;
        }
        int32 id = mNextId++;
        mEntries[id] = Entry { target, std::make_unique<BMessage>(message), interval, count, system_time() + interval };
        // The thread may be asleep until a later deadline than this entry's, or without any
        // deadline.
        mChanged.notify_all();
        return id;
    }

    void Remove(int32 id)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mEntries.erase(id);
        mChanged.notify_all();
    }

    status_t SetInterval(int32 id, bigtime_t interval)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        auto found = mEntries.find(id);
        if (found == mEntries.end())
            return B_NO_INIT;
        found->second.interval = interval;
        found->second.due = system_time() + interval;
        mChanged.notify_all();
        return B_OK;
    }

    status_t SetCount(int32 id, int32 count)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        auto found = mEntries.find(id);
        if (found == mEntries.end())
            return B_NO_INIT;
        // Zero has to erase the entry: stored as a count, it would fail the count > 0 test in Loop
        // and repeat without end.
        if (count == 0)
            mEntries.erase(found);
        else
            found->second.count = count;
        mChanged.notify_all();
        return B_OK;
    }

    // Leaves both outputs untouched when the entry is gone.
    status_t GetInfo(int32 id, bigtime_t* interval, int32* count)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        auto found = mEntries.find(id);
        if (found == mEntries.end())
            return B_BAD_VALUE;
        if (interval != nullptr)
            *interval = found->second.interval;
        if (count != nullptr)
            *count = found->second.count;
        return B_OK;
    }

private:
    struct Entry {
        BMessenger target;
        std::unique_ptr<BMessage> message;
        bigtime_t interval;
        int32 count; // below 0: without end
        bigtime_t due;
    };

    void Loop()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            if (mEntries.empty()) {
                mChanged.wait(lock);
                continue;
            }
            // The map is ordered by id, not by deadline, so the earliest one takes a full scan.
            bigtime_t next = mEntries.begin()->second.due;
            for (auto& entry : mEntries)
                next = std::min(next, entry.second.due);
            bigtime_t now = system_time();
            if (next > now) {
                // The wait may end early, through a change or for no reason, so the deadlines are
                // computed again before anything is sent.
                mChanged.wait_for(lock, std::chrono::microseconds(next - now));
                continue;
            }
            // Sent with the lock held: a runner being deleted waits, and
            // sends nothing once its destructor returns. Posting takes no
            // lock that a looper could hold while it deletes a runner.
            for (auto entry = mEntries.begin(); entry != mEntries.end();) {
                Entry& each = entry->second;
                if (each.due > now) {
                    ++entry;
                    continue;
                }
                // The result is ignored, so a failed send still uses up one of the count. With due
                // 1000, interval 100 and now 1350, due becomes max(1100, 1351) = 1351: the sends
                // missed at 1100, 1200 and 1300 shrink to one.
                each.target.SendMessage(each.message.get());
                // A late thread does not send a burst to catch up.
                each.due = std::max(each.due + each.interval, now + 1);
                // A negative count fails the first test and is never decremented; a count of 1
                // drops to 0 and erases the entry.
                if (each.count > 0 && --each.count == 0)
                    entry = mEntries.erase(entry);
                else
                    ++entry;
            }
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::map<int32, Entry> mEntries;
    // Ids start at 1 and are not reused after an erase, so -1 can mark a runner that was never
    // added.
    int32 mNextId = 1;
    bool mStarted = false;
};

} // namespace

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
    : mId(-1)
{
    if (message == nullptr || interval < 1 || count == 0)
        return;
    mId = Scheduler::Get().Add(target, *message, interval, count);
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count)
    : BMessageRunner(target, &message, interval, count)
{
}

BMessageRunner::~BMessageRunner()
{
    // The entry may already be gone because its count ran out; erasing an absent id does nothing.
    if (mId >= 0)
        Scheduler::Get().Remove(mId);
}

status_t BMessageRunner::InitCheck() const
{
    // Stays B_OK after the last message, since mId is not reset when the entry goes.
    return mId >= 0 ? B_OK : B_BAD_VALUE;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
    if (mId < 0)
        return B_NO_INIT;
    if (interval < 1)
        return B_BAD_VALUE;
    return Scheduler::Get().SetInterval(mId, interval);
}

status_t BMessageRunner::SetCount(int32 count)
{
    if (mId < 0)
        return B_NO_INIT;
    return Scheduler::Get().SetCount(mId, count);
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
    if (mId < 0)
        return B_BAD_VALUE;
    return Scheduler::Get().GetInfo(mId, interval, count);
}

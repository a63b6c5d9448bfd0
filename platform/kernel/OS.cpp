// Threads and semaphores over pthreads and standard condition variables.
//
// Both live in process-wide tables keyed by id. A caller looks an id up,
// takes a shared reference to the record and lets go of the table before it
// blocks, so a thread or semaphore can end or be deleted while others wait
// on it: the waiters still hold the record and see its final state.

#include "platform/kernel/OS.h"

#include "platform/kernel/detail/System.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unordered_map>

namespace {

// How many ended threads keep their result for a wait_for_thread that has
// not come yet. Threads nobody waits for (loopers that delete themselves)
// would otherwise pile up for the life of the process.
constexpr size_t kMaxUncollectedThreads = 1024;

// The record's mutex guards state, priority and result. The id, name, function and data are set
// before the record enters the table and stay unchanged after that.
struct ThreadRecord {
    thread_id id = -1;
    std::string name;
    thread_func function = nullptr;
    void* data = nullptr;
    bool foreign = false;

    std::mutex mutex;
    std::condition_variable changed;
    thread_state state = thread_state::Suspended;
    int32 priority = B_NORMAL_PRIORITY;
    status_t result = B_OK;
};

// Its mutex may be held while a record's mutex is taken, as find_thread does, but not the other
// way round, or two threads could deadlock.
struct ThreadTable {
    std::mutex mutex;
    std::unordered_map<thread_id, std::shared_ptr<ThreadRecord>> threads;
    // Ids of ended threads, oldest first, whose records are kept for a later wait_for_thread.
    std::deque<thread_id> uncollected;
    // Wider than an id, so it can step past INT32_MAX and stay there; ids are not reused.
    int64 nextId = 1;
};

// Never destroyed: threads may outlive static destruction at exit.
ThreadTable& Threads()
{
    static ThreadTable* sTable = new ThreadTable;
    return *sTable;
}

// Stays -1 until ThreadStart sets it or the thread first asks find_thread for its own id.
thread_local thread_id sCurrentThread = -1;

// Ends the record of a thread the platform did not start when that thread
// exits, so waiters wake and the id becomes unknown.
struct ForeignThreadGuard {
    std::shared_ptr<ThreadRecord> record;
    ~ForeignThreadGuard()
    {
        // In threads started by spawn_thread the guard holds no record, and ThreadStart does the
        // ending.
        if (!record)
            return;
        {
            // The record's mutex is released before the table's is taken, which keeps the lock
            // order.
            std::lock_guard lock(record->mutex);
            record->state = thread_state::Ended;
        }
        record->changed.notify_all();
        ThreadTable& table = Threads();
        std::lock_guard lock(table.mutex);
        table.threads.erase(record->id);
    }
};

thread_local ForeignThreadGuard sForeignGuard;

// The caller holds the table's mutex. Failure shows as a negative value, which callers test for
// before using the id.
thread_id AllocateThreadId(ThreadTable& table)
{
    if (table.nextId > INT32_MAX)
        return B_NO_MORE_THREADS;
    return thread_id(table.nextId++);
}

std::shared_ptr<ThreadRecord> LookUpThread(thread_id id)
{
    ThreadTable& table = Threads();
    std::lock_guard lock(table.mutex);
    auto found = table.threads.find(id);
    return found == table.threads.end() ? nullptr : found->second;
}

// Each step below normal adds one to the nice value, up to 19: three below gives 3, forty below
// gives 19. Priorities above normal gain nothing.
int NiceForPriority(int32 priority)
{
    if (priority >= B_NORMAL_PRIORITY)
        return 0;
    return std::clamp(B_NORMAL_PRIORITY - priority, 0, 19);
}

// Queues an ended thread and forgets the oldest ones past the limit, so the 1025th entry makes the
// first id unknown. A waiter may have erased the record already, as the end is announced before
// this runs; erasing an absent id does nothing.
void RecordEnd(ThreadRecord& record)
{
    ThreadTable& table = Threads();
    std::lock_guard lock(table.mutex);
    table.uncollected.push_back(record.id);
    while (table.uncollected.size() > kMaxUncollectedThreads) {
        table.threads.erase(table.uncollected.front());
        table.uncollected.pop_front();
    }
}

void* ThreadStart(void* argument)
{
    // The argument is a heap-held shared pointer that this thread now owns, so the record lives
    // even if its table entry goes first.
    auto* holder = static_cast<std::shared_ptr<ThreadRecord>*>(argument);
    std::shared_ptr<ThreadRecord> record = std::move(*holder);
    delete holder;
    sCurrentThread = record->id;

    int32 priority;
    {
        std::unique_lock lock(record->mutex);
        // Testing the state rather than trusting the wake-up covers a resume_thread that came
        // before this thread began to wait.
        record->changed.wait(lock, [&] { return record->state != thread_state::Suspended; });
        // Read after the resume, so a set_thread_priority on the suspended thread takes effect
        // here.
        priority = record->priority;
    }
    if (!record->name.empty()) {
        // The kernel takes at most 15 bytes of a thread name.
        char shortName[16];
        std::strncpy(shortName, record->name.c_str(), sizeof shortName - 1);
        shortName[sizeof shortName - 1] = '\0';
        pthread_setname_np(pthread_self(), shortName);
    }
    if (int nice = NiceForPriority(priority); nice != 0)
        detail::SetCallingThreadNice(nice);

    status_t result = record->function(record->data);

    {
        std::lock_guard lock(record->mutex);
        // The result is stored under the same mutex as the state, so whoever sees Ended also sees
        // the result.
        record->result = result;
        record->state = thread_state::Ended;
    }
    record->changed.notify_all();
    RecordEnd(*record);
    return nullptr;
}

}

// Returns the new thread's id, or a negative error. The function does not run until resume_thread
// or wait_for_thread releases it.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
    if (func == nullptr)
        return B_BAD_VALUE;
    auto record = std::make_shared<ThreadRecord>();
    record->function = func;
    record->data = data;
    record->priority = priority;
    // strnlen bounds both the read and the copy: longer names are cut to B_OS_NAME_LENGTH - 1
    // bytes.
    if (name != nullptr)
        record->name.assign(name, strnlen(name, B_OS_NAME_LENGTH - 1));

    ThreadTable& table = Threads();
    {
        std::lock_guard lock(table.mutex);
        record->id = AllocateThreadId(table);
        if (record->id < 0)
            return record->id;
        // Entered before the thread exists, so its id can be looked up from its first moment; a
        // failed pthread_create takes the entry out again.
        table.threads.emplace(record->id, record);
    }

    // The thread starts now and waits for resume_thread, so that a failure
    // to make it shows here and not later.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody calls pthread_join: waiting goes through the record, and a detached thread gives back
    // its system resources when it exits.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    auto* argument = new std::shared_ptr<ThreadRecord>(record);
    int error = pthread_create(&handle, &attributes, ThreadStart, argument);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // ThreadStart did not run, so the argument is still owned here.
        delete argument;
        std::lock_guard lock(table.mutex);
        table.threads.erase(record->id);
        return B_NO_MORE_THREADS;
    }
    return record->id;
}

status_t resume_thread(thread_id thread)
{
    std::shared_ptr<ThreadRecord> record = LookUpThread(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    {
        std::lock_guard lock(record->mutex);
        // Only the first resume counts; a running or ended thread gives B_BAD_THREAD_STATE.
        if (record->state != thread_state::Suspended)
            return B_BAD_THREAD_STATE;
        record->state = thread_state::Running;
    }
    record->changed.notify_all();
    return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* returnValue)
{
    // A thread waiting for its own end would sleep for ever.
    if (thread == find_thread(nullptr))
        return B_DONT_DO_THAT;
    std::shared_ptr<ThreadRecord> record = LookUpThread(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    {
        std::unique_lock lock(record->mutex);
        // A thread not yet resumed is started here, since otherwise its end would not come unless
        // someone else resumed it.
        if (record->state == thread_state::Suspended) {
            record->state = thread_state::Running;
            record->changed.notify_all();
        }
        // Several threads may wait on one record and all get the result; a call that looks the id
        // up after the first has collected it gets B_BAD_THREAD_ID.
        record->changed.wait(lock, [&] { return record->state == thread_state::Ended; });
        if (returnValue != nullptr)
            *returnValue = record->result;
    }
    // The result is collected: the id is forgotten.
    ThreadTable& table = Threads();
    std::lock_guard lock(table.mutex);
    table.threads.erase(thread);
    auto position = std::find(table.uncollected.begin(), table.uncollected.end(), thread);
    // The id is missing when this waiter got here before RecordEnd.
    if (position != table.uncollected.end())
        table.uncollected.erase(position);
    return B_OK;
}

// With null, returns the caller's own id, registering threads the platform did not start on their
// first call. With a name, searches the threads that have not ended.
thread_id find_thread(const char* name)
{
    if (name == nullptr) {
        if (sCurrentThread >= 0)
            return sCurrentThread;
        auto record = std::make_shared<ThreadRecord>();
        record->foreign = true;
        record->state = thread_state::Running;
        char systemName[16] = {};
        if (pthread_getname_np(pthread_self(), systemName, sizeof systemName) == 0)
            record->name = systemName;
        ThreadTable& table = Threads();
        {
            std::lock_guard lock(table.mutex);
            record->id = AllocateThreadId(table);
            if (record->id < 0)
                return record->id;
            table.threads.emplace(record->id, record);
        }
        // Set only once registration has succeeded, so after running out of ids the next call
        // tries again.
        sCurrentThread = record->id;
        // Arms the guard, whose destructor ends the record when this thread exits.
        sForeignGuard.record = record;
        return sCurrentThread;
    }

    ThreadTable& table = Threads();
    std::lock_guard lock(table.mutex);
    thread_id found = B_NAME_NOT_FOUND;
    for (const auto& [id, record] : table.threads) {
        std::lock_guard recordLock(record->mutex);
        // The lowest id wins, so the answer does not depend on table order.
        if (record->state != thread_state::Ended && record->name == name && (found < 0 || id < found))
            found = id;
    }
    return found;
}

// Returns the previous priority. The nice value changes only when the caller names itself; for
// another thread the number is stored, and ThreadStart applies it if that thread is still
// suspended.
int32 set_thread_priority(thread_id thread, int32 newPriority)
{
    std::shared_ptr<ThreadRecord> record = LookUpThread(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    int32 old;
    {
        std::lock_guard lock(record->mutex);
        old = record->priority;
        record->priority = newPriority;
    }
    if (thread == sCurrentThread)
        detail::SetCallingThreadNice(NiceForPriority(newPriority));
    return old;
}

status_t get_team_info(team_id team, team_info* info)
{
    if (info == nullptr)
        return B_BAD_VALUE;
    if (team <= 0 || !detail::ProcessExists(team))
        return B_BAD_TEAM_ID;
    info->team = team;
    return B_OK;
}

namespace {

// The mutex guards count, waitingUnits and state. A deleted semaphore's record lives on until its
// last waiter lets go of it.
struct Semaphore {
    std::string name;
    std::mutex mutex;
    std::condition_variable changed;
    int32 count = 0;
    // The sum of units that blocked callers ask for, not the number of callers; 64 bits leave room
    // for many large requests.
    int64 waitingUnits = 0;
    sem_state state = sem_state::Live;
};

struct SemaphoreTable {
    std::mutex mutex;
    std::unordered_map<sem_id, std::shared_ptr<Semaphore>> semaphores;
    int64 nextId = 1;
};

SemaphoreTable& Semaphores()
{
    static SemaphoreTable* sTable = new SemaphoreTable;
    return *sTable;
}

std::shared_ptr<Semaphore> LookUpSemaphore(sem_id id)
{
    SemaphoreTable& table = Semaphores();
    std::lock_guard lock(table.mutex);
    auto found = table.semaphores.find(id);
    return found == table.semaphores.end() ? nullptr : found->second;
}

// Time-outs longer than this wait for ever; it keeps the deadline
// arithmetic far from overflow.
constexpr bigtime_t kLongestTimeout = bigtime_t(100) * 365 * 24 * 3600 * 1000000;

}

sem_id create_sem(int32 count, const char* name)
{
    if (count < 0)
        return B_BAD_VALUE;
    auto semaphore = std::make_shared<Semaphore>();
    semaphore->count = count;
    if (name != nullptr)
        semaphore->name.assign(name, strnlen(name, B_OS_NAME_LENGTH - 1));
    SemaphoreTable& table = Semaphores();
    std::lock_guard lock(table.mutex);
    if (table.nextId > INT32_MAX)
        return B_NO_MORE_SEMS;
    sem_id id = sem_id(table.nextId++);
    table.semaphores.emplace(id, std::move(semaphore));
    return id;
}

status_t delete_sem(sem_id sem)
{
    // The id leaves the table first, so no new caller finds it; then those already holding the
    // record are woken to see Deleted. The two mutexes are not held together.
    std::shared_ptr<Semaphore> semaphore;
    {
        SemaphoreTable& table = Semaphores();
        std::lock_guard lock(table.mutex);
        auto found = table.semaphores.find(sem);
        if (found == table.semaphores.end())
            return B_BAD_SEM_ID;
        semaphore = std::move(found->second);
        table.semaphores.erase(found);
    }
    {
        std::lock_guard lock(semaphore->mutex);
        semaphore->state = sem_state::Deleted;
    }
    semaphore->changed.notify_all();
    return B_OK;
}

status_t acquire_sem(sem_id sem)
{
    return acquire_sem_etc(sem, 1, 0, 0);
}

// Takes all count units in one go or none: a caller wanting 3 while 2 are there waits and leaves
// the 2 to others. With neither time-out flag set, timeout is ignored and the wait is endless.
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout)
{
    if (count < 1)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> semaphore = LookUpSemaphore(sem);
    if (!semaphore)
        return B_BAD_SEM_ID;

    // Turn the time-out into a deadline on the steady clock, which is the
    // monotonic clock system_time() reads.
    bool timed = false;
    std::chrono::steady_clock::time_point deadline;
    if ((flags & (B_RELATIVE_TIMEOUT | B_ABSOLUTE_TIMEOUT)) != 0 && timeout != B_INFINITE_TIMEOUT) {
        // An absolute time-out becomes what is left of it: 1500 at system time 1000 leaves 500
        // microseconds. With both flags set, relative wins.
        bigtime_t remaining = (flags & B_RELATIVE_TIMEOUT) != 0 ? timeout : timeout - system_time();
        if (remaining < kLongestTimeout) {
            timed = true;
            deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(std::max<bigtime_t>(remaining, 0));
            // Nothing left to wait, as with a zero time-out or a past deadline, means a single
            // try, which reports B_WOULD_BLOCK rather than B_TIMED_OUT.
            if (remaining <= 0) {
                std::lock_guard lock(semaphore->mutex);
                if (semaphore->state == sem_state::Deleted)
                    return B_BAD_SEM_ID;
                if (semaphore->count < count)
                    return B_WOULD_BLOCK;
                semaphore->count -= count;
                return B_OK;
            }
        }
    }

    std::unique_lock lock(semaphore->mutex);
    auto ready = [&] { return semaphore->state == sem_state::Deleted || semaphore->count >= count; };
    if (!ready()) {
        // Counted under the mutex for exactly as long as the wait lasts, so release_sem_etc can
        // tell whether anyone needs waking.
        semaphore->waitingUnits += count;
        if (timed)
            semaphore->changed.wait_until(lock, deadline, ready);
        else
            semaphore->changed.wait(lock, ready);
        semaphore->waitingUnits -= count;
    }
    // Deletion is tested first and wins even when enough units are there.
    if (semaphore->state == sem_state::Deleted)
        return B_BAD_SEM_ID;
    // Reached only after a timed wait: an endless one returns with enough units or a deleted
    // semaphore.
    if (semaphore->count < count)
        return B_TIMED_OUT;
    semaphore->count -= count;
    return B_OK;
}

status_t release_sem(sem_id sem)
{
    return release_sem_etc(sem, 1, 0);
}

status_t release_sem_etc(sem_id sem, int32 count, uint32 /*flags*/)
{
    if (count < 1)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> semaphore = LookUpSemaphore(sem);
    if (!semaphore)
        return B_BAD_SEM_ID;
    bool wake;
    {
        std::lock_guard lock(semaphore->mutex);
        if (semaphore->state == sem_state::Deleted)
            return B_BAD_SEM_ID;
        // Written as a subtraction because the sum itself could overflow. On refusal the count is
        // unchanged.
        if (semaphore->count > INT32_MAX - count)
            return B_BAD_VALUE;
        semaphore->count += count;
        // Read in the same locked section as the addition: a caller that comes later finds the new
        // count before it decides to wait.
        wake = semaphore->waitingUnits > 0;
    }
    // Waiters may want several units each: every one of them checks.
    if (wake)
        semaphore->changed.notify_all();
    return B_OK;
}

status_t get_sem_count(sem_id sem, int32* threadCount)
{
    if (threadCount == nullptr)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> semaphore = LookUpSemaphore(sem);
    if (!semaphore)
        return B_BAD_SEM_ID;
    std::lock_guard lock(semaphore->mutex);
    if (semaphore->state == sem_state::Deleted)
        return B_BAD_SEM_ID;
    // The count can be positive with callers still blocked, when each wants more than there is. At
    // zero the answer is the units wanted, negated: waiters for 1 and 3 units give -4.
    if (semaphore->count > 0 || semaphore->waitingUnits == 0)
        *threadCount = semaphore->count;
    else
        *threadCount = int32(-std::min<int64>(semaphore->waitingUnits, INT32_MAX));
    return B_OK;
}

status_t snooze(bigtime_t microseconds)
{
    if (microseconds <= 0)
        return B_OK;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    microseconds = std::min(microseconds, kLongestTimeout);
    // Carries whole seconds out of the nanoseconds, as tv_nsec must stay below 1000000000. At 0.9
    // s past the second, a snooze of 1200000 microseconds makes 1100000000 ns: two seconds are
    // added and 100000000 ns remain.
    int64 nanoseconds = int64(deadline.tv_nsec) + (microseconds % 1000000) * 1000;
    deadline.tv_sec += time_t(microseconds / 1000000 + nanoseconds / 1000000000);
    deadline.tv_nsec = long(nanoseconds % 1000000000);
    detail::SleepUntil(deadline);
    return B_OK;
}

bigtime_t system_time()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds are cut, not rounded: 5 s and 1999 ns give 5000001.
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

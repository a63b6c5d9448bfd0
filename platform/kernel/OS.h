// Kernel services: threads, counting semaphores, sleeping and the clock.
//
// Every call may be made from any thread, including threads the platform did
// not start (the main thread, a library's worker): such a thread gets an id
// the first time it asks for one. Ids of threads and semaphores are never
// reused within a process, so a stale id fails with B_BAD_THREAD_ID or
// B_BAD_SEM_ID instead of reaching an unrelated object.

#pragma once

#include "platform/kernel/Errors.h"
#include "platform/kernel/SupportDefs.h"

typedef int32 thread_id;
typedef int32 sem_id;
typedef int32 team_id;

// The entry point of a spawned thread; its result is what wait_for_thread
// hands back.
typedef int32 (*thread_func)(void* data);

inline constexpr int32 B_OS_NAME_LENGTH = 32;
inline constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Thread priorities. On Linux an unprivileged process cannot raise its
// threads above the default, so priorities above B_NORMAL_PRIORITY run as
// normal ones; those below it lower the thread's nice value. Neither ever
// makes a call fail.
enum : int32 {
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_DISPLAY_PRIORITY = 100,
    B_URGENT_PRIORITY = 110,
    B_REAL_TIME_PRIORITY = 120,
};

// Flags of acquire_sem_etc and release_sem_etc. B_TIMEOUT and
// B_RELATIVE_TIMEOUT mean the same: the time-out counts from now.
// B_ABSOLUTE_TIMEOUT gives a deadline on the system_time() clock.
enum : uint32 {
    B_CAN_INTERRUPT = 0x01,
    B_DO_NOT_RESCHEDULE = 0x02,
    B_TIMEOUT = 0x08,
    B_RELATIVE_TIMEOUT = 0x08,
    B_ABSOLUTE_TIMEOUT = 0x10,
};

// The life of a thread:
enum class thread_state : int32 {
    // Made by spawn_thread; runs nothing until resume_thread (or
    // wait_for_thread, which resumes it first).
    Suspended,
    // Resumed; its function is running.
    Running,
    // Its function has returned; wait_for_thread hands back the result. The
    // id stays known until a waiter has collected the result, or until many
    // newer threads have ended after it.
    Ended,
};

// Makes a suspended thread that will call func(data). Returns its id, or
// B_BAD_VALUE for a null function, B_NO_MORE_THREADS when the system
// refuses. The name is cut to B_OS_NAME_LENGTH - 1 bytes.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);

// Starts a suspended thread. B_BAD_THREAD_STATE when it is not suspended,
// B_BAD_THREAD_ID for an unknown id.
status_t resume_thread(thread_id thread);

// Blocks until the thread has ended and stores its function's result in
// *returnValue (when not null). A suspended thread is resumed first.
// Waiting for the calling thread itself gives B_DONT_DO_THAT, since it could
// never return; an unknown id B_BAD_THREAD_ID.
status_t wait_for_thread(thread_id thread, status_t* returnValue);

// With a null name: the calling thread's id (threads the platform did not
// start get one too). With a name: the id of a running thread of that name,
// or B_NAME_NOT_FOUND.
thread_id find_thread(const char* name);

// Changes a thread's priority; returns the previous one. Only the calling
// thread's own nice value can be changed on Linux: for another thread the
// new priority is recorded and applies to nothing until that thread asks.
int32 set_thread_priority(thread_id thread, int32 newPriority);

// What the platform tells of a team, a running process. Only its id: the
// system asks no more of it than whether it exists.
struct team_info {
    team_id team;
};

// B_OK and the team's information when a process of that id exists (one of
// another user, or one that has ended and not yet been waited for, counts),
// B_BAD_TEAM_ID when none does or the id is 0 or less, B_BAD_VALUE for a
// null info.
status_t get_team_info(team_id team, team_info* info);

// The life of a semaphore:
enum class sem_state : int32 {
    // Made by create_sem: acquire takes units, release gives them back.
    Live,
    // delete_sem has run: every waiter woke with B_BAD_SEM_ID and every
    // later call on the id fails with it at once.
    Deleted,
};

// A counting semaphore holding count units (count >= 0, else B_BAD_VALUE).
// Returns its id or B_NO_MORE_SEMS.
sem_id create_sem(int32 count, const char* name);

// Wakes every waiter with B_BAD_SEM_ID and forgets the semaphore.
status_t delete_sem(sem_id sem);

// Takes one unit, waiting as long as needed.
status_t acquire_sem(sem_id sem);

// Takes count units. With B_RELATIVE_TIMEOUT (or B_TIMEOUT) the wait lasts
// at most timeout microseconds; with B_ABSOLUTE_TIMEOUT until system_time()
// reaches timeout. A time-out that has already passed (zero, say) only
// tries: B_WOULD_BLOCK when the units are not there. A wait that runs out
// gives B_TIMED_OUT; a semaphore deleted meanwhile B_BAD_SEM_ID.
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);

// Gives back one unit (or count units), waking waiters that can now go on.
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);

// The units available; when there are none, minus the units that waiting
// threads ask for.
status_t get_sem_count(sem_id sem, int32* threadCount);

// Sleeps about that many microseconds (nothing for zero or less). Returns
// B_OK.
status_t snooze(bigtime_t microseconds);

// Microseconds on the monotonic clock: never decreasing, unaffected by
// changes of the wall-clock time.
bigtime_t system_time();

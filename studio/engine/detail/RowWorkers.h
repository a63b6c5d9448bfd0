// Sharing the rows of one stage of a render among a few threads of the
// render's own. For the engine and its tests only.
//
// RunPieces starts its threads and joins them before it returns; the
// pieces it is given must write nothing another piece reads. Any thread
// may call it.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace studio::detail {

inline bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// The most threads one stage of a render runs on, this one among them.
constexpr int32 kMaxWorkers = 8;
// Work below this many steps (noise samples, filter taps) a thread is not
// worth starting for.
constexpr double kStepsPerWorker = 50000;

// How many threads a stage of that many steps runs on.
inline int32 WorkersFor(double steps)
{
    int32 cores = int32(std::max(1u, std::thread::hardware_concurrency()));
    return int32(std::clamp(steps / kStepsPerWorker, 1.0, double(std::min(cores, kMaxWorkers))));
}

// Runs job(piece) for every piece from 0 to pieces - 1, on up to `workers`
// threads, this one among them; each thread takes the next piece not yet
// taken, so the pieces may run in any order but each runs once, and a
// piece must write nothing another reads. The cancel flag is polled before
// every piece. False when cancelled, when a job returned false or threw
// (no memory), and then the remaining pieces are left undone.
template<typename Job>
bool RunPieces(int32 pieces, int32 workers, const std::atomic<bool>* cancel, const Job& job)
{
    std::atomic<int32> next { 0 };
    std::atomic<bool> failed { false };
    auto work = [&] {
        try {
            while (!failed.load(std::memory_order_relaxed) && !Cancelled(cancel)) {
                int32 piece = next.fetch_add(1, std::memory_order_relaxed);
                if (piece >= pieces)
                    return;
                if (!job(piece))
                    failed.store(true, std::memory_order_relaxed);
            }
        } catch (const std::bad_alloc&) {
            failed.store(true, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max(workers, 1)));
    for (int32 i = 1; i < std::min(workers, pieces); i++) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads: the ones running take the rest.
            break;
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    return !failed.load() && !Cancelled(cancel);
}

} // namespace studio::detail

/*
 * Picks the number of worker threads and runs numbered items across them. runOnWorkers hands out
 * item indices through a shared atomic counter, so each item is taken by exactly one worker, while
 * the calling thread works as worker 0. The first exception any worker throws is kept and rethrown
 * only after all helpers have been joined.
 */
#include "converter/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/failure.h"

namespace kelvoran {

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may use. When it cannot be read or is empty,
    // hardware_concurrency is used instead, raised to 1 when that reports 0.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void failToStartThread(const std::system_error& error) {
    fail(exit_code::kRunError, "Error: cannot start a worker thread (" + error.code().message() + ")");
}

int threadsFor(int requested) { return requested > 0 ? requested : usableCores(); }

void runOnWorkers(std::size_t count, int threads, const std::function<void(int worker, std::size_t item)>& body,
                  const std::function<void()>& afterEach, const std::function<bool()>& stop) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorLock;
    auto run = [&](int worker) {
        try {
            // Workers stop taking items once any worker has failed or stop() returns true; an item
            // already begun still runs to its end.
            while (!failed.load(std::memory_order_relaxed) && !stop()) {
                const std::size_t item = next.fetch_add(1, std::memory_order_relaxed);
                // At the end, the counter overshoots count by up to one per worker; those indices
                // are dropped here.
                if (item >= count) break;
                body(worker, item);
                if (worker == 0 && afterEach) afterEach();
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(errorLock);
            if (!firstError) firstError = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    };
    std::optional<std::system_error> startError;
    {
        // The jthreads are joined as this block ends, so no helper is still running when the
        // errors below are raised.
        std::vector<std::jthread> helpers;
        // No more helpers start than there are items beyond the first: with 3 items and 8 threads,
        // only helpers 1 and 2 start.
        for (int worker = 1; worker < threads && static_cast<std::size_t>(worker) < count; ++worker) {
            try {
                helpers.emplace_back(run, worker);
            } catch (const std::system_error& error) {
                // The started ones stop at their next item and are joined below.
                startError = error;
                failed.store(true, std::memory_order_relaxed);
                break;
            }
        }
        if (!startError) run(0);
    }
    if (startError) failToStartThread(*startError);
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace kelvoran

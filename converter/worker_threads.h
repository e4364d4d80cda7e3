#pragma once

#include <cstddef>
#include <functional>
#include <system_error>

namespace kelvoran {

// The cores this process may run on (its CPU affinity), at least 1.
int usableCores();

// The threads a run uses: requested when above 0, else usableCores().
int threadsFor(int requested);

// Ends the run: "Error: cannot start a worker thread (REASON)" (-10).
[[noreturn]] void failToStartThread(const std::system_error& error);

// Runs body, which may start threads (the search does): a thread it cannot
// start ends the run as failToStartThread does.
template <typename Body>
decltype(auto) startingThreads(Body&& body) {
    try {
        return body();
    } catch (const std::system_error& error) {
        failToStartThread(error);
    }
}

// Runs body(worker, item) for items 0..count-1 on `threads` threads (the
// calling one is worker 0), handing items out one at a time; afterEach runs
// on the calling thread after each of its items. Stops handing items out once
// stop() is true. An exception in any worker stops the rest and is rethrown
// here; a thread that cannot be started ends the run with "Error: cannot
// start a worker thread (REASON)".
void runOnWorkers(std::size_t count, int threads, const std::function<void(int worker, std::size_t item)>& body,
                  const std::function<void()>& afterEach, const std::function<bool()>& stop);

}  // namespace kelvoran

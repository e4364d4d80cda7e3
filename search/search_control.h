#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "search/search.h"

namespace kelvoran {

// The cancel flag and the progress callback of one search, shared by its
// threads: any thread may ask whether to stop; only the calling thread
// reports progress, and not more than ten times a second.
class SearchControl {
public:
    explicit SearchControl(const SearchSettings& settings) : settings_(settings) {}

    bool cancelled() const { return settings_.cancel != nullptr && settings_.cancel->load(std::memory_order_relaxed); }

    // The calling thread's chance to report; fractionDone is only computed
    // when a report is due.
    template <class Fraction>
    void report(Fraction fractionDone) {
        if (!settings_.progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport_ < std::chrono::milliseconds(100)) return;
        lastReport_ = now;
        settings_.progress(fractionDone());
    }

    int threadCount() const {
        if (settings_.threads > 0) return settings_.threads;
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }

private:
    const SearchSettings& settings_;
    std::chrono::steady_clock::time_point lastReport_ = std::chrono::steady_clock::now();
};

// Runs body(worker, index) for every index in [0, count), spread over
// `threads` threads of which the calling one is worker 0, handing indices out
// one at a time. body returns false to stop every worker early; onCaller runs
// on the calling thread after each of its items. An exception in any worker
// (memory running out, say) stops them all and is thrown again on the calling
// thread once they are done: one escaping a thread would end the process.
template <class Body, class OnCaller>
void forEachIndex(std::size_t count, int threads, Body&& body, OnCaller&& onCaller) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr thrown;
    std::mutex thrownLock;
    auto run = [&](int worker) {
        try {
            while (!stop.load(std::memory_order_relaxed)) {
                const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= count) break;
                if (!body(worker, index)) stop.store(true, std::memory_order_relaxed);
                if (worker == 0) onCaller();
            }
        } catch (...) {
            stop.store(true, std::memory_order_relaxed);
            const std::lock_guard lock(thrownLock);
            if (!thrown) thrown = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (int worker = 1; worker < threads && static_cast<std::size_t>(worker) < count; ++worker)
                helpers.emplace_back(run, worker);
        } catch (const std::exception&) {
            // No room for another thread: those running share the work.
        }
        run(0);
    }
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace kelvoran

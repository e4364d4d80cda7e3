#pragma once

// Runs of the library that Python can stop: every run under way is listed
// with its cancel flag, so that Ctrl-C (on whichever thread the run is) and
// the interpreter's exit can set the flags and wait for the runs to end.
#include <pybind11/pybind11.h>

#include <kelvoran/kelvoran.h>

#include <atomic>
#include <functional>

namespace kelvoran_python {

// One run, listed for as long as it lives: made before the run starts and
// destroyed once its result has been built. Made after the interpreter has
// begun to exit, it is cancelled from the start.
class ListedRun {
public:
    ListedRun();
    ~ListedRun();
    ListedRun(const ListedRun&) = delete;
    ListedRun& operator=(const ListedRun&) = delete;

    std::atomic<bool> cancel{false};
};

// Runs work (a run of the library that watches run.cancel) on a thread of its
// own without the GIL, and returns its status. On the main thread the GIL is
// taken now and then to let Python run its signal handlers: a handler that
// raises (Ctrl-C: KeyboardInterrupt) cancels the run, and its exception is
// raised once the run has ended and removed the file it was writing. A run
// cancelled before it starts does not start.
kelvoran::Status runCancellable(ListedRun& run, const std::function<kelvoran::Status()>& work);

// module.cancel_runs(), and the exit hook: when the interpreter exits, every
// run still going (on a daemon thread) is cancelled and waited for.
void defineCancellation(pybind11::module_& module);

}  // namespace kelvoran_python

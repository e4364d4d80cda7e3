#pragma once

#include <atomic>

namespace kelvoran {

// SIGINT, SIGTERM and SIGHUP ask the running conversion to stop (it removes
// the file it was writing); the program then ends by the same signal, so the
// shell sees it killed by it. A second signal ends the process at once. A
// signal the caller chose to ignore stays ignored. SIGPIPE and SIGXFSZ are
// ignored, so that a write to a closed pipe or beyond a file-size limit fails
// with a message instead of killing the program.
class SignalCleanup {
public:
    SignalCleanup();
    const std::atomic<bool>* cancelFlag() const;
    // After the conversion: when a signal stopped it, ends the process by it.
    void reraiseIfSignalled() const;
};

}  // namespace kelvoran

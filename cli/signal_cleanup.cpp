#include "cli/signal_cleanup.h"

#include <signal.h>

namespace kelvoran {
namespace {

std::atomic<bool> cancelRequested{false};
volatile sig_atomic_t signalReceived = 0;

extern "C" void requestCancel(int signalNumber) {
    signalReceived = signalNumber;
    cancelRequested.store(true);
}

}  // namespace

SignalCleanup::SignalCleanup() {
    // A pipe whose reader has gone and a file-size limit would otherwise end
    // the process at once, with no message and the temporary file left
    // behind; ignored, they make the write fail, and the run ends as any
    // failed write does.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = requestCancel;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a read or write blocked on a pipe returns, so the run
        // sees the request. SA_RESETHAND: a second signal ends the process.
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

const std::atomic<bool>* SignalCleanup::cancelFlag() const { return &cancelRequested; }

void SignalCleanup::reraiseIfSignalled() const {
    const int signalNumber = signalReceived;
    if (signalNumber == 0) return;
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

}  // namespace kelvoran

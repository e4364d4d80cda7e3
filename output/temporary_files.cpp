#include "output/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kelvoran {
namespace {

// The handler may only read this fixed buffer; the flag says it is complete.
char registeredPath[4096];
std::atomic<bool> registered{false};
bool handlersInstalled = false;

extern "C" void removeTemporaryAndReraise(int signalNumber) {
    if (registered.load()) ::unlink(registeredPath);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(signalNumber, nullptr, &current);
        // A signal the caller chose to ignore stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndReraise;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

void registerTemporaryFile(const char* path) {
    installHandlers();
    registered.store(false);
    std::size_t length = std::strlen(path);
    if (length >= sizeof registeredPath) return;  // too long to hold: left unregistered
    std::memcpy(registeredPath, path, length + 1);
    registered.store(true);
}

void unregisterTemporaryFile() { registered.store(false); }

}  // namespace kelvoran

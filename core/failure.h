#pragma once

#include <string>
#include <utility>

#include "core/kelvoran.h"

namespace kelvoran {

// The one way a stage ends a run: thrown where the fault is found, with the
// exit code and the exact message, and turned into a Status (the library) or
// printed once (the program) at the boundary. Deliberately not derived from
// std::exception, so a handler for library exceptions never swallows it.
struct Failure {
    int code;
    std::string message;
};

[[noreturn]] inline void fail(int code, std::string message) { throw Failure{code, std::move(message)}; }

// Ends the run when the host asked to stop it.
inline void throwIfCancelled(const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) fail(exit_code::kCancelled, "Conversion cancelled");
}

}  // namespace kelvoran

#pragma once

#include <cstdint>
#include <string>

namespace kelvoran {

// Where something was found in a NEXUS file; both one-based.
struct NexusPosition {
    std::int64_t line = 1;
    std::int64_t column = 1;
};

// Why a file cannot be read, and the place the message names.
struct NexusProblem {
    std::string reason;
    NexusPosition at;
};

}  // namespace kelvoran

#pragma once

// The ranges of the resampling options, shared by the command line and the
// library's option check.

namespace kelvoran {

inline constexpr int kMaxResampledReplicates = 100000;  // -bootstrap, -jackknife
inline constexpr int kMaxResampleSearches = 1000;       // -resample-searches
inline constexpr int kMaxThreads = 1024;                // -threads
// Replicates of at most this many taxa are searched exactly: at 16 taxa an
// exact search takes a few tenths of a second, far less than a heuristic one
// that may miss the optimum.
inline constexpr int kLargestExactReplicate = 16;
// Groups seen in fewer replicates than this (in percent) are not listed.
inline constexpr double kListedSupportPercent = 5.0;

}  // namespace kelvoran

#pragma once

// The program's limits and defaults, each named once; every layer reads
// them from here.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvoran {

// Taxa a matrix may hold.
inline constexpr int kMaxTaxa = 5000;
// Symbols a taxon's line of a matrix file may hold.
inline constexpr std::size_t kLongestTaxonLine = 100000;
// Characters of a taxon name as the files write it (filled with blanks or cut).
inline constexpr std::size_t kNameWidth = 75;
// Largest state of an integer-coded character.
inline constexpr int kLargestNumericState = 25;
// Taxa an exact tree search holds.
inline constexpr int kLargestExactSearch = 24;
// Taxa up to which "-tree" without a method searches exactly.
inline constexpr int kLargestAutomaticExactSearch = 20;

// Resampling: replicates of -bootstrap and -jackknife, searches per
// replicate, threads.
inline constexpr int kMaxResampledReplicates = 100000;
inline constexpr int kMaxResampleSearches = 1000;
inline constexpr int kMaxThreads = 1024;
// Replicates of at most this many taxa are searched exactly: at 16 taxa an
// exact search takes a few tenths of a second, far less than a heuristic one
// that may miss the optimum.
inline constexpr int kLargestExactReplicate = 16;
// Groups seen in fewer replicates than this (in percent) are not listed.
inline constexpr double kListedSupportPercent = 5.0;
// Options whose names the run's messages repeat, as the command line spells them.
inline constexpr std::string_view kKeptCharactersOption = "-chars";
inline constexpr std::string_view kExcludedCharactersOption = "-exclude";
inline constexpr std::string_view kOrderedCharactersOption = "-ordered";

}  // namespace kelvoran

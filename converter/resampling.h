#pragma once

#include "converter/tree_stage.h"
#include "search/support_table.h"

namespace kelvoran {

// Resampled matrices of the run's source characters (bootstrap or
// jackknife, as options ask), each searched on its own; the groups of each
// replicate's strict consensus are counted. Replicate i draws from a stream
// of -seed and i alone, so the counts do not depend on the threads or
// processes sharing the work. Prints "Resampling (KIND, N replicates)..."
// and a progress line on a terminal. With a distributor, every process
// returns its own share and process 0 the whole tally. A heuristic
// replicate takes the form the run's search takes: per character when
// scoresPerCharacter(stream) holds, else summed per triple.
GroupTally resampleGroups(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report);

// The same with the form chosen: perCharacter scores the heuristic
// replicates per character (when every statement takes part), false sums
// them per triple.
GroupTally resampleGroups(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report,
                          bool perCharacter);

// How many times each resampling unit (a source character, whole) is drawn
// in replicate `replicate`: bootstrap draws units times with replacement,
// jackknife keeps each unit with probability 1 - e^-1.
std::vector<std::uint32_t> drawMultiplicities(std::size_t units, bool bootstrap, std::uint64_t seed,
                                              std::uint64_t replicate);

}  // namespace kelvoran

#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "core/matrix.h"

namespace kelvoran {

// One weight per source character. Empty, after printing its notice, when no
// character can be given a weight. outgroupStatementCount: the statements of
// each character when the matrix has an outgroup.
std::optional<std::vector<float>> computeFractionalWeights(const Matrix& matrix, bool binaryInput,
                                                           const std::vector<std::int64_t>& outgroupStatementCount,
                                                           std::ostream& out);

// The same weights in double precision, for the tree search: scores of
// trees holding the same fractions in different orders then agree far
// within its tolerance. Empty when the files' weights are.
std::optional<std::vector<double>> computeSearchWeights(const Matrix& matrix, bool binaryInput,
                                                        const std::vector<std::int64_t>& outgroupStatementCount);

}  // namespace kelvoran

#include "statements/fractional_weights.h"

#include <array>
#include <cstdint>
#include <sstream>


namespace kelvoran {

namespace {

// The files' weights in single precision (their text is that of the single
// precision sums); the search's in double, so equal fractions sum equal.
template <typename Real>
std::optional<std::vector<Real>> weightsIn(const Matrix& c, bool binaryInput,
                                           const std::vector<std::int64_t>& outgroupStatementCount, std::ostream& out) {
    std::vector<Real> weights(static_cast<std::size_t>(c.characterCount), Real(0));
    const std::int64_t taxa = c.taxonCount();
    Real total = Real(0);
    int valid = 0;
    // Counters wide enough for every taxon: a state shared by more than 255
    // taxa must not wrap around.
    std::array<std::int32_t, 128> stateCount{};
    for (int i = 0; i < c.characterCount; ++i) {
        stateCount.fill(0);
        Real& weight = weights[static_cast<std::size_t>(i)];
        weight = Real(0);
        bool missing = false;
        for (int t = 0; t < c.taxonCount(); ++t) {
            const std::int8_t state = c.rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
            if (state < 0) {
                missing = true;
                break;
            }
            if (!binaryInput || state > 0) ++stateCount[static_cast<std::size_t>(state)];
        }
        if (missing) {
            weight = Real(-1);
            continue;
        }
        Real statements = Real(0);  // A: statements the character allows
        Real numerator = Real(0);   // B
        for (std::int64_t n : stateCount) {
            if (n < 2) continue;
            const std::int64_t f = (taxa - n) * (n - 1);
            const std::int64_t g = n * f;
            statements = static_cast<Real>(static_cast<double>(statements) + static_cast<double>(g) * 0.5);
            numerator += static_cast<Real>(f);
        }
        if (statements == Real(0)) {
            weight = Real(-1);
            continue;
        }
        if (c.outgroupIndex == -1) {
            weight = numerator / statements;
        } else {
            weight = static_cast<Real>(outgroupStatementCount[static_cast<std::size_t>(i)]) / statements;
        }
        total += weight;
        ++valid;
    }
    if (valid == 0) {
        out << "All characters contain '?', fractional weighting will be disabled." << std::endl;
        return std::nullopt;
    }
    const Real mean = total / static_cast<Real>(valid);
    for (Real& weight : weights) {
        if (weight < Real(-0.5)) weight = mean;
    }
    return weights;
}

}  // namespace

std::optional<std::vector<float>> computeFractionalWeights(const Matrix& matrix, bool binaryInput,
                                                           const std::vector<std::int64_t>& outgroupStatementCount,
                                                           std::ostream& out) {
    return weightsIn<float>(matrix, binaryInput, outgroupStatementCount, out);
}

std::optional<std::vector<double>> computeSearchWeights(const Matrix& matrix, bool binaryInput,
                                                        const std::vector<std::int64_t>& outgroupStatementCount) {
    std::ostringstream unused;  // the files' computation prints the notice
    return weightsIn<double>(matrix, binaryInput, outgroupStatementCount, unused);
}

}  // namespace kelvoran

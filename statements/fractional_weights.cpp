#include "statements/fractional_weights.h"

#include <array>
#include <cstdint>


namespace kelvoran {

std::optional<std::vector<float>> computeFractionalWeights(const Matrix& c, bool binaryInput,
                                                           const std::vector<std::int64_t>& outgroupStatementCount,
                                                           std::ostream& out) {
    std::vector<float> weights(static_cast<std::size_t>(c.characterCount), 0.0f);
    const std::int64_t taxa = c.taxonCount();
    float total = 0.0f;
    int valid = 0;
    // Counters wide enough for every taxon: a state shared by more than 255
    // taxa must not wrap around.
    std::array<std::int32_t, 128> stateCount{};
    for (int i = 0; i < c.characterCount; ++i) {
        stateCount.fill(0);
        float& weight = weights[static_cast<std::size_t>(i)];
        weight = 0.0f;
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
            weight = -1.0f;
            continue;
        }
        float statements = 0.0f;  // A: statements the character allows
        float numerator = 0.0f;   // B
        for (std::int64_t n : stateCount) {
            if (n < 2) continue;
            const std::int64_t f = (taxa - n) * (n - 1);
            const std::int64_t g = n * f;
            statements = static_cast<float>(static_cast<double>(statements) + static_cast<double>(g) * 0.5);
            numerator += static_cast<float>(f);
        }
        if (statements == 0.0f) {
            weight = -1.0f;
            continue;
        }
        if (c.outgroupIndex == -1) {
            weight = numerator / statements;
        } else {
            weight = static_cast<float>(outgroupStatementCount[static_cast<std::size_t>(i)]) / statements;
        }
        total += weight;
        ++valid;
    }
    if (valid == 0) {
        out << "All characters contain '?', fractional weighting will be disabled." << std::endl;
        return std::nullopt;
    }
    const float mean = total / static_cast<float>(valid);
    for (float& weight : weights) {
        if (weight < -0.5f) weight = mean;
    }
    return weights;
}

}  // namespace kelvoran

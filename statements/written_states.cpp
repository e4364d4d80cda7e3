#include "statements/written_states.h"

namespace kelvoran {

std::uint64_t statesWritten(const Matrix& m, const StatementPlan& plan, bool binaryOutput) {
    if (plan.characters.empty()) return 0;
    if (binaryOutput) return 0b11;
    std::uint64_t states = 0;
    for (const CharacterLayout& layout : plan.characters) {
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
            states |= 1ull << plan.pairStates[layout.firstPairState + s].state;
        }
        if (plan.hasOutgroup) {
            states |= 1ull << layout.outgroupState;
            continue;
        }
        const std::size_t p = static_cast<std::size_t>(layout.character);
        for (const std::vector<std::int8_t>& row : m.rows) {
            if (row[p] >= 0) states |= 1ull << row[p];
        }
    }
    return states;
}

}  // namespace kelvoran

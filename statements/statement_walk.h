/*
 * Enumerates the statements of one laid-out character in the plan's column order, so forEachColumn
 * can pair each statement with its column by counting up from firstColumn. forEach first collects,
 * for each pair state, the taxa that serve as thirds, then walks the taxa in row order. Each taxon
 * opens pairs with every later member of its state, and each pair is set against every third. The
 * third lists are kept between calls and refilled for each character.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "core/matrix.h"
#include "statements/statement_plan.h"

namespace kelvoran {

// One statement: the pair (pairA, pairB) in pairState against third in
// thirdState.
struct Statement {
    std::int32_t pairA;
    std::int32_t pairB;
    std::int32_t third;
    std::int8_t pairState;
    std::int8_t thirdState;
};

// Calls visit(statement) for every statement of one laid-out character, in
// column order: by first taxon, second taxon, third taxon. Holds only the
// third taxa of each pair state.
class StatementWalk {
public:
    StatementWalk(const Matrix& matrix, const StatementPlan& plan) : matrix_(matrix), plan_(plan) {}

    template <typename Visit>
    void forEach(const CharacterLayout& layout, Visit&& visit) {
        const std::size_t p = static_cast<std::size_t>(layout.character);
        collectThirds(layout);
        rank_.assign(layout.pairStateCount, 0);
        const std::int32_t taxa = matrix_.taxonCount();
        for (std::int32_t i = 0; i < taxa; ++i) {
            const std::int8_t b = matrix_.rows[static_cast<std::size_t>(i)][p];
            if (b < 0) continue;
            for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
                const PairState& pairState = plan_.pairStates[layout.firstPairState + s];
                if (pairState.state != b) continue;
                const PairMember* members = plan_.members.data() + pairState.firstMember;
                // rank_[s] counts the members of state s seen so far, so it is this taxon's
                // position among them, and members[rank + 1] onward are the later members.
                const std::int32_t rank = rank_[s]++;
                for (std::int32_t m = rank + 1; m < pairState.memberCount; ++m) {
                    for (std::int32_t t : thirds_[s]) {
                        // Each pair state yields (n choose 2) times its third count statements: 3
                        // members and 2 thirds give 6.
                        visit(Statement{i, members[m].taxon, t, b, matrix_.rows[static_cast<std::size_t>(t)][p]});
                    }
                }
                // Only the first pair state in this state is used.
                break;
            }
        }
    }

    // The same, with each statement's column: visit(statement, column).
    template <typename Visit>
    void forEachColumn(const CharacterLayout& layout, Visit&& visit) {
        std::int64_t column = layout.firstColumn;
        forEach(layout, [&](const Statement& s) { visit(s, column++); });
    }

private:
    void collectThirds(const CharacterLayout& layout) {
        const std::size_t p = static_cast<std::size_t>(layout.character);
        // The list of lists only grows, so lists from earlier characters keep their storage.
        if (thirds_.size() < layout.pairStateCount) thirds_.resize(layout.pairStateCount);
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
            const std::int8_t b = plan_.pairStates[layout.firstPairState + s].state;
            std::vector<std::int32_t>& list = thirds_[s];
            list.clear();
            for (std::int32_t t = 0; t < matrix_.taxonCount(); ++t) {
                const std::int8_t state = matrix_.rows[static_cast<std::size_t>(t)][p];
                if (state < 0 || state == b) continue;
                // With an outgroup, only taxa in the outgroup's state serve as thirds.
                if (plan_.hasOutgroup && state != layout.outgroupState) continue;
                list.push_back(t);
            }
        }
    }

    const Matrix& matrix_;
    const StatementPlan& plan_;
    std::vector<std::vector<std::int32_t>> thirds_;
    std::vector<std::int32_t> rank_;
};

}  // namespace kelvoran

#pragma once

#include <cstdint>
#include <vector>

#include "core/column_selection.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "statements/statement_plan.h"
#include "statements/unique_reduction.h"

namespace kelvoran {

// A statement as one number: pair (pairA, pairB), third taxon and, unless
// the output is binary, the pair's and the third taxon's states.
struct StatementKey {
    static constexpr int kTaxonBits = 13;
    static constexpr int kStateBits = 7;
    // A taxon or state that does not fit its field would silently merge
    // different statements.
    static_assert(kMaxTaxa <= (1 << kTaxonBits), "a taxon index must fit its field of the key");
    static_assert(kStateSymbols.size() <= (1u << kStateBits), "a state must fit its field of the key");
    static_assert(3 * kTaxonBits + 2 * kStateBits <= 64, "the key must fit 64 bits");

    static constexpr std::uint64_t kTaxonMask = (1u << kTaxonBits) - 1;
    static constexpr std::uint64_t kStateMask = (1u << kStateBits) - 1;
    static constexpr int kPairBShift = kTaxonBits;
    static constexpr int kThirdShift = 2 * kTaxonBits;
    static constexpr int kPairStateShift = 3 * kTaxonBits;
    static constexpr int kThirdStateShift = 3 * kTaxonBits + kStateBits;

    static std::uint64_t of(std::int32_t pairA, std::int32_t pairB, std::int32_t third, int pairState,
                            int thirdState) {
        return static_cast<std::uint64_t>(pairA) | static_cast<std::uint64_t>(pairB) << kPairBShift |
               static_cast<std::uint64_t>(third) << kThirdShift |
               static_cast<std::uint64_t>(pairState) << kPairStateShift |
               static_cast<std::uint64_t>(thirdState) << kThirdStateShift;
    }
    static std::int32_t pairA(std::uint64_t key) { return static_cast<std::int32_t>(key & kTaxonMask); }
    static std::int32_t pairB(std::uint64_t key) { return static_cast<std::int32_t>(key >> kPairBShift & kTaxonMask); }
    static std::int32_t third(std::uint64_t key) { return static_cast<std::int32_t>(key >> kThirdShift & kTaxonMask); }
    static int pairState(std::uint64_t key) { return static_cast<int>(key >> kPairStateShift & kStateMask); }
    static int thirdState(std::uint64_t key) { return static_cast<int>(key >> kThirdStateShift & kStateMask); }
};

// "-pool": identical statement columns merged across characters. The first
// column of each group keeps its place; its weight is the sum of the group's.
struct PooledColumns {
    ColumnSelection kept;         // over the columns of the full statement matrix
    std::int64_t count = 0;
    std::vector<double> weights;  // per pooled column, in column order
    // Per pooled column, in column order, its statement: enough to write it.
    std::vector<std::uint64_t> statements;
};

// Two columns are identical exactly when they hold the same statement: the
// same pair and third taxon and, unless the output is binary, the same
// states. characterWeights: the weight of each source character's columns,
// or null for a weight of 1 per column. Only the columns reduction keeps
// take part.
//
// Two ways give the same result: pair by pair (all statements of one pair of
// taxa at once, fast while the pairs times the characters stay moderate) and
// column by column (a hash table, for any matrix); Automatic picks.
enum class PoolingMethod { Automatic, PairByPair, ColumnByColumn };
PooledColumns poolStatements(const StatementInput& input, const StatementColumns& columns,
                             const UniqueReduction& reduction, bool binaryOutput,
                             const std::vector<float>* characterWeights,
                             PoolingMethod method = PoolingMethod::Automatic);

}  // namespace kelvoran

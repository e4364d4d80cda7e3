#pragma once

#include <cstdint>
#include <vector>

#include "core/matrix.h"

namespace kelvoran {

struct Matrix;

// One state at one character whose taxa form pairs that have third taxa.
struct PairState {
    std::int8_t state;
    std::int64_t thirdCount;    // taxa that qualify as the third taxon of such a pair
    std::uint64_t firstMember;  // index of its first member in StatementPlan::members
    std::int32_t memberCount;   // taxa in this state
};

// A taxon of a pair state, with the column (relative to its character's first
// column) where the statements of the pairs it opens begin.
struct PairMember {
    std::int32_t taxon;
    std::int64_t start;
};

// A source character that yields at least one statement.
struct CharacterLayout {
    std::int32_t character;
    std::int8_t outgroupState;  // the outgroup's state here; -1 without an outgroup
    std::int64_t firstColumn;
    std::int64_t columnCount;
    std::uint32_t firstPairState;
    std::uint32_t pairStateCount;
};

// Where every statement column lies. The columns of a character are ordered by
// first taxon, second taxon, third taxon; the block of pair (i, j) in state b
// starts at members[i].start + (rank(j) - rank(i) - 1) * thirdCount(b), and
// within it the third taxa follow in row order. That is enough to produce any
// row of the statement matrix without enumerating the statements.
struct StatementPlan {
    std::vector<CharacterLayout> characters;
    std::vector<PairState> pairStates;
    std::vector<PairMember> members;
    std::int64_t columnCount = 0;
    bool hasOutgroup = false;
};

// What the builder reads: the source matrix and how its states are taken.
struct StatementInput {
    const Matrix& matrix;
    // Binary input: only states above 0 open pairs; otherwise every known state.
    bool binaryInput = true;
    // When the columns are not the user's characters one for one (characters
    // left out, ordered characters recoded): the user's character of each
    // column, by which lastStatementColumn is then indexed.
    const std::vector<std::int32_t>* sourceCharacterOfColumn = nullptr;
    // The user's characters, when sourceCharacterOfColumn is given.
    std::size_t ownerCount = 0;
    // Mixed input: per column, whether it takes the binary rule (a column
    // recoded from an ordered character) instead of binaryInput's.
    const std::vector<std::uint8_t>* binaryColumns = nullptr;

    bool binaryRule(std::int32_t column) const {
        return binaryColumns != nullptr ? (*binaryColumns)[static_cast<std::size_t>(column)] != 0 : binaryInput;
    }
};

// Taxa per state and character, counted once and kept from the count to the
// layout.
struct StateHistograms {
    std::vector<std::uint16_t> counts;
};

// The first column of the block of pair (a, b) in pairState, a and b being
// the pair's ranks among the pair state's members (a < b); its third taxa
// follow in row order.
inline std::int64_t pairBlockStart(const StatementPlan& plan, const CharacterLayout& layout, const PairState& pairState,
                                   std::int32_t a, std::int32_t b) {
    return layout.firstColumn + plan.members[pairState.firstMember + static_cast<std::uint64_t>(a)].start +
           static_cast<std::int64_t>(b - a - 1) * pairState.thirdCount;
}

// The statement columns of a conversion: where every column lies, and per
// source character where its columns end.
struct StatementColumns {
    StatementPlan plan;
    // Per source character (ordered input: per ordered character) the last
    // column built from it, -1 when none.
    std::vector<std::int64_t> lastStatementColumn;
    // With an outgroup: the statements built from each character.
    std::vector<std::int64_t> outgroupStatementCount;
};

StateHistograms stateHistogramsOf(const StatementInput& input);

// The number of statement columns the matrix gives.
std::int64_t countStatements(const StatementInput& input, const StateHistograms& histograms);

// Lays the statements out; uses up the histograms.
StatementColumns layOutStatements(const StatementInput& input, StateHistograms histograms);

}  // namespace kelvoran

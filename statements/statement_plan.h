#pragma once

#include <cstdint>
#include <vector>

namespace kelvoran {

class Converter;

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
    // Taxa per state and character, kept from the count pass to the fill pass.
    std::vector<std::uint16_t> stateHistograms;
};

// Counts the statements (fill == false) or lays them out (fill == true):
// filling also sets statementEnd and outgroupStatementCount and stores the
// plan in the converter. Returns the number of statement columns.
std::int64_t buildStatements(Converter& converter, bool fill);

}  // namespace kelvoran

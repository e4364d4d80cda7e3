/*
 * Counts how many taxa hold each state of each character, and from those counts sizes and lays out
 * the statement columns. Each state held by n ≥ 2 taxa that opens pairs and has q third taxa gives
 * C(n,2) × q columns. stateHistogramsOf produces the counts that countStatements and
 * layOutStatements both read. layOutStatements gives each character a run of columns and each pair
 * state a run of members, then assigns each member, taken in row order, the offset where its pairs
 * begin.
 */
#include "statements/statement_plan.h"

#include <algorithm>
#include <memory>


namespace kelvoran {
namespace {

// Slot 0 counts missing entries, slot v + 1 the taxa in state v.
constexpr int kSlots = 42;

// A missing (negative) state goes to slot 0 and state v to v + 1, so states 0 to 40 have a slot.
int slotOf(std::int8_t state) { return state < 0 ? 0 : state + 1; }

// Per character, how many taxa hold each state (at most 5001, so 16 bits
// suffice). Characters are taken in blocks whose counters stay in cache while
// every row passes over the block.
std::vector<std::uint16_t> stateHistograms(const StatementInput& in) {
    const Matrix& c = in.matrix;
    constexpr int kBlock = 4096;
    std::vector<std::uint16_t> histograms(static_cast<std::size_t>(c.characterCount) * kSlots, 0);
    for (int first = 0; first < c.characterCount; first += kBlock) {
        const int last = first + kBlock < c.characterCount ? first + kBlock : c.characterCount;
        for (int r = 0; r < c.taxonCount(); ++r) {
            const std::int8_t* row = c.rows[static_cast<std::size_t>(r)].data();
            std::uint16_t* slot = histograms.data() + static_cast<std::size_t>(first) * kSlots;
            for (int p = first; p < last; ++p, slot += kSlots) ++slot[slotOf(row[p])];
        }
    }
    return histograms;
}

struct CharacterCounts {
    const std::uint16_t* histogram;
    std::int32_t known;
    std::int8_t outgroupState;
};

bool opensPairs(const StatementInput& in, int p, int state) {
    // Under the binary rule state 0 opens no pairs; otherwise any known state does.
    return in.binaryRule(p) ? state > 0 : state >= 0;
}

// Taxa that may be the third taxon of a pair in this state.
std::int64_t thirdCount(const CharacterCounts& counts, bool hasOutgroup, int state) {
    // With an outgroup, only taxa in the outgroup's state can be third, and none can when the
    // outgroup is missing or shares the pair state. Without one, any known taxon outside the state
    // can: 10 known taxa with 4 in state 1 give 6.
    if (hasOutgroup) {
        int g = counts.outgroupState;
        if (g < 0 || g == state) return 0;
        return counts.histogram[g + 1];
    }
    return counts.known - counts.histogram[state + 1];
}

// Unordered pairs among n taxa: n = 4 gives 6.
std::int64_t pairsOf(std::int64_t n) { return n * (n - 1) / 2; }

}  // namespace

StateHistograms stateHistogramsOf(const StatementInput& input) { return {stateHistograms(input)}; }

namespace {

CharacterCounts countsOf(const StatementInput& in, const std::vector<std::uint16_t>& histograms, int p) {
    const Matrix& c = in.matrix;
    CharacterCounts counts{histograms.data() + static_cast<std::size_t>(p) * kSlots, 0, -1};
    counts.known = c.taxonCount() - counts.histogram[0];
    if (c.outgroupIndex != -1) counts.outgroupState = c.rows[static_cast<std::size_t>(c.outgroupIndex)][static_cast<std::size_t>(p)];
    return counts;
}

}  // namespace

std::int64_t countStatements(const StatementInput& in, const StateHistograms& histograms) {
    const Matrix& c = in.matrix;
    const bool hasOutgroup = c.outgroupIndex != -1;
    std::int64_t total = 0;
    for (int p = 0; p < c.characterCount; ++p) {
        CharacterCounts counts = countsOf(in, histograms.counts, p);
        for (int state = 0; state < kSlots - 1; ++state) {
            std::int64_t n = counts.histogram[state + 1];
            if (n < 2 || !opensPairs(in, p, state)) continue;
            // Example: 4 taxa in a state with 6 third taxa give 6 × 6 = 36 statements.
            total += pairsOf(n) * thirdCount(counts, hasOutgroup, state);
        }
    }
    return total;
}

StatementColumns layOutStatements(const StatementInput& in, StateHistograms histogramsIn) {
    const Matrix& c = in.matrix;
    const bool hasOutgroup = c.outgroupIndex != -1;
    const std::vector<std::uint16_t> histograms = std::move(histogramsIn.counts);
    StatementColumns result;
    // Sized to cover every owner and every character; an owner that gets no columns keeps -1.
    result.lastStatementColumn.assign(std::max(in.ownerCount, static_cast<std::size_t>(c.characterCount)), -1);
    if (hasOutgroup) result.outgroupStatementCount.assign(static_cast<std::size_t>(c.characterCount), 0);
    StatementPlan* plan = &result.plan;
    plan->hasOutgroup = hasOutgroup;
    // Lay out each character: its pair states, in state order, and room for
    // their members. pairStateOf maps (character, state) to its pair state.
    std::vector<std::int32_t> pairStateOf(static_cast<std::size_t>(c.characterCount) * kSlots, -1);
    std::int64_t column = 0;
    std::uint64_t memberTotal = 0;
    for (int p = 0; p < c.characterCount; ++p) {
        CharacterCounts counts = countsOf(in, histograms, p);
        CharacterLayout layout{p, counts.outgroupState, column, 0,
                               static_cast<std::uint32_t>(plan->pairStates.size()), 0};
        for (int state = 0; state < kSlots - 1; ++state) {
            std::int64_t n = counts.histogram[state + 1];
            if (n < 2 || !opensPairs(in, p, state)) continue;
            std::int64_t q = thirdCount(counts, hasOutgroup, state);
            // A state with no third taxon gets no pair state and keeps -1 in pairStateOf.
            if (q == 0) continue;
            pairStateOf[static_cast<std::size_t>(p) * kSlots + static_cast<std::size_t>(state)] =
                static_cast<std::int32_t>(plan->pairStates.size());
            plan->pairStates.push_back({static_cast<std::int8_t>(state), q, memberTotal, static_cast<std::int32_t>(n)});
            memberTotal += static_cast<std::uint64_t>(n);
            layout.columnCount += pairsOf(n) * q;
            ++layout.pairStateCount;
        }
        // Characters with no columns are left out of plan->characters, so a layout's index can
        // differ from its character number.
        if (layout.columnCount == 0) continue;
        plan->characters.push_back(layout);
        column += layout.columnCount;

        std::size_t owner = static_cast<std::size_t>(p);
        // With sourceCharacterOfColumn, the character's columns are charged to its source
        // character. Several characters may share one owner, and the later character's last column
        // overwrites the earlier one's.
        if (in.sourceCharacterOfColumn != nullptr && owner < in.sourceCharacterOfColumn->size()) {
            owner = static_cast<std::size_t>((*in.sourceCharacterOfColumn)[owner]);
        }
        if (owner >= result.lastStatementColumn.size()) result.lastStatementColumn.resize(owner + 1, -1);
        result.lastStatementColumn[owner] = column - 1;
        if (hasOutgroup) result.outgroupStatementCount[static_cast<std::size_t>(p)] = layout.columnCount;
    }
    plan->columnCount = column;

    // Place the members in row order; a taxon's pairs begin after those of
    // every earlier taxon of any pair state of the same character.
    plan->members.resize(memberTotal);
    // runningStart is kept per layout and counts from the character's first column; placed holds
    // each pair state's next member rank.
    std::vector<std::int64_t> runningStart(plan->characters.size(), 0);
    std::vector<std::int32_t> placed(plan->pairStates.size(), 0);
    for (int r = 0; r < c.taxonCount(); ++r) {
        const std::int8_t* row = c.rows[static_cast<std::size_t>(r)].data();
        for (std::size_t l = 0; l < plan->characters.size(); ++l) {
            const CharacterLayout& layout = plan->characters[l];
            std::int8_t state = row[layout.character];
            if (state < 0) continue;
            std::int32_t index = pairStateOf[static_cast<std::size_t>(layout.character) * kSlots +
                                             static_cast<std::size_t>(state)];
            if (index < 0) continue;
            const PairState& pairState = plan->pairStates[static_cast<std::size_t>(index)];
            std::int32_t& rank = placed[static_cast<std::size_t>(index)];
            // Rows come in order, so a member's rank is its order among the taxa of that pair
            // state.
            plan->members[pairState.firstMember + static_cast<std::uint64_t>(rank)] = {r, runningStart[l]};
            // The member at rank k of n reserves (n - k - 1) × q columns, one for each later
            // member and third taxon. For n = 3 and q = 2, ranks 0, 1 and 2 take 4, 2 and 0
            // columns, 6 in all. Offsets interleave across the character's pair states in row
            // order.
            runningStart[l] += (pairState.memberCount - rank - 1) * pairState.thirdCount;
            ++rank;
        }
    }
    return result;
}

}  // namespace kelvoran

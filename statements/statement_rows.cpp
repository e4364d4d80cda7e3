/*
 * Builds each row of the statement matrix directly from the plan, without enumerating the
 * statements: it writes '?' everywhere, then the cells that the taxon's state fills. A taxon's
 * place inside a block depends on how many earlier taxa are known, in the outgroup's state or in
 * its own pair state. For that reason, beginPass resets three counters, painting advances them,
 * and the rows of a pass must be produced in increasing order. refillRow reuses a buffer that
 * still holds the previous row, and a row index past the taxa produces the outgroup row.
 */
#include "statements/statement_rows.h"

#include <cstring>

#include "core/kinds.h"
#include "core/matrix.h"

namespace kelvoran {

StatementRows::StatementRows(const Matrix& matrix, const StatementPlan& plan, bool binaryOutput, bool outgroupRow)
    : matrix_(matrix),
      plan_(plan),
      rowCount_(matrix.taxonCount() + (outgroupRow ? 1 : 0)),
      binaryOutput_(binaryOutput) {}

// Each pass starts the rank counters from zero; otherwise a second pass would place every taxon as
// if the first pass's taxa came before it.
void StatementRows::beginPass() {
    knownBefore_.assign(plan_.characters.size(), 0);
    outgroupStateBefore_.assign(plan_.characters.size(), 0);
    pairStateBefore_.assign(plan_.pairStates.size(), 0);
    lastRow_ = -1;
    lastDestination_ = nullptr;
}

void StatementRows::fillRow(int r, char* destination) {
    // Cells that no state reaches stay '?': a taxon of unknown state, or, with an outgroup, a
    // taxon that is neither in the pair state nor in the outgroup's state.
    std::memset(destination, '?', static_cast<std::size_t>(plan_.columnCount));
    if (r < matrix_.taxonCount()) {
        const std::int8_t* row = matrix_.rows[static_cast<std::size_t>(r)].data();
        for (std::size_t l = 0; l < plan_.characters.size(); ++l) {
            const std::int8_t state = row[plan_.characters[l].character];
            if (state >= 0) paintCharacter(l, state, destination, Paint::Symbols);
        }
    } else {
        fillOutgroupRow(destination);
    }
    lastRow_ = r;
    lastDestination_ = destination;
}

void StatementRows::refillRow(int r, char* destination) {
    // The shortcut needs the same buffer, a previous row that was a taxon row, and r directly
    // after it; after the outgroup row or a skipped row, the whole row is rebuilt.
    if (destination != lastDestination_ || lastRow_ < 0 || lastRow_ >= matrix_.taxonCount() || r != lastRow_ + 1) {
        fillRow(r, destination);
        return;
    }
    // Character by character, so that the cells reset and those written next
    // lie in a block that is still in the cache.
    const std::int8_t* last = matrix_.rows[static_cast<std::size_t>(lastRow_)].data();
    const std::int8_t* row =
        r < matrix_.taxonCount() ? matrix_.rows[static_cast<std::size_t>(r)].data() : nullptr;
    for (std::size_t l = 0; l < plan_.characters.size(); ++l) {
        const std::int32_t character = plan_.characters[l].character;
        // The counters have already advanced past lastRow_ when this erase runs, and
        // paintCharacter compensates with self = 1.
        if (last[character] >= 0) paintCharacter(l, last[character], destination, Paint::Erase);
        if (row != nullptr && row[character] >= 0) paintCharacter(l, row[character], destination, Paint::Symbols);
    }
    // For the outgroup row, the previous taxon's cells are erased first and then every pattern is
    // written over them.
    if (row == nullptr) fillOutgroupRow(destination);
    lastRow_ = r;
}

void StatementRows::paintCharacter(std::size_t l, std::int8_t state, char* destination, Paint paint) {
    const bool erase = paint == Paint::Erase;
    const CharacterLayout& layout = plan_.characters[l];
    const PairMember* members = plan_.members.data();
    // While erasing, the counters already include the row being erased.
    const std::int32_t self = erase ? 1 : 0;
    char* base = destination + layout.firstColumn;
    // Without an outgroup, every known taxon outside a pair state is a third of that state; with
    // one, only taxa in the outgroup's state are thirds.
    const bool isThird = !plan_.hasOutgroup || state == layout.outgroupState;
    const char thirdSymbol = erase ? '?' : binaryOutput_ ? '0' : kStateSymbols[static_cast<std::size_t>(state)];
    for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
        const std::size_t index = layout.firstPairState + s;
        const PairState& pairState = plan_.pairStates[index];
        const PairMember* list = members + pairState.firstMember;
        const std::int64_t n = pairState.memberCount;
        const std::int64_t q = pairState.thirdCount;
        if (pairState.state == state) {
            // This taxon is in the pair: as the second taxon of every pair
            // with an earlier member, then as the first of its own pairs.
            const char pairSymbol = erase ? '?' : binaryOutput_ ? '1' : kStateSymbols[static_cast<std::size_t>(state)];
            // rank is this taxon's position among its pair state's members in earlier rows.
            // Example with n = 4, q = 3, rank = 2: it fills 3 cells at list[0].start + 3 and 3
            // cells at list[1].start, then 3 cells from list[2].start for its one pair with the
            // last member.
            const std::int64_t rank = pairStateBefore_[index] - self;
            for (std::int64_t a = 0; a < rank; ++a) {
                std::memset(base + list[a].start + (rank - a - 1) * q, pairSymbol, static_cast<std::size_t>(q));
            }
            std::memset(base + list[rank].start, pairSymbol, static_cast<std::size_t>((n - rank - 1) * q));
        } else if (isThird) {
            // This taxon is the third taxon of every pair in that state:
            // one cell per pair, at its rank among the third taxa.
            const std::int64_t rank = plan_.hasOutgroup ? outgroupStateBefore_[l] - self
                                                        : knownBefore_[l] - self - pairStateBefore_[index];
            for (std::int64_t a = 0; a + 1 < n; ++a) {
                // For consecutive b, the cells of pair (a, b) lie q apart, so cell steps by q from
                // the block of (a, a + 1).
                char* cell = base + list[a].start + rank;
                for (std::int64_t b = a + 1; b < n; ++b, cell += q) *cell = thirdSymbol;
            }
        }
    }
    if (erase) return;
    // The counters advance only after painting, so the painted taxon's own ranks exclude itself;
    // erasing skips this because the row was already counted.
    ++knownBefore_[l];
    if (plan_.hasOutgroup && state == layout.outgroupState) ++outgroupStateBefore_[l];
    for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
        const std::size_t index = layout.firstPairState + s;
        if (plan_.pairStates[index].state == state) ++pairStateBefore_[index];
    }
}

// The outgroup row of "-og" repeats, in every column, the symbol of that
// column's third taxon.
void StatementRows::fillOutgroupRow(char* destination) {
    if (binaryOutput_) {
        std::memset(destination, '0', static_cast<std::size_t>(plan_.columnCount));
        return;
    }
    for (const CharacterLayout& layout : plan_.characters) {
        char* base = destination + layout.firstColumn;
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
            const PairState& pairState = plan_.pairStates[layout.firstPairState + s];
            // pattern_ holds one symbol per third taxon in row order, the order each block uses,
            // so one copy fills a whole block.
            pattern_.clear();
            if (plan_.hasOutgroup) {
                pattern_.assign(static_cast<std::size_t>(pairState.thirdCount),
                                kStateSymbols[static_cast<std::size_t>(layout.outgroupState)]);
            } else {
                for (int t = 0; t < matrix_.taxonCount(); ++t) {
                    std::int8_t third = matrix_.rows[static_cast<std::size_t>(t)][layout.character];
                    if (third >= 0 && third != pairState.state) pattern_.push_back(kStateSymbols[static_cast<std::size_t>(third)]);
                }
            }
            const PairMember* list = plan_.members.data() + pairState.firstMember;
            const std::int64_t n = pairState.memberCount;
            for (std::int64_t a = 0; a + 1 < n; ++a) {
                char* cell = base + list[a].start;
                for (std::int64_t b = a + 1; b < n; ++b, cell += pairState.thirdCount) {
                    std::memcpy(cell, pattern_.data(), pattern_.size());
                }
            }
        }
    }
}

}  // namespace kelvoran

/*
 * Finds the statements of a binary column that the next column of the same owner repeats, and
 * leaves them out of the kept selection. countUniqueStatements works out the kept count
 * arithmetically. reduceUniqueStatements walks each such column's statements and keeps those whose
 * pair is not wholly in the next column's pair state. For every dropped column, it logs a line
 * naming the matching column in the next layout.
 */
#include "statements/unique_reduction.h"

#include <charconv>
#include <string>

#include "statements/statement_walk.h"

namespace kelvoran {
namespace {

// The layout of the binary column after layout l, when it exists and comes
// from the same ordered character.
const CharacterLayout* nextOfSameOwner(const StatementInput& in, const StatementPlan& plan, std::size_t l) {
    if (l + 1 >= plan.characters.size()) return nullptr;
    const CharacterLayout& here = plan.characters[l];
    const CharacterLayout& next = plan.characters[l + 1];
    // Both callers here reach this only when sourceCharacterOfColumn is set, since it is
    // dereferenced without a check.
    const std::vector<std::int32_t>& owner = *in.sourceCharacterOfColumn;
    // The next layout must be the very next converted column, so a column that yields no statement
    // breaks the chain.
    if (next.character != here.character + 1) return nullptr;
    if (owner[static_cast<std::size_t>(next.character)] != owner[static_cast<std::size_t>(here.character)]) {
        return nullptr;
    }
    return &next;
}

// A binary column opens pairs in state 1 only: one pair state per layout.
const PairState& onlyPairState(const StatementPlan& plan, const CharacterLayout& layout) {
    return plan.pairStates[layout.firstPairState];
}

// Pairs among n members: n = 4 gives 6.
std::int64_t pairsOf(std::int64_t n) { return n * (n - 1) / 2; }

// Where the statements of one binary column lie: each taxon's rank among
// the pair members and among the third taxa.
struct ColumnRanks {
    std::vector<std::int32_t> member;
    std::vector<std::int32_t> third;
};

// Ranks follow row order, the order of the next layout's blocks, so they index its columns through
// pairBlockStart; -1 marks a taxon that is not a member, or not a third, there.
void rankTaxa(const Matrix& m, const StatementPlan& plan, const CharacterLayout& layout, ColumnRanks& ranks) {
    const std::size_t p = static_cast<std::size_t>(layout.character);
    const std::int8_t pairState = onlyPairState(plan, layout).state;
    ranks.member.assign(static_cast<std::size_t>(m.taxonCount()), -1);
    ranks.third.assign(static_cast<std::size_t>(m.taxonCount()), -1);
    std::int32_t members = 0;
    std::int32_t thirds = 0;
    for (std::int32_t t = 0; t < m.taxonCount(); ++t) {
        const std::int8_t state = m.rows[static_cast<std::size_t>(t)][p];
        if (state < 0) continue;
        if (state == pairState) {
            ranks.member[static_cast<std::size_t>(t)] = members++;
        } else if (!plan.hasOutgroup || state == layout.outgroupState) {
            ranks.third[static_cast<std::size_t>(t)] = thirds++;
        }
    }
}

}  // namespace

std::int64_t countUniqueStatements(const StatementInput& in, const StatementColumns& columns) {
    const StatementPlan& plan = columns.plan;
    std::int64_t kept = plan.columnCount;
    if (in.sourceCharacterOfColumn == nullptr) return kept;
    for (std::size_t l = 0; l < plan.characters.size(); ++l) {
        const CharacterLayout* next = nextOfSameOwner(in, plan, l);
        if (next == nullptr) continue;
        // Every pair still "1" in the next column repeats against each third taxon.
        kept -= pairsOf(onlyPairState(plan, *next).memberCount) * onlyPairState(plan, plan.characters[l]).thirdCount;
    }
    return kept;
}

UniqueReduction reduceUniqueStatements(const StatementInput& in, const StatementColumns& columns, std::ostream& out) {
    const StatementPlan& plan = columns.plan;
    UniqueReduction reduction;
    reduction.keptCount = countUniqueStatements(in, columns);
    // When nothing is removed, kept stays default and no log is written.
    if (reduction.keptCount == plan.columnCount) return reduction;
    reduction.kept = ColumnSelection(plan.columnCount);

    const Matrix& m = in.matrix;
    StatementWalk walk(m, plan);
    ColumnRanks nextRanks;
    std::string lines;
    // 24 bytes hold any int64 in decimal, including its sign.
    char number[24];
    auto append = [&](std::int64_t value) { lines.append(number, std::to_chars(number, number + sizeof number, value).ptr); };
    for (std::size_t l = 0; l < plan.characters.size(); ++l) {
        const CharacterLayout& layout = plan.characters[l];
        const CharacterLayout* next = nextOfSameOwner(in, plan, l);
        if (next == nullptr) {
            // Columns with no following column of the same owner are all kept.
            reduction.kept.selectRange(layout.firstColumn, layout.firstColumn + layout.columnCount);
            continue;
        }
        rankTaxa(m, plan, *next, nextRanks);
        const PairState& nextPairs = onlyPairState(plan, *next);
        const std::int64_t owner = (*in.sourceCharacterOfColumn)[static_cast<std::size_t>(layout.character)];
        walk.forEachColumn(layout, [&](const Statement& s, std::int64_t column) {
            const std::int32_t a = nextRanks.member[static_cast<std::size_t>(s.pairA)];
            const std::int32_t b = nextRanks.member[static_cast<std::size_t>(s.pairB)];
            // A pair that is not wholly in the next column's pair state has no repeat there, so
            // its column is kept.
            if (a < 0 || b < 0) {
                reduction.kept.select(column);
                return;
            }
            // a < b holds because pairA precedes pairB in row order, and the ranks follow row
            // order.
            const std::int64_t matching =
                pairBlockStart(plan, *next, nextPairs, a, b) + nextRanks.third[static_cast<std::size_t>(s.third)];
            lines += "-mus: Removing column: ";
            append(column);
            lines += " source statement: ";
            append(owner);
            lines += " matching column: ";
            append(matching);
            lines += '\n';
            // The log builds up in one buffer, which is written out whenever it reaches 64 KiB
            // rather than line by line.
            if (lines.size() >= (1u << 16)) {
                out << lines;
                lines.clear();
            }
        });
    }
    out << lines << std::flush;
    return reduction;
}

}  // namespace kelvoran

#include "statements/unique_reduction.h"

#include <cstring>

#include "converter/converter.h"
#include "statements/statement_plan.h"

namespace kelvoran {
namespace {

// A statement column is fully defined by its pair, its third taxon and their
// states (the "-og" row repeats the third taxon's symbol), so identical
// columns have identical keys and different columns different keys.
std::uint64_t statementKey(std::int32_t first, std::int32_t second, std::int32_t third, int pairState,
                           int thirdState) {
    return static_cast<std::uint64_t>(first) | static_cast<std::uint64_t>(second) << 13 |
           static_cast<std::uint64_t>(third) << 26 | static_cast<std::uint64_t>(pairState) << 39 |
           static_cast<std::uint64_t>(thirdState) << 45;
}

// Appends the keys of one character's statements in column order.
void appendKeys(const Converter& c, const StatementPlan& plan, const CharacterLayout& layout,
                std::vector<std::uint64_t>& keys) {
    const int p = layout.character;
    const bool binaryOutput = c.outputType == OutputType::Binary;
    auto stateAt = [&](int taxon) { return c.sourceRows[static_cast<std::size_t>(taxon)][p]; };
    std::vector<std::vector<std::int32_t>> thirds(layout.pairStateCount);
    for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
        const int b = plan.pairStates[layout.firstPairState + s].state;
        for (int t = 0; t < c.taxonCount; ++t) {
            const int state = stateAt(t);
            if (state < 0 || state == b) continue;
            if (plan.hasOutgroup && state != layout.outgroupState) continue;
            thirds[s].push_back(t);
        }
    }
    for (int i = 0; i < c.taxonCount; ++i) {
        const int b = stateAt(i);
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
            const PairState& pairState = plan.pairStates[layout.firstPairState + s];
            if (pairState.state != b) continue;
            const PairMember* members = plan.members.data() + pairState.firstMember;
            std::int32_t rank = 0;
            while (members[rank].taxon != i) ++rank;
            for (std::int32_t m = rank + 1; m < pairState.memberCount; ++m) {
                for (std::int32_t t : thirds[s]) {
                    // With binary output the states do not show in the column.
                    keys.push_back(binaryOutput ? statementKey(i, members[m].taxon, t, 0, 0)
                                                : statementKey(i, members[m].taxon, t, b, stateAt(t)));
                }
            }
        }
    }
}

// Open addressing map from key to the nearest later column with that key.
class LaterColumnMap {
public:
    explicit LaterColumnMap(std::size_t entries) {
        std::size_t size = 16;
        while (size < entries * 2) size <<= 1;
        keys_.assign(size, kEmpty);
        columns_.resize(size);
        mask_ = size - 1;
    }
    // Returns the column stored for key (or -1) and stores column in its place.
    std::int64_t exchange(std::uint64_t key, std::int64_t column) {
        std::size_t slot = (key * 0x9E3779B97F4A7C15ull >> 17) & mask_;
        while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & mask_;
        std::int64_t previous = keys_[slot] == key ? columns_[slot] : -1;
        keys_[slot] = key;
        columns_[slot] = column;
        return previous;
    }

private:
    static constexpr std::uint64_t kEmpty = ~0ull;
    std::vector<std::uint64_t> keys_;
    std::vector<std::int64_t> columns_;
    std::size_t mask_;
};

UniqueReduction findRemovals(const Converter& c) {
    const StatementPlan& plan = *c.plan;
    UniqueReduction reduction;
    reduction.keptCount = plan.columnCount;
    // Different statements of one character always differ; only the binary
    // columns recoded from one ordered character can repeat a statement.
    if (c.sourceColumn == nullptr) return reduction;
    auto ownerOf = [&](int p) -> std::int64_t {
        std::size_t index = static_cast<std::size_t>(p);
        return index < c.sourceColumn->size() ? (*c.sourceColumn)[index] : p;
    };
    std::vector<std::uint64_t> keys;
    std::size_t l = 0;
    while (l < plan.characters.size()) {
        const std::int64_t owner = ownerOf(plan.characters[l].character);
        const std::int64_t blockStart = plan.characters[l].firstColumn;
        keys.clear();
        for (; l < plan.characters.size() && ownerOf(plan.characters[l].character) == owner; ++l) {
            appendKeys(c, plan, plan.characters[l], keys);
        }
        LaterColumnMap later(keys.size());
        std::vector<UniqueReduction::Removal> block;
        for (std::size_t k = keys.size(); k-- > 0;) {
            const std::int64_t column = blockStart + static_cast<std::int64_t>(k);
            const std::int64_t match = later.exchange(keys[k], column);
            if (match >= 0) block.push_back({column, match, owner});
        }
        reduction.removals.insert(reduction.removals.end(), block.rbegin(), block.rend());
    }
    reduction.keptCount -= static_cast<std::int64_t>(reduction.removals.size());
    return reduction;
}

}  // namespace

std::int64_t reduceUniqueStatements(Converter& c, bool fill) {
    if (!fill) {
        c.reduction = std::make_unique<UniqueReduction>(findRemovals(c));
        return c.reduction->keptCount;
    }
    for (const UniqueReduction::Removal& removal : c.reduction->removals) {
        c.out() << "-mus: Removing column: " << removal.column << " source statement: " << removal.sourceCharacter
                << " matching column: " << removal.matchingColumn << std::endl;
    }
    return c.reduction->keptCount;
}

ReducedRows::ReducedRows(RowSource& full, const UniqueReduction& reduction, std::vector<char>& scratch)
    : full_(full), reduction_(reduction), fullRow_(scratch) {}

// Without removals a row is the full row, written in place.
void ReducedRows::refillRow(int r, char* destination) {
    if (reduction_.removals.empty()) {
        full_.refillRow(r, destination);
    } else {
        fillRow(r, destination);
    }
}

void ReducedRows::fillRow(int r, char* destination) {
    if (reduction_.removals.empty()) {
        full_.fillRow(r, destination);
        return;
    }
    fullRow_.resize(static_cast<std::size_t>(full_.columnCount()));
    full_.fillRow(r, fullRow_.data());
    std::int64_t from = 0;
    char* to = destination;
    for (const UniqueReduction::Removal& removal : reduction_.removals) {
        std::size_t length = static_cast<std::size_t>(removal.column - from);
        std::memcpy(to, fullRow_.data() + from, length);
        to += length;
        from = removal.column + 1;
    }
    std::memcpy(to, fullRow_.data() + from, static_cast<std::size_t>(full_.columnCount() - from));
}

}  // namespace kelvoran

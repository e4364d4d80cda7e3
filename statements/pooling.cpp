#include "statements/pooling.h"

#include "statements/statement_walk.h"

namespace kelvoran {
namespace {

std::uint64_t statementKey(const Statement& s, bool binaryOutput) {
    std::uint64_t key = static_cast<std::uint64_t>(s.first) | static_cast<std::uint64_t>(s.second) << 13 |
                        static_cast<std::uint64_t>(s.third) << 26;
    // With binary output the states do not show in the column.
    if (!binaryOutput) {
        key |= static_cast<std::uint64_t>(s.pairState) << 39 | static_cast<std::uint64_t>(s.thirdState) << 46;
    }
    return key;
}

// Open addressing from a statement's key to its pooled column: 12 bytes a
// slot, at most three quarters full.
class PooledIndex {
public:
    PooledIndex() { resize(1024); }

    // The pooled column of key, or -1 after storing next for it.
    std::int64_t findOrAdd(std::uint64_t key, std::uint32_t next) {
        if ((used_ + 1) * 4 > keys_.size() * 3) resize(keys_.size() * 2);
        std::size_t slot = slotOf(key);
        while (keys_[slot] != kEmpty) {
            if (keys_[slot] == key) return columns_[slot];
            slot = (slot + 1) & mask_;
        }
        keys_[slot] = key;
        columns_[slot] = next;
        ++used_;
        return -1;
    }

private:
    static constexpr std::uint64_t kEmpty = ~0ull;

    std::size_t slotOf(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull >> 20) & mask_; }

    void resize(std::size_t size) {
        std::vector<std::uint64_t> oldKeys = std::move(keys_);
        std::vector<std::uint32_t> oldColumns = std::move(columns_);
        keys_.assign(size, kEmpty);
        columns_.assign(size, 0);
        mask_ = size - 1;
        for (std::size_t i = 0; i < oldKeys.size(); ++i) {
            if (oldKeys[i] == kEmpty) continue;
            std::size_t slot = slotOf(oldKeys[i]);
            while (keys_[slot] != kEmpty) slot = (slot + 1) & mask_;
            keys_[slot] = oldKeys[i];
            columns_[slot] = oldColumns[i];
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> columns_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

}  // namespace

PooledColumns poolStatements(const StatementInput& in, const StatementColumns& columns,
                             const UniqueReduction& reduction, bool binaryOutput,
                             const std::vector<float>* characterWeights) {
    const StatementPlan& plan = columns.plan;
    PooledColumns pooled;
    pooled.kept = ColumnSelection(plan.columnCount);
    PooledIndex index;
    StatementWalk walk(in.matrix, plan);
    for (const CharacterLayout& layout : plan.characters) {
        const double weight =
            characterWeights != nullptr ? static_cast<double>((*characterWeights)[static_cast<std::size_t>(layout.character)])
                                        : 1.0;
        std::int64_t column = layout.firstColumn;
        walk.forEach(layout, [&](const Statement& s) {
            const std::int64_t here = column++;
            if (!reduction.keepsAll() && !reduction.kept.selected(here)) return;
            const std::int64_t group = index.findOrAdd(statementKey(s, binaryOutput),
                                                       static_cast<std::uint32_t>(pooled.weights.size()));
            if (group >= 0) {
                pooled.weights[static_cast<std::size_t>(group)] += weight;
                return;
            }
            pooled.kept.select(here);
            if (pooled.weights.size() == pooled.weights.capacity()) {
                pooled.weights.reserve(pooled.weights.size() + pooled.weights.size() / 2 + 1024);
            }
            pooled.weights.push_back(weight);
        });
    }
    pooled.count = static_cast<std::int64_t>(pooled.weights.size());
    return pooled;
}

}  // namespace kelvoran

#include "statements/pooling.h"

#include <optional>
#include <stdexcept>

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

// Open addressing from a statement's key to its pooled column, at most three
// quarters full. Key and column share a slot, so a lookup touches one cache
// line; lookups come in batches whose slots are fetched ahead.
class PooledIndex {
public:
    PooledIndex() { resize(1024); }

    std::size_t slotOf(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull >> 20) & mask_; }
    void prefetch(std::uint64_t key) const { __builtin_prefetch(&slots_[slotOf(key)]); }

    // The pooled column of key, or -1 after storing next for it.
    std::int64_t findOrAdd(std::uint64_t key, std::uint32_t next) {
        if ((used_ + 1) * 4 > slots_.size() * 3) resize(slots_.size() * 2);
        std::size_t slot = slotOf(key);
        while (slots_[slot].key != kEmpty) {
            if (slots_[slot].key == key) return slots_[slot].column;
            slot = (slot + 1) & mask_;
        }
        slots_[slot] = {key, next};
        ++used_;
        return -1;
    }

private:
    static constexpr std::uint64_t kEmpty = ~0ull;
    struct Slot {
        std::uint64_t key;
        std::uint32_t column;
    };

    void resize(std::size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{kEmpty, 0});
        mask_ = size - 1;
        for (const Slot& entry : old) {
            if (entry.key == kEmpty) continue;
            std::size_t slot = slotOf(entry.key);
            while (slots_[slot].key != kEmpty) slot = (slot + 1) & mask_;
            slots_[slot] = entry;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

// For matrices of up to a few hundred taxa, a direct table from the triple
// (pair, third taxon) to the first pooled column of that triple is small
// enough to stay in the cache, and needs no hashing. The columns of one
// triple that differ in their states (output other than binary) are chained
// through the pooled columns, each of which keeps its states, its link and
// its running weight side by side, so one step of a chain is one cache line.
class DenseIndex {
public:
    static constexpr std::uint64_t kMaxBytes = 16u << 20;

    static bool fits(std::int64_t taxa) {
        const std::uint64_t n = static_cast<std::uint64_t>(taxa);
        return n < 2 || n * (n - 1) / 2 * n * sizeof(std::uint32_t) <= kMaxBytes;
    }

    explicit DenseIndex(std::int64_t taxa)
        : taxa_(static_cast<std::uint64_t>(taxa)),
          first_(static_cast<std::size_t>(taxa_ * (taxa_ > 0 ? taxa_ - 1 : 0) / 2 * taxa_), kNone) {}

    // Adds weight to the statement's pooled column; true when the statement
    // opens a new one.
    bool add(const Statement& s, std::uint16_t states, double weight) {
        const std::uint64_t i = static_cast<std::uint64_t>(s.first);
        const std::uint64_t j = static_cast<std::uint64_t>(s.second);
        // Pairs (i, j), i < j, numbered row by row.
        const std::uint64_t pair = i * (2 * taxa_ - i - 1) / 2 + (j - i - 1);
        std::uint32_t* link = &first_[static_cast<std::size_t>(pair * taxa_ + static_cast<std::uint64_t>(s.third))];
        while (*link != kNone) {
            Pooled& pooled = pooled_[*link];
            if (pooled.states == states) {
                pooled.weight += weight;
                return false;
            }
            link = &pooled.next;
        }
        if (pooled_.size() >= kNone) throw std::length_error("too many distinct statements to pool");
        *link = static_cast<std::uint32_t>(pooled_.size());
        if (pooled_.size() == pooled_.capacity()) pooled_.reserve(pooled_.size() + pooled_.size() / 2 + 1024);
        pooled_.push_back({weight, kNone, states});
        return true;
    }

    std::vector<double> weights() const {
        std::vector<double> list;
        list.reserve(pooled_.size());
        for (const Pooled& pooled : pooled_) list.push_back(pooled.weight);
        return list;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Pooled {
        double weight;
        std::uint32_t next;  // the next pooled column of the same triple
        std::uint16_t states;
    };
    std::uint64_t taxa_;
    std::vector<std::uint32_t> first_;
    std::vector<Pooled> pooled_;
};

// Statements waiting for their lookup, in column order.
struct PendingStatement {
    std::uint64_t key;
    std::int64_t column;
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
    std::vector<PendingStatement> pending;
    constexpr std::size_t kBatch = 32;
    pending.reserve(kBatch);
    double weight = 1.0;
    // A column joins the group it was found in, or opens a new one.
    auto addToGroup = [&](std::int64_t group, std::int64_t column) {
        if (group >= 0) {
            pooled.weights[static_cast<std::size_t>(group)] += weight;
            return;
        }
        if (pooled.weights.size() >= 0xFFFFFFFFu) throw std::length_error("too many distinct statements to pool");
        pooled.kept.select(column);
        if (pooled.weights.size() == pooled.weights.capacity()) {
            pooled.weights.reserve(pooled.weights.size() + pooled.weights.size() / 2 + 1024);
        }
        pooled.weights.push_back(weight);
    };
    auto resolve = [&] {
        for (const PendingStatement& p : pending) index.prefetch(p.key);
        for (const PendingStatement& p : pending) {
            addToGroup(index.findOrAdd(p.key, static_cast<std::uint32_t>(pooled.weights.size())), p.column);
        }
        pending.clear();
    };
    const bool dense = DenseIndex::fits(in.matrix.taxonCount());
    std::optional<DenseIndex> denseIndex;
    if (dense) denseIndex.emplace(in.matrix.taxonCount());
    for (const CharacterLayout& layout : plan.characters) {
        // Every column of a character has the character's weight.
        weight = characterWeights != nullptr
                     ? static_cast<double>((*characterWeights)[static_cast<std::size_t>(layout.character)])
                     : 1.0;
        std::int64_t column = layout.firstColumn;
        walk.forEach(layout, [&](const Statement& s) {
            const std::int64_t here = column++;
            if (!reduction.keepsAll() && !reduction.kept.selected(here)) return;
            if (dense) {
                const std::uint16_t states = binaryOutput ? 0
                                                          : static_cast<std::uint16_t>(
                                                                static_cast<std::uint8_t>(s.pairState) << 8 |
                                                                static_cast<std::uint8_t>(s.thirdState));
                if (denseIndex->add(s, states, weight)) pooled.kept.select(here);
                return;
            }
            pending.push_back({statementKey(s, binaryOutput), here});
            if (pending.size() == kBatch) resolve();
        });
        resolve();
    }
    if (dense) pooled.weights = denseIndex->weights();
    pooled.count = static_cast<std::int64_t>(pooled.weights.size());
    return pooled;
}

}  // namespace kelvoran

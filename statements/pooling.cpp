#include "statements/pooling.h"

#include <bit>
#include <stdexcept>

#include "statements/statement_walk.h"

namespace kelvoran {
namespace {

std::uint64_t keyOf(const Statement& s, bool binaryOutput) {
    // With binary output the states do not show in the column.
    return binaryOutput ? StatementKey::of(s.pairA, s.pairB, s.third, 0, 0)
                        : StatementKey::of(s.pairA, s.pairB, s.third, s.pairState, s.thirdState);
}

constexpr std::uint64_t kMaxPooledColumns = 0xFFFFFFFFu;

double weightOfLayout(const CharacterLayout& layout, const std::vector<float>* characterWeights) {
    return characterWeights != nullptr
               ? static_cast<double>((*characterWeights)[static_cast<std::size_t>(layout.character)])
               : 1.0;
}

// ---- Column by column, for any matrix ----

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

// Statements waiting for their lookup, in column order.
struct PendingStatement {
    std::uint64_t key;
    std::int64_t column;
};

void poolColumnByColumn(const StatementInput& in, const StatementPlan& plan, const UniqueReduction& reduction,
                        bool binaryOutput, const std::vector<float>* characterWeights, PooledColumns& pooled) {
    PooledIndex index;
    StatementWalk walk(in.matrix, plan);
    std::vector<PendingStatement> pending;
    constexpr std::size_t kBatch = 32;
    pending.reserve(kBatch);
    double weight = 1.0;
    auto resolve = [&] {
        for (const PendingStatement& p : pending) index.prefetch(p.key);
        for (const PendingStatement& p : pending) {
            const std::int64_t group = index.findOrAdd(p.key, static_cast<std::uint32_t>(pooled.weights.size()));
            if (group >= 0) {
                pooled.weights[static_cast<std::size_t>(group)] += weight;
                continue;
            }
            if (pooled.weights.size() >= kMaxPooledColumns) {
                throw std::length_error("too many distinct statements to pool");
            }
            pooled.kept.select(p.column);
            if (pooled.weights.size() == pooled.weights.capacity()) {
                const std::size_t more = pooled.weights.size() / 2 + 1024;
                pooled.weights.reserve(pooled.weights.size() + more);
                pooled.statements.reserve(pooled.statements.size() + more);
            }
            pooled.weights.push_back(weight);
            pooled.statements.push_back(p.key);
        }
        pending.clear();
    };
    for (const CharacterLayout& layout : plan.characters) {
        // Every column of a character has the character's weight.
        weight = weightOfLayout(layout, characterWeights);
        std::int64_t column = layout.firstColumn;
        walk.forEach(layout, [&](const Statement& s) {
            const std::int64_t here = column++;
            if (!reduction.keepsAll() && !reduction.kept.selected(here)) return;
            pending.push_back({keyOf(s, binaryOutput), here});
            if (pending.size() == kBatch) resolve();
        });
        resolve();
    }
}

// ---- Pair by pair, for matrices of up to a few hundred taxa ----
//
// All statements of one pair of taxa, over every character, are taken
// together: each third taxon collects its statements' groups in a few
// entries that stay in the cache, in character order (so in column order),
// and every group is finished when the pair is. The groups then go to their
// places, the order of their first columns, in one pass.

// A group of one pair and one third taxon: its states, first column and sum.
struct OpenGroup {
    std::int64_t firstColumn;
    double weight;
    std::uint32_t third;
    std::uint16_t states;
};

struct FinishedGroup {
    std::int64_t firstColumn;
    double weight;
    std::uint64_t key;
};
constexpr std::size_t kFinishedPiece = 1 << 16;

// States a code of a (pair state, third state) combination tells apart: one
// with binary output, where states do not show, else every state that occurs.
std::size_t codedStates(const Matrix& m, bool binaryOutput) {
    if (binaryOutput) return 1;
    int highest = 0;
    for (const auto& row : m.rows) {
        for (std::int8_t state : row) highest = state > highest ? state : highest;
    }
    return static_cast<std::size_t>(highest + 1);
}

bool fitsPairByPair(const StatementInput& in, const StatementPlan& plan, std::size_t stateCount) {
    const std::uint64_t taxa = static_cast<std::uint64_t>(in.matrix.taxonCount());
    const std::uint64_t layouts = plan.characters.size();
    // A pass over every character per pair, the characters' states and ranks
    // held by character, and a slot per third taxon and state combination.
    return taxa <= 8191 && taxa * (taxa - 1) / 2 * layouts <= (64u << 20) && taxa * layouts * 4 <= (64u << 20) &&
           taxa * stateCount * stateCount * 4 <= (8u << 20);
}

void poolPairByPair(const StatementInput& in, const StatementPlan& plan, const UniqueReduction& reduction,
                    bool binaryOutput, std::size_t stateCount, const std::vector<float>* characterWeights,
                    PooledColumns& pooled) {
    const Matrix& m = in.matrix;
    const std::size_t taxa = static_cast<std::size_t>(m.taxonCount());
    const std::size_t layouts = plan.characters.size();
    // Character by character: each taxon's state, its rank among the members
    // of its pair state, and the taxa that may be third taxa, in row order.
    std::vector<std::int8_t> states(layouts * taxa);
    std::vector<std::uint16_t> memberRank(layouts * taxa, 0xFFFF);
    std::vector<std::int8_t> pairStateSlot(layouts * 64, -1);  // state -> index among the layout's pair states
    std::vector<std::uint64_t> thirdsStart(layouts + 1, 0);
    std::vector<std::uint16_t> thirdTaxon;
    std::vector<std::int8_t> thirdState;
    for (std::size_t l = 0; l < layouts; ++l) {
        const CharacterLayout& layout = plan.characters[l];
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
            const PairState& pairState = plan.pairStates[layout.firstPairState + s];
            pairStateSlot[l * 64 + static_cast<std::size_t>(pairState.state)] = static_cast<std::int8_t>(s);
            const PairMember* members = plan.members.data() + pairState.firstMember;
            for (std::int32_t r = 0; r < pairState.memberCount; ++r) {
                memberRank[l * taxa + static_cast<std::size_t>(members[r].taxon)] = static_cast<std::uint16_t>(r);
            }
        }
        for (std::size_t t = 0; t < taxa; ++t) {
            const std::int8_t state = m.rows[t][static_cast<std::size_t>(layout.character)];
            states[l * taxa + t] = state;
            if (state < 0 || (plan.hasOutgroup && state != layout.outgroupState)) continue;
            thirdTaxon.push_back(static_cast<std::uint16_t>(t));
            thirdState.push_back(state);
        }
        thirdsStart[l + 1] = thirdTaxon.size();
    }
    std::vector<double> layoutWeight(layouts);
    for (std::size_t l = 0; l < layouts; ++l) layoutWeight[l] = weightOfLayout(plan.characters[l], characterWeights);

    const std::size_t codes = stateCount * stateCount;
    // The group of each third taxon and state combination, for the pair at hand.
    std::vector<std::int32_t> groupAt(taxa * codes, -1);
    std::vector<OpenGroup> groups;
    // In pieces, so that holding millions of groups never copies them.
    std::vector<std::vector<FinishedGroup>> finished(1);
    finished.back().reserve(kFinishedPiece);
    std::uint64_t finishedCount = 0;
    std::vector<std::uint32_t> shared;  // characters at which the pair is a pair
    for (std::size_t i = 0; i < taxa; ++i) {
        for (std::size_t j = i + 1; j < taxa; ++j) {
            shared.clear();
            for (std::size_t l = 0; l < layouts; ++l) {
                const std::int8_t b = states[l * taxa + i];
                if (b >= 0 && b == states[l * taxa + j] && pairStateSlot[l * 64 + static_cast<std::size_t>(b)] >= 0) {
                    shared.push_back(static_cast<std::uint32_t>(l));
                }
            }
            if (shared.empty()) continue;
            for (std::uint32_t l : shared) {
                const CharacterLayout& layout = plan.characters[l];
                const std::int8_t b = states[static_cast<std::size_t>(l) * taxa + i];
                const PairState& pairState =
                    plan.pairStates[layout.firstPairState +
                                    static_cast<std::uint32_t>(pairStateSlot[static_cast<std::size_t>(l) * 64 +
                                                                             static_cast<std::size_t>(b)])];
                const std::uint16_t ri = memberRank[static_cast<std::size_t>(l) * taxa + i];
                const std::uint16_t rj = memberRank[static_cast<std::size_t>(l) * taxa + j];
                std::int64_t column = layout.firstColumn + plan.members[pairState.firstMember + ri].start +
                                      static_cast<std::int64_t>(rj - ri - 1) * pairState.thirdCount;
                const double weight = layoutWeight[l];
                const std::size_t pairCode = binaryOutput ? 0 : static_cast<std::size_t>(b) * stateCount;
                for (std::uint64_t e = thirdsStart[l]; e < thirdsStart[l + 1]; ++e) {
                    const std::int8_t s = thirdState[e];
                    if (s == b) continue;
                    const std::int64_t at = column++;
                    if (!reduction.keepsAll() && !reduction.kept.selected(at)) continue;
                    const std::size_t t = thirdTaxon[e];
                    const std::size_t code = binaryOutput ? 0 : pairCode + static_cast<std::size_t>(s);
                    std::int32_t& group = groupAt[t * codes + code];
                    if (group >= 0) {
                        groups[static_cast<std::size_t>(group)].weight += weight;
                        continue;
                    }
                    group = static_cast<std::int32_t>(groups.size());
                    const std::uint16_t groupStates =
                        binaryOutput ? 0 : static_cast<std::uint16_t>(static_cast<std::uint8_t>(b) << 8 |
                                                                      static_cast<std::uint8_t>(s));
                    groups.push_back({at, weight, static_cast<std::uint32_t>(t), groupStates});
                }
            }
            for (const OpenGroup& group : groups) {
                const std::size_t code =
                    binaryOutput ? 0 : static_cast<std::size_t>(group.states >> 8) * stateCount + (group.states & 0xFF);
                groupAt[static_cast<std::size_t>(group.third) * codes + code] = -1;
                const std::uint64_t key = StatementKey::of(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j),
                                                           static_cast<std::int32_t>(group.third), group.states >> 8,
                                                           group.states & 0xFF);
                if (finished.back().size() == kFinishedPiece) {
                    finished.emplace_back();
                    finished.back().reserve(kFinishedPiece);
                }
                finished.back().push_back({group.firstColumn, group.weight, key});
                ++finishedCount;
            }
            groups.clear();
        }
    }
    if (finishedCount > kMaxPooledColumns) throw std::length_error("too many distinct statements to pool");

    // Each group's place is the rank of its first column among all first columns.
    for (const std::vector<FinishedGroup>& piece : finished) {
        for (const FinishedGroup& group : piece) pooled.kept.select(group.firstColumn);
    }
    const std::vector<std::uint64_t>& words = pooled.kept.words();
    std::vector<std::uint32_t> before(words.size());
    std::uint32_t running = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
        before[w] = running;
        running += static_cast<std::uint32_t>(std::popcount(words[w]));
    }
    pooled.weights.assign(finishedCount, 0.0);
    pooled.statements.assign(finishedCount, 0);
    for (std::vector<FinishedGroup>& piece : finished) {
        for (const FinishedGroup& group : piece) {
            const std::size_t w = static_cast<std::size_t>(group.firstColumn >> 6);
            const std::uint64_t below = words[w] & ((1ull << (group.firstColumn & 63)) - 1);
            const std::size_t place = before[w] + static_cast<std::size_t>(std::popcount(below));
            pooled.weights[place] = group.weight;
            pooled.statements[place] = group.key;
        }
        piece = {};
    }
}

}  // namespace

PooledColumns poolStatements(const StatementInput& in, const StatementColumns& columns,
                             const UniqueReduction& reduction, bool binaryOutput,
                             const std::vector<float>* characterWeights, PoolingMethod method) {
    const StatementPlan& plan = columns.plan;
    PooledColumns pooled;
    pooled.kept = ColumnSelection(plan.columnCount);
    const std::size_t stateCount = codedStates(in.matrix, binaryOutput);
    if (method == PoolingMethod::Automatic) {
        method = fitsPairByPair(in, plan, stateCount) ? PoolingMethod::PairByPair : PoolingMethod::ColumnByColumn;
    }
    if (method == PoolingMethod::PairByPair) {
        poolPairByPair(in, plan, reduction, binaryOutput, stateCount, characterWeights, pooled);
    } else {
        poolColumnByColumn(in, plan, reduction, binaryOutput, characterWeights, pooled);
    }
    pooled.count = static_cast<std::int64_t>(pooled.weights.size());
    return pooled;
}

}  // namespace kelvoran

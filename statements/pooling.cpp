#include "statements/pooling.h"

#include <bit>

#include "core/failure.h"
#include "statements/statement_walk.h"

namespace kelvoran {
namespace {

std::uint64_t keyOf(const Statement& s, bool binaryOutput) {
    // With binary output the states do not show in the column.
    return binaryOutput ? StatementKey::of(s.pairA, s.pairB, s.third, 0, 0)
                        : StatementKey::of(s.pairA, s.pairB, s.third, s.pairState, s.thirdState);
}

constexpr std::uint64_t kMaxPooledColumns = 0xFFFFFFFFu;

// A pooled column is numbered in 32 bits.
[[noreturn]] void tooManyToPool() { fail(exit_code::kRunError, "Error: too many distinct statements to pool"); }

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
                tooManyToPool();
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
        walk.forEachColumn(layout, [&](const Statement& s, std::int64_t here) {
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

// Character by character: each taxon's state, its rank among the members of
// its pair state, and the taxa that may be third taxa, in row order.
struct CharacterIndex {
    std::size_t taxa = 0;
    std::vector<std::int8_t> states;           // [layout * taxa + taxon]
    std::vector<std::uint16_t> memberRank;     // [layout * taxa + taxon]
    std::vector<std::int8_t> pairStateSlot;    // [layout * 64 + state]: index among the layout's pair states
    std::vector<std::uint64_t> thirdsStart;    // per layout, into thirdTaxon; one more at the end
    std::vector<std::uint16_t> thirdTaxon;
    std::vector<std::int8_t> thirdState;
    std::vector<double> weight;                // per layout
};

CharacterIndex indexCharacters(const Matrix& m, const StatementPlan& plan, const std::vector<float>* characterWeights) {
    CharacterIndex x;
    x.taxa = static_cast<std::size_t>(m.taxonCount());
    const std::size_t taxa = x.taxa;
    const std::size_t layouts = plan.characters.size();
    x.states.resize(layouts * taxa);
    x.memberRank.assign(layouts * taxa, 0xFFFF);
    x.pairStateSlot.assign(layouts * 64, -1);
    x.thirdsStart.assign(layouts + 1, 0);
    x.weight.resize(layouts);
    for (std::size_t l = 0; l < layouts; ++l) {
        const CharacterLayout& layout = plan.characters[l];
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
            const PairState& pairState = plan.pairStates[layout.firstPairState + s];
            x.pairStateSlot[l * 64 + static_cast<std::size_t>(pairState.state)] = static_cast<std::int8_t>(s);
            const PairMember* members = plan.members.data() + pairState.firstMember;
            for (std::int32_t r = 0; r < pairState.memberCount; ++r) {
                x.memberRank[l * taxa + static_cast<std::size_t>(members[r].taxon)] = static_cast<std::uint16_t>(r);
            }
        }
        for (std::size_t t = 0; t < taxa; ++t) {
            const std::int8_t state = m.rows[t][static_cast<std::size_t>(layout.character)];
            x.states[l * taxa + t] = state;
            if (state < 0 || (plan.hasOutgroup && state != layout.outgroupState)) continue;
            x.thirdTaxon.push_back(static_cast<std::uint16_t>(t));
            x.thirdState.push_back(state);
        }
        x.thirdsStart[l + 1] = x.thirdTaxon.size();
        x.weight[l] = weightOfLayout(layout, characterWeights);
    }
    return x;
}

// The groups of every pair, finished pair by pair: in pieces, so that holding
// millions of them never copies them.
struct FinishedGroups {
    std::vector<std::vector<FinishedGroup>> pieces;
    std::uint64_t count = 0;
    void add(const FinishedGroup& group) {
        if (pieces.empty() || pieces.back().size() == kFinishedPiece) {
            pieces.emplace_back();
            pieces.back().reserve(kFinishedPiece);
        }
        pieces.back().push_back(group);
        ++count;
    }
};

// The groups of pair (i, j): its statements at the characters where it is
// a pair, by third taxon and states, in column order.
class PairGroups {
public:
    PairGroups(const CharacterIndex& index, const StatementPlan& plan, const UniqueReduction& reduction,
               bool binaryOutput, std::size_t stateCount)
        : x_(index), plan_(plan), reduction_(reduction), binaryOutput_(binaryOutput), stateCount_(stateCount),
          codes_(stateCount * stateCount), groupAt_(index.taxa * codes_, -1) {}

    void collect(std::size_t i, std::size_t j, FinishedGroups& finished) {
        for (std::size_t l = 0; l < plan_.characters.size(); ++l) {
            const std::int8_t b = x_.states[l * x_.taxa + i];
            if (b >= 0 && b == x_.states[l * x_.taxa + j] && x_.pairStateSlot[l * 64 + static_cast<std::size_t>(b)] >= 0) {
                addCharacter(l, i, j, b);
            }
        }
        for (const OpenGroup& group : groups_) {
            const std::size_t code =
                binaryOutput_ ? 0 : static_cast<std::size_t>(group.states >> 8) * stateCount_ + (group.states & 0xFF);
            groupAt_[static_cast<std::size_t>(group.third) * codes_ + code] = -1;
            const std::uint64_t key = StatementKey::of(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j),
                                                       static_cast<std::int32_t>(group.third), group.states >> 8,
                                                       group.states & 0xFF);
            finished.add({group.firstColumn, group.weight, key});
        }
        groups_.clear();
    }

private:
    void addCharacter(std::size_t l, std::size_t i, std::size_t j, std::int8_t b) {
        const CharacterLayout& layout = plan_.characters[l];
        const PairState& pairState =
            plan_.pairStates[layout.firstPairState +
                             static_cast<std::uint32_t>(x_.pairStateSlot[l * 64 + static_cast<std::size_t>(b)])];
        const std::uint16_t ri = x_.memberRank[l * x_.taxa + i];
        const std::uint16_t rj = x_.memberRank[l * x_.taxa + j];
        std::int64_t column = pairBlockStart(plan_, layout, pairState, ri, rj);
        const double weight = x_.weight[l];
        const std::size_t pairCode = binaryOutput_ ? 0 : static_cast<std::size_t>(b) * stateCount_;
        for (std::uint64_t e = x_.thirdsStart[l]; e < x_.thirdsStart[l + 1]; ++e) {
            const std::int8_t s = x_.thirdState[e];
            if (s == b) continue;
            const std::int64_t at = column++;
            if (!reduction_.keepsAll() && !reduction_.kept.selected(at)) continue;
            const std::size_t t = x_.thirdTaxon[e];
            const std::size_t code = binaryOutput_ ? 0 : pairCode + static_cast<std::size_t>(s);
            std::int32_t& group = groupAt_[t * codes_ + code];
            if (group >= 0) {
                groups_[static_cast<std::size_t>(group)].weight += weight;
                continue;
            }
            group = static_cast<std::int32_t>(groups_.size());
            const std::uint16_t groupStates =
                binaryOutput_ ? 0
                              : static_cast<std::uint16_t>(static_cast<std::uint8_t>(b) << 8 | static_cast<std::uint8_t>(s));
            groups_.push_back({at, weight, static_cast<std::uint32_t>(t), groupStates});
        }
    }

    const CharacterIndex& x_;
    const StatementPlan& plan_;
    const UniqueReduction& reduction_;
    bool binaryOutput_;
    std::size_t stateCount_;
    std::size_t codes_;
    // The group of each third taxon and state combination, for the pair at hand.
    std::vector<std::int32_t> groupAt_;
    std::vector<OpenGroup> groups_;
};

// Each group's place is the rank of its first column among all first columns.
void placeGroups(FinishedGroups& finished, PooledColumns& pooled) {
    for (const std::vector<FinishedGroup>& piece : finished.pieces) {
        for (const FinishedGroup& group : piece) pooled.kept.select(group.firstColumn);
    }
    const std::vector<std::uint64_t>& words = pooled.kept.words();
    std::vector<std::uint32_t> before(words.size());
    std::uint32_t running = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
        before[w] = running;
        running += static_cast<std::uint32_t>(std::popcount(words[w]));
    }
    pooled.weights.assign(finished.count, 0.0);
    pooled.statements.assign(finished.count, 0);
    for (std::vector<FinishedGroup>& piece : finished.pieces) {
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

void poolPairByPair(const StatementInput& in, const StatementPlan& plan, const UniqueReduction& reduction,
                    bool binaryOutput, std::size_t stateCount, const std::vector<float>* characterWeights,
                    PooledColumns& pooled) {
    const CharacterIndex index = indexCharacters(in.matrix, plan, characterWeights);
    PairGroups groups(index, plan, reduction, binaryOutput, stateCount);
    FinishedGroups finished;
    for (std::size_t i = 0; i < index.taxa; ++i) {
        for (std::size_t j = i + 1; j < index.taxa; ++j) groups.collect(i, j, finished);
    }
    if (finished.count > kMaxPooledColumns) tooManyToPool();
    placeGroups(finished, pooled);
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

/*
 * Measures, for each source character, how many statements it makes, their total weight and the
 * weight the tree holds. There are two routes. One feeds every statement to a consumer that tests
 * it against a table built from the tree. The other counts, per pair state, pairs meeting at each
 * clade against thirds outside it. characterFitOf tries the counting route first and falls back
 * when that returns empty. Both create rows in the order source characters first appear, using an
 * index vector in which -1 means no row yet.
 */
#include "converter/character_fit.h"

#include <cmath>
#include <cstdint>

#include "converter/statement_consumer.h"
#include "search/pair_depth_table.h"

namespace kelvoran {

namespace {

class CharacterFitRows : public StatementConsumer {
public:
    explicit CharacterFitRows(const Tree& tree) : tree_(tree) {}
    void take(const StreamedStatement& s) override {
        const std::size_t c = static_cast<std::size_t>(s.sourceCharacter);
        // The index grows to the highest source character seen, so several layouts from one source
        // character add to the same row.
        if (rowOf_.size() <= c) rowOf_.resize(c + 1, -1);
        if (rowOf_[c] < 0) {
            rowOf_[c] = static_cast<std::int32_t>(rows_.size());
            rows_.push_back(CharacterFit{s.sourceCharacter, 0, 0, 0});
        }
        CharacterFit& row = rows_[static_cast<std::size_t>(rowOf_[c])];
        ++row.statements;
        row.total += s.weight;
        // Weight counts as held only when the pair-depth table built from the tree says the tree
        // holds the triple.
        if (tree_.holds(s.statement.pairA, s.statement.pairB, s.statement.third)) row.held += s.weight;
    }
    std::vector<CharacterFit> takeRows() { return std::move(rows_); }

private:
    const PairDepthTable tree_;
    std::vector<CharacterFit> rows_;
    std::vector<std::int32_t> rowOf_;
};

// Beyond this every sum of whole weights is no longer exact in a double.
constexpr double kLargestExactSum = 9007199254740992.0;  // 2^53

// Nodes with every child before its parent.
std::vector<std::int32_t> childrenFirst(const Tree& tree) {
    // Breadth-first from the root, then reversed. Example: root 5 with children 3 and 4 gives 5,
    // 3, 4, reversed to 4, 3, 5.
    std::vector<std::int32_t> order{tree.root()};
    for (std::size_t next = 0; next < order.size(); ++next)
        for (const std::int32_t child : tree.children(order[next])) order.push_back(child);
    return {order.rbegin(), order.rend()};
}

}  // namespace

std::vector<CharacterFit> characterFitByStatements(const StatementStream& stream, const Tree& tree) {
    CharacterFitRows rows(tree);
    feedStatements(stream, rows);
    return rows.takeRows();
}

std::vector<CharacterFit> characterFitByCounts(const StatementStream& stream, const Tree& tree) {
    const StatementPlan& plan = stream.columns().plan;
    if (!stream.takesEveryStatement() || tree.taxonCount() == 0) return {};
    double sum = 0;
    for (const CharacterLayout& layout : plan.characters) {
        const double weight = stream.statementWeight(layout);
        // The negated test also rejects NaN; a weight such as 0.5 is rejected because counting
        // requires whole weights.
        if (!(weight >= 0) || weight != std::floor(weight)) return {};
        sum += weight * static_cast<double>(layout.columnCount);
    }
    // The whole sum is bounded, so every partial sum added to a row is exact; NaN or anything at
    // or above 2^53 sends the caller to the statement walk.
    if (!(sum < kLargestExactSum)) return {};

    const Matrix& matrix = stream.input().matrix;
    const std::vector<std::int32_t> order = childrenFirst(tree);
    const auto nodes = static_cast<std::size_t>(tree.nodeCount());
    // Per node: the pair state's taxa below it, and the thirds below it.
    std::vector<std::int64_t> pairTaxa(nodes), thirds(nodes);
    std::vector<CharacterFit> rows;
    std::vector<std::int32_t> rowOf;
    for (const CharacterLayout& layout : plan.characters) {
        // A character with no columns makes no statements and gets no row, as in the statement
        // walk.
        if (layout.columnCount == 0) continue;
        const auto column = static_cast<std::size_t>(layout.character);
        std::int64_t held = 0;
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s) {
            const std::int8_t state = plan.pairStates[layout.firstPairState + s].state;
            std::int64_t allThirds = 0;
            for (const std::int32_t v : order) {
                const auto node = static_cast<std::size_t>(v);
                // Nodes numbered below taxonCount are leaves, and a leaf's number is also its
                // matrix row.
                if (v < tree.taxonCount()) {
                    const std::int8_t here = matrix.rows[node][column];
                    // A third taxon must have a known state that differs from the pair state and,
                    // when there is an outgroup, equals the outgroup's state.
                    const bool third = here >= 0 && here != state && (!plan.hasOutgroup || here == layout.outgroupState);
                    pairTaxa[node] = here == state ? 1 : 0;
                    thirds[node] = third ? 1 : 0;
                    allThirds += thirds[node];
                    continue;
                }
                std::int64_t taxa = 0, below = 0;
                for (const std::int32_t child : tree.children(v)) {
                    taxa += pairTaxa[static_cast<std::size_t>(child)];
                    below += thirds[static_cast<std::size_t>(child)];
                }
                pairTaxa[node] = taxa;
                thirds[node] = below;
            }
            // The pairs meeting at a node hold against every third outside it.
            for (const std::int32_t v : order) {
                if (v < tree.taxonCount()) continue;
                const auto node = static_cast<std::size_t>(v);
                // Pairs whose paths meet exactly here are the pairs in this clade minus those
                // inside a single child. Example: children with 2 and 1 pair-state taxa give 3 - 1
                // - 0 = 2 pairs; with 4 thirds in all and 1 inside, that is 2 × 3 = 6 held.
                std::int64_t meeting = pairTaxa[node] * (pairTaxa[node] - 1) / 2;
                for (const std::int32_t child : tree.children(v)) {
                    const auto c = static_cast<std::size_t>(child);
                    meeting -= pairTaxa[c] * (pairTaxa[c] - 1) / 2;
                }
                held += meeting * (allThirds - thirds[node]);
            }
        }
        const std::int32_t source = stream.sourceCharacterOf(layout);
        const auto c = static_cast<std::size_t>(source);
        if (rowOf.size() <= c) rowOf.resize(c + 1, -1);
        if (rowOf[c] < 0) {
            rowOf[c] = static_cast<std::int32_t>(rows.size());
            rows.push_back(CharacterFit{source, 0, 0, 0});
        }
        CharacterFit& row = rows[static_cast<std::size_t>(rowOf[c])];
        const double weight = stream.statementWeight(layout);
        // Each column is one statement, so the count and total grow by columnCount, and held is
        // scaled by the same weight.
        row.statements += layout.columnCount;
        row.total += weight * static_cast<double>(layout.columnCount);
        row.held += weight * static_cast<double>(held);
    }
    return rows;
}

std::vector<CharacterFit> characterFitOf(const StatementStream& stream, const Tree& tree) {
    std::vector<CharacterFit> rows = characterFitByCounts(stream, tree);
    // An empty result from the counting route means it did not apply, so the statement walk
    // decides.
    return rows.empty() ? characterFitByStatements(stream, tree) : rows;
}

}  // namespace kelvoran

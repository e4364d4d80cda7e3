// The regraft and rooting gains of the per-character form.
//
// For one character, with the pruned clade P holding p_s taxa of pair state
// s and p_b of the taxa that thirds are counted from (b: every counted state,
// or the one third state), attaching P above v instead of above v's parent
// changes the score by
//   w × [ Σ_s p_s n_s(v) × m_b(u)  −  p_b × Σ_s n_s(v) n_s(u) ],
// u being v's sibling, n and m the clades' counters (s over the pair states
// that have thirds): P's taxa pair with v's against the thirds in u, and
// P's thirds no longer split the pairs of v and u. Nothing else in the
// tree enters, so the rows n_s(v) m_b(u) and Σ_s n_s(v) n_s(u) are kept per
// node for the tree, and a pruned clade's gains are a sum of its rows with
// P's counters as factors. Only on the path from P's old place to the root
// do the rows count P in clades that lose it: there a correction read off
// the sibling's counters takes it out.
#include <array>

#include "search/character_scores.h"

namespace kelvoran {
namespace {

constexpr std::size_t kRowBlock = 16;  // nodes whose rows are set together (cache lines, not single entries)

// Most of a search's time: compiled for wider vectors too, chosen at load
// time. Not under ThreadSanitizer: the choosing runs while the program is
// loaded, before the sanitizer's runtime is ready, and crashes there.
#if defined(__SANITIZE_THREAD__)
#define KELVORAN_VECTOR_CLONES
#else
#define KELVORAN_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
KELVORAN_VECTOR_CLONES void addRow(double* sum, const std::uint16_t* row, double factor, std::size_t nodes) {
    for (std::size_t v = 0; v < nodes; ++v) sum[v] += factor * static_cast<double>(row[v]);
}
KELVORAN_VECTOR_CLONES void addRow(double* sum, const std::int32_t* row, double factor, std::size_t nodes) {
    for (std::size_t v = 0; v < nodes; ++v) sum[v] += factor * static_cast<double>(row[v]);
}

// Counter the thirds are counted from, and the pair state (if any) that has no thirds.
std::size_t baseOf(const CharacterScores::Character& c) {
    return c.thirdCounter < 0 ? c.width() - 1 : static_cast<std::size_t>(c.thirdCounter);
}

}  // namespace

void CharacterScorer::setRows(const WorkingTree& tree, std::size_t first, std::size_t last) {
    if (narrowRows()) {
        setRowsIn(narrow_, tree, first, last);
    } else {
        setRowsIn(wide_, tree, first, last);
    }
}

template <class Row>
void CharacterScorer::setRowsIn(std::vector<Row>& rows, const WorkingTree& tree, std::size_t first, std::size_t last) {
    auto rowOf = [&](std::size_t counter) { return rows.data() + counter * nodes_; };
    std::array<int, kRowBlock> besides{};
    for (std::size_t v = first; v < last; ++v) {
        const int node = static_cast<int>(v), parent = tree.parent(node);
        besides[v - first] = -1;
        if (parent == -1 || !inTree(tree, node)) continue;
        const auto& kids = tree.children(parent);
        besides[v - first] = kids[0] == node ? kids[1] : kids[0];
    }
    for (const Character& c : scores_.characters()) {
        const std::size_t base = baseOf(c);
        for (std::size_t v = first; v < last; ++v) {
            const int u = besides[v - first];
            const Count* here = countsOf(static_cast<int>(v)) + c.firstCounter;
            const Count* there = u < 0 ? here : countsOf(u) + c.firstCounter;
            Count same = 0;
            for (int s = 0; s < c.pairStates; ++s) {
                const bool counts = u >= 0 && s != c.thirdCounter;
                rowOf(c.firstCounter + static_cast<std::size_t>(s))[v] = static_cast<Row>(counts ? here[s] * there[base] : 0);
                if (counts) same += here[s] * there[s];
            }
            rowOf(c.firstCounter + c.pairStates)[v] = static_cast<Row>(same);
        }
    }
}

void CharacterScorer::refreshRows(const WorkingTree& tree) {
    if (narrow_.empty() && wide_.empty()) {
        if (narrowRows()) {
            narrow_.assign(scores_.counterWidth() * nodes_, 0);
        } else {
            wide_.assign(scores_.counterWidth() * nodes_, 0);
        }
        isStale_.assign(nodes_, 0);
        rowsAllStale_ = true;
    }
    if (rowsAllStale_) {
        for (std::size_t first = 0; first < nodes_; first += kRowBlock)
            setRows(tree, first, std::min(first + kRowBlock, nodes_));
        rowsAllStale_ = false;
    } else {
        for (const int v : staleRows_) setRows(tree, static_cast<std::size_t>(v), static_cast<std::size_t>(v) + 1);
    }
    for (const int v : staleRows_) isStale_[static_cast<std::size_t>(v)] = 0;
    staleRows_.clear();
}

// Every node's gain as if its clade and its sibling's held P's place
// unchanged (true off the path P leaves), into rowSum_.
void CharacterScorer::sumRows(const Reweighting& reweighting) {
    if (narrowRows()) {
        sumRowsIn(narrow_, reweighting);
    } else {
        sumRowsIn(wide_, reweighting);
    }
}

template <class Row>
void CharacterScorer::sumRowsIn(const std::vector<Row>& rows, const Reweighting& reweighting) {
    auto rowOf = [&](std::size_t counter) { return rows.data() + counter * nodes_; };
    rowSum_.assign(nodes_, 0.0);
    const auto& characters = scores_.characters();
    for (const std::size_t index : touched_) {
        const Character& c = characters[index];
        const double weight = weightOf(index, reweighting);
        const std::int64_t* p = moving_.data() + c.firstCounter;
        const std::int64_t thirds = p[baseOf(c)];
        if (thirds != 0)
            addRow(rowSum_.data(), rowOf(c.firstCounter + c.pairStates), -weight * static_cast<double>(thirds), nodes_);
        for (int s = 0; s < c.pairStates; ++s)
            if (s != c.thirdCounter && p[s] != 0)
                addRow(rowSum_.data(), rowOf(c.firstCounter + static_cast<std::size_t>(s)),
                       weight * static_cast<double>(p[s]), nodes_);
    }
}

// What a row overstates for a node on the path P leaves, u being its sibling:
// the row counts P among the node's taxa (w [Σ_s p_s² m_b(u) − p_b Σ_s p_s n_s(u)]),
// as factors of u's counters. (The rows of the path's other children need
// nothing: their sibling's loss of P cancels in them.)
void CharacterScorer::collectPathCorrection(const Reweighting& reweighting) {
    correctionIndex_.clear();
    correctionFactor_.clear();
    const auto& characters = scores_.characters();
    for (const std::size_t index : touched_) {
        const Character& c = characters[index];
        const std::int64_t* p = moving_.data() + c.firstCounter;
        const double weight = weightOf(index, reweighting);
        const std::size_t base = baseOf(c);
        std::int64_t squares = 0;
        for (int s = 0; s < c.pairStates; ++s) {
            if (s == c.thirdCounter || p[s] == 0) continue;
            squares += p[s] * p[s];
            if (p[base] == 0) continue;
            correctionIndex_.push_back(c.firstCounter + static_cast<std::size_t>(s));
            correctionFactor_.push_back(-weight * static_cast<double>(p[base] * p[s]));
        }
        if (squares == 0) continue;
        correctionIndex_.push_back(c.firstCounter + base);
        correctionFactor_.push_back(weight * static_cast<double>(squares));
    }
}

double CharacterScorer::pathCorrection(int u) const {
    const Count* there = countsOf(u);
    double correction = 0;
    for (std::size_t j = 0; j < correctionIndex_.size(); ++j)
        correction += correctionFactor_[j] * static_cast<double>(there[correctionIndex_[j]]);
    return correction;
}

// The nodes on the path from P's place to the root hold P in their rows;
// sibling takes joint's place (its gain is joint's row less P). The root
// of the tree without P gains nothing (every position lies below it).
void CharacterScorer::gainsOnThePath(const WorkingTree& tree, int joint, int sibling, const Reweighting& reweighting) {
    if (joint < 0) {
        rowSum_[static_cast<std::size_t>(tree.root())] = 0;
        return;
    }
    collectPathCorrection(reweighting);
    for (int x = joint; x != tree.root(); x = tree.parent(x)) {
        const auto& kids = tree.children(tree.parent(x));
        const int besides = kids[0] == x ? kids[1] : kids[0];
        const auto at = static_cast<std::size_t>(x == joint ? sibling : x);
        rowSum_[at] = rowSum_[static_cast<std::size_t>(x)] - pathCorrection(besides);
    }
    rowSum_[static_cast<std::size_t>(joint == tree.root() ? sibling : tree.root())] = 0;
}

void CharacterScorer::addRegraftGains(const WorkingTree& tree, std::span<const std::int32_t> taxa, int node,
                                      int joint, int sibling, const Reweighting& reweighting,
                                      std::vector<double>& gain) {
    countTree(tree);
    countMoving(taxa, node);
    if (touched_.empty()) return;
    refreshRows(tree);
    sumRows(reweighting);
    gainsOnThePath(tree, joint, sibling, reweighting);
    orderTree(tree, node, joint, sibling, order_, parentOf_);
    for (const int v : order_) gain[static_cast<std::size_t>(v)] += rowSum_[static_cast<std::size_t>(v)];
}

// Rooted anew above u, the clade's nodes on the path from its root w0 down
// to u's parent wk change: each w_i (i >= 1) becomes the complement of its
// child towards u, w_{i+1}. Only statements with all three taxa in the
// clade change, and per pair state (N of its taxa in the clade, Q thirds) w_i
// held [C(n_i) - C(n_{i+1}) - C(n_o)] × (Q - q_i) and holds
// [C(N - n_{i+1}) - C(n_o) - C(N - n_i)] × q_{i+1}, o being w_{i+1}'s
// sibling and C(m) = m(m-1)/2. Summed over a character's pair states, with
// B the clade's taxa that thirds are counted from and b = w_{i+1}, that is
//   w Σ_s n_s(o) [B(b) (N_s − n_s(o)) + n_s(b) (B(o) − B)],
// put at w_{i+1}.
void CharacterScorer::addRootingGains(const WorkingTree& tree, std::span<const std::int32_t> taxa, int node,
                                      const Reweighting& reweighting, std::vector<double>& gain) {
    countTree(tree);
    countMoving(taxa, node);
    // The characters with a pair and a third inside the clade.
    rooting_.clear();
    const auto& characters = scores_.characters();
    for (const std::size_t index : touched_) {
        const Character& c = characters[index];
        const std::int64_t* inClade = moving_.data() + c.firstCounter;
        bool changes = false;
        for (int s = 0; s < c.pairStates && !changes; ++s) changes = inClade[s] >= 2 && c.thirdsOf(inClade, s) > 0;
        if (changes) rooting_.push_back(index);
    }
    if (rooting_.empty()) return;
    rootingWeight_.clear();
    for (const std::size_t index : rooting_) rootingWeight_.push_back(weightOf(index, reweighting));
    stack_.clear();
    for (const int child : tree.children(node))
        if (child >= tree.taxonCount())
            for (const int grandchild : tree.children(child)) stack_.push_back({grandchild, child});
    while (!stack_.empty()) {
        const auto [b, a] = stack_.back();
        stack_.pop_back();
        double change = 0;
        for (std::size_t r = 0; r < rooting_.size(); ++r) {
            const Character& c = characters[rooting_[r]];
            const std::size_t base = baseOf(c);
            const Count* here = countsOf(b) + c.firstCounter;
            const Count* above = countsOf(a) + c.firstCounter;
            const std::int64_t* inClade = moving_.data() + c.firstCounter;
            const std::int64_t hereBase = here[base], besidesBase = above[base] - here[base];
            std::int64_t sum = 0;
            for (int s = 0; s < c.pairStates; ++s) {
                const std::int64_t besides = above[s] - here[s];
                if (besides == 0 || s == c.thirdCounter) continue;
                sum += besides * (hereBase * (inClade[s] - besides) + here[s] * (besidesBase - inClade[base]));
            }
            if (sum != 0) change += rootingWeight_[r] * static_cast<double>(sum);
        }
        gain[static_cast<std::size_t>(b)] += change;
        if (b >= tree.taxonCount())
            for (const int child : tree.children(b)) stack_.push_back({child, b});
    }
}

}  // namespace kelvoran

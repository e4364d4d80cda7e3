/*
 * Keeps a matrix's triplet statements as per-character counts of how many taxa of each kind lie
 * below each node, and scores rooted binary trees from them. CharacterScores::add encodes each
 * taxon's state once into codes_ and adds up the weight of all statements. CharacterScorer fills
 * one counter block per node: leaves from the codes, internal nodes as the sum of their two
 * children. It turns those blocks into each node's term and each character's score. It remembers
 * the parents it last counted, so countTree recounts only the clades above changed nodes and
 * counts afresh when too many changed. score, scoreTouching and heldPerNode call countTree, then
 * refreshScores, before reading.
 */
#include "search/character_scores.h"

#include <algorithm>
#include <cmath>

#include "search/bit_mix.h"
#include "search/changed_clades.h"

namespace kelvoran {

// states is indexed by taxon and needs at least taxonCount_ entries. Codes are bytes with
// kNotCounted as the marker, so the number of pair states must stay well below 0xFF.
void CharacterScores::add(double weight, std::span<const std::int8_t> states, std::span<const std::int8_t> pairStates,
                          std::int8_t thirdState) {
    const auto k = static_cast<std::uint8_t>(pairStates.size());
    // Unknown states are not counted and a pair state gets its index. Any other state shares
    // counter k, unless a third state is set and differs from it; then it is not counted.
    auto counterOf = [&](std::int8_t state) -> std::uint8_t {
        if (state < 0) return kNotCounted;
        const auto found = std::find(pairStates.begin(), pairStates.end(), state);
        if (found != pairStates.end()) return static_cast<std::uint8_t>(found - pairStates.begin());
        return thirdState < 0 || state == thirdState ? k : kNotCounted;
    };
    Character c{weight, codes_.size(), counterWidth_, k, -1};
    // A third state that is itself a pair state maps to that pair state's counter, and thirdsOf
    // then gives 0 for pairs of that same state.
    if (thirdState >= 0) c.thirdCounter = static_cast<std::int8_t>(counterOf(thirdState));

    // Each per-node block in the scorer uses the same layout: the k pair states, then the other
    // counted states at k, then every counted taxon at k+1.
    std::vector<std::int64_t> counters(static_cast<std::size_t>(k) + 2, 0);
    for (int t = 0; t < taxonCount_; ++t) {
        const std::uint8_t code = counterOf(states[static_cast<std::size_t>(t)]);
        codes_.push_back(code);
        if (code == kNotCounted) continue;
        ++counters[code];
        ++counters[k + 1];
    }
    std::int64_t statements = 0;
    for (int s = 0; s < k; ++s) {
        const std::int64_t n = counters[static_cast<std::size_t>(s)];
        // Take pair states {1}, no third state and taxa 1,1,1,0,0,unknown. The counters are 3, 2,
        // 5, thirds are 5−3 = 2, and the character holds 3·2/2·2 = 6 statements.
        statements += n * (n - 1) / 2 * c.thirdsOf(counters.data(), s);
    }
    total_ += weight * static_cast<double>(statements);
    // A statement of fractional weight makes scores non-integer, which tieTolerance is told
    // through wholeWeights_. Characters without statements leave it alone.
    if (statements > 0 && weight != std::floor(weight)) wholeWeights_ = false;
    // The next character's counters start right after this one's k+2.
    counterWidth_ += c.width();
    characters_.push_back(c);
}

// A rooted binary tree of n taxa has 2n−1 nodes, and indices below taxonCount are the taxa. At
// least one node slot is kept even with no taxa.
CharacterScorer::CharacterScorer(const CharacterScores& scores)
    : scores_(scores), nodes_(static_cast<std::size_t>(std::max(1, 2 * scores.taxonCount() - 1))) {}

// Iterative preorder on stack_, so walking order backwards reaches children before parents. Never
// pushing node skips its clade. Replacing joint by sibling wherever it would be pushed makes
// sibling hang from joint's parent, or become the root.
void CharacterScorer::orderTree(const WorkingTree& tree, int node, int joint, int sibling,
                                std::vector<std::int32_t>& order, std::vector<std::int32_t>& parents) {
    order.clear();
    parents.clear();
    auto standIn = [&](int v) { return v == joint ? sibling : v; };
    stack_.assign(1, {standIn(tree.root()), -1});
    while (!stack_.empty()) {
        const auto [v, parent] = stack_.back();
        stack_.pop_back();
        order.push_back(v);
        parents.push_back(parent);
        // Taxa are leaves and have no children to push.
        if (v < tree.taxonCount()) continue;
        for (const int child : tree.children(v))
            if (child != node) stack_.push_back({standIn(child), v});
    }
}

// A search asks for many positions on one tree between changes, and a move
// changes the clades on a few paths to the root: only those are recounted.
void CharacterScorer::countTree(const WorkingTree& tree) {
    // countedParents_ is empty until the first full count, so the first call always counts afresh.
    if (countedParents_.size() == nodes_ && countChanges(tree)) return;
    countAfresh(tree);
}

void CharacterScorer::countAfresh(const WorkingTree& tree) {
    const std::size_t width = scores_.counterWidth();
    // Each taxon's block has 1 in its code's counter and 1 in the character's sum counter, 0
    // elsewhere and nothing for uncounted characters.
    if (counts_.empty()) {
        // A taxon's counters never change (only its ancestors' do).
        counts_.assign(nodes_ * width, 0);
        for (int t = 0; t < scores_.taxonCount(); ++t) {
            Count* here = countsOf(t);
            for (const Character& c : scores_.characters()) {
                const std::uint8_t code = scores_.codeOf(c, t);
                if (code == CharacterScores::kNotCounted) continue;
                here[c.firstCounter + code] = 1;
                here[c.firstCounter + c.width() - 1] = 1;
            }
        }
        isDirty_.assign(nodes_, 0);
    }
    countedRoot_ = tree.root();
    countedParents_.resize(nodes_);
    for (std::size_t v = 0; v < nodes_; ++v) countedParents_[v] = tree.parent(static_cast<int>(v));
    orderTree(tree, -1, -1, -1, order_, parentOf_);
    // Backwards through the preorder, every child is summed before its parent.
    for (std::size_t slot = order_.size(); slot-- > 0;)
        if (order_[slot] >= tree.taxonCount()) sumChildren(tree, order_[slot]);
    // Every clade may have changed, so node terms and regraft rows must be rebuilt before they are
    // read.
    scoresValid_ = false;
    rowsAllStale_ = true;
}

void CharacterScorer::sumChildren(const WorkingTree& tree, int v) {
    const std::size_t width = scores_.counterWidth();
    const auto& kids = tree.children(v);
    // Reads exactly two children: the tree is binary, and a clade's counters are the elementwise
    // sum of its children's.
    const Count* left = countsOf(kids[0]);
    const Count* right = countsOf(kids[1]);
    Count* here = countsOf(v);
    for (std::size_t i = 0; i < width; ++i) here[i] = left[i] + right[i];
}

bool CharacterScorer::countChanges(const WorkingTree& tree) {
    changed_.clear();
    for (std::size_t v = 0; v < nodes_; ++v)
        if (countedParents_[v] != tree.parent(static_cast<int>(v))) changed_.push_back(static_cast<std::int32_t>(v));
    // Same parents and root: the counters already match the tree.
    if (changed_.empty() && countedRoot_ == tree.root()) return true;
    // With more than a quarter of the nodes moved, countTree counts the whole tree afresh instead.
    if (changed_.size() > nodes_ / 4) return false;
    // A taxon in or out changes every node's thirds outside it.
    bool sameTaxa = true;
    for (const int v : changed_) {
        // A node was in the counted tree if it had a parent or was the counted root. A change
        // means a taxon came or went, altering the root totals every node term reads.
        const bool was = countedParents_[static_cast<std::size_t>(v)] != -1 || v == countedRoot_;
        if (was != inTree(tree, v)) sameTaxa = false;
    }
    if (!sameTaxa) scoresValid_ = false;
    // Recounted children first: the changed clades from the root down, in reverse.
    changedClades(tree, changed_, isDirty_, dirty_, order_);
    // Walked backwards, so each recounted child is summed before its parent.
    for (std::size_t slot = order_.size(); slot-- > 0;) sumChildren(tree, order_[slot]);

    countedRoot_ = tree.root();
    for (const int v : changed_) countedParents_[static_cast<std::size_t>(v)] = tree.parent(v);
    // With the same taxa the root totals stand, so only the dirty nodes' terms move, and their
    // deltas keep characterScores_ current. Otherwise refreshScores rebuilds them on the next
    // read.
    if (scoresValid_)
        for (const int v : dirty_) setNodeTerms(tree, v, true);
    if (!rowsAllStale_) {
        // isStale_ marks each node once, keeping staleRows_ free of duplicates.
        auto stale = [&](int v) {
            if (isStale_[static_cast<std::size_t>(v)]) return;
            isStale_[static_cast<std::size_t>(v)] = 1;
            staleRows_.push_back(v);
        };
        for (const int v : changed_) stale(v);
        for (const int v : dirty_) {
            stale(v);
            for (const int child : tree.children(v)) stale(child);
        }
        // Node by node the entries are written far apart; all at once in runs:
        // on the bench the runs paid from about a sixteenth of the nodes on.
        if (staleRows_.size() > nodes_ / 16) rowsAllStale_ = true;
    }
    return true;
}

// The node's part of the character's score: the pairs whose lowest common
// ancestor it is (one taxon below each child) against the thirds outside it.
std::int64_t CharacterScorer::nodeTerm(const WorkingTree& tree, const Character& c, int v) const {
    const auto& kids = tree.children(v);
    // The counted root's counters are the character's totals, so thirdsOf(all, s) is Q_s and
    // thirdsOf(here, s) is q_s(v).
    const Count* all = countsOf(countedRoot_) + c.firstCounter;
    const Count* here = countsOf(v) + c.firstCounter;
    const Count* left = countsOf(kids[0]) + c.firstCounter;
    const Count* right = countsOf(kids[1]) + c.firstCounter;
    std::int64_t term = 0;
    for (int s = 0; s < c.pairStates; ++s) {
        const std::int64_t pairs = static_cast<std::int64_t>(left[s]) * right[s];
        // If left has 2 taxa of state s and right has 1, there are 2 pairs. With 5 thirds in all
        // and 1 below v, the term is 2·(5−1) = 8.
        if (pairs != 0) term += pairs * (c.thirdsOf(all, s) - c.thirdsOf(here, s));
    }
    return term;
}

// track: the characters' scores follow the change of the node's parts.
void CharacterScorer::setNodeTerms(const WorkingTree& tree, int v, bool track) {
    const auto& characters = scores_.characters();
    // nodeTerms_ is node-major: row v holds one term per character.
    std::int64_t* terms = nodeTerms_.data() + static_cast<std::size_t>(v) * characters.size();
    for (std::size_t c = 0; c < characters.size(); ++c) {
        const std::int64_t term = nodeTerm(tree, characters[c], v);
        // track adds the difference from the old term, so characterScores_ stays the sum of
        // current terms without a full rebuild.
        if (track) characterScores_[c] += term - terms[c];
        terms[c] = term;
    }
}

void CharacterScorer::refreshScores(const WorkingTree& tree) {
    if (scoresValid_) return;
    const std::size_t characters = scores_.characters().size();
    nodeTerms_.assign(nodes_ * characters, 0);
    characterScores_.assign(characters, 0);
    // Only internal nodes in the tree have terms; taxa and unplaced nodes keep 0.
    for (int v = tree.taxonCount(); v < static_cast<int>(nodes_); ++v) {
        if (!inTree(tree, v)) continue;
        setNodeTerms(tree, v, false);
        const std::int64_t* terms = nodeTerms_.data() + static_cast<std::size_t>(v) * characters;
        for (std::size_t c = 0; c < characters; ++c) characterScores_[c] += terms[c];
    }
    scoresValid_ = true;
}

void CharacterScorer::heldPerNode(const WorkingTree& tree, std::vector<double>& held) {
    countTree(tree);
    refreshScores(tree);
    // Taxa and nodes outside the tree stay 0, so held sums to the unreweighted score.
    held.assign(nodes_, 0.0);
    const auto& characters = scores_.characters();
    for (int v = tree.taxonCount(); v < static_cast<int>(nodes_); ++v) {
        if (!inTree(tree, v)) continue;
        const std::int64_t* terms = nodeTerms_.data() + static_cast<std::size_t>(v) * characters.size();
        double sum = 0;
        for (std::size_t c = 0; c < characters.size(); ++c) sum += characters[c].weight * static_cast<double>(terms[c]);
        held[static_cast<std::size_t>(v)] = sum;
    }
}

void CharacterScorer::countMoving(std::span<const std::int32_t> taxa, int clade) {
    moving_.assign(scores_.counterWidth(), 0);
    touched_.clear();
    const auto& characters = scores_.characters();
    // A single taxon is its own clade, and its leaf counters serve as its count.
    if (clade < 0 && taxa.size() == 1) clade = taxa[0];
    if (clade >= 0) {
        // The clade's counters, as counted for the tree.
        const Count* counters = countsOf(clade);
        std::copy(counters, counters + scores_.counterWidth(), moving_.begin());
        for (std::size_t index = 0; index < characters.size(); ++index) {
            const Character& c = characters[index];
            // A character is touched when its sum counter is nonzero, i.e. some moving taxon
            // counts in it.
            if (moving_[c.firstCounter + c.width() - 1] != 0) touched_.push_back(index);
        }
        return;
    }
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const Character& c = characters[index];
        std::int64_t* counters = moving_.data() + c.firstCounter;
        for (const std::int32_t t : taxa) {
            const std::uint8_t code = scores_.codeOf(c, t);
            if (code == CharacterScores::kNotCounted) continue;
            ++counters[code];
            ++counters[c.width() - 1];
        }
        if (counters[c.width() - 1] != 0) touched_.push_back(index);
    }
}

double CharacterScorer::weightOf(std::size_t c, const Reweighting& reweighting) const {
    const double weight = scores_.characters()[c].weight;
    if (!reweighting.active) return weight;
    // The mixed value depends only on salt and the character index, so one salt doubles the same
    // characters on every call. Using c+1 keeps character 0 from multiplying to 0.
    return (mixBits(reweighting.salt ^ ((c + 1) * 0x9E3779B97F4A7C15ULL)) & 3) == 0 ? 2 * weight : weight;
}


double CharacterScorer::score(const WorkingTree& tree, const Reweighting& reweighting) {
    countTree(tree);
    refreshScores(tree);
    double held = 0;
    for (std::size_t c = 0; c < characterScores_.size(); ++c)
        held += weightOf(c, reweighting) * static_cast<double>(characterScores_[c]);
    return held;
}

double CharacterScorer::scoreTouching(const WorkingTree& tree, std::span<const std::int32_t> taxa,
                                      const Reweighting& reweighting) {
    countTree(tree);
    refreshScores(tree);
    countMoving(taxa);
    double held = 0;
    // Only the characters countMoving put into touched_ are summed.
    for (const std::size_t c : touched_) held += weightOf(c, reweighting) * static_cast<double>(characterScores_[c]);
    return held;
}

}  // namespace kelvoran

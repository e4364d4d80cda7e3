#include "search/character_scores.h"

#include <algorithm>

#include "search/bit_mix.h"

namespace kelvoran {

void CharacterScores::add(double weight, std::span<const std::int8_t> states, std::span<const std::int8_t> pairStates,
                          std::int8_t thirdState) {
    const auto k = static_cast<std::uint8_t>(pairStates.size());
    auto counterOf = [&](std::int8_t state) -> std::uint8_t {
        if (state < 0) return kNotCounted;
        const auto found = std::find(pairStates.begin(), pairStates.end(), state);
        if (found != pairStates.end()) return static_cast<std::uint8_t>(found - pairStates.begin());
        return thirdState < 0 || state == thirdState ? k : kNotCounted;
    };
    Character c{weight, codes_.size(), counterWidth_, k, -1};
    if (thirdState >= 0) c.thirdCounter = static_cast<std::int8_t>(counterOf(thirdState));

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
        statements += n * (n - 1) / 2 * c.thirdsOf(counters.data(), s);
    }
    total_ += weight * static_cast<double>(statements);
    counterWidth_ += c.width();
    characters_.push_back(c);
}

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
        if (v < tree.taxonCount()) continue;
        for (const int child : tree.children(v))
            if (child != node) stack_.push_back({standIn(child), v});
    }
}

// A search asks for many positions on one tree between changes, so the
// counts of every clade are kept until the tree's shape changes.
void CharacterScorer::countTree(const WorkingTree& tree) {
    const auto nodes = static_cast<std::size_t>(2 * tree.taxonCount() - 1);
    bool same = countedRoot_ == tree.root() && countedParents_.size() == nodes;
    for (std::size_t v = 0; same && v < nodes; ++v) same = countedParents_[v] == tree.parent(static_cast<int>(v));
    if (same) return;
    countedRoot_ = tree.root();
    countedParents_.resize(nodes);
    for (std::size_t v = 0; v < nodes; ++v) countedParents_[v] = tree.parent(static_cast<int>(v));

    const std::size_t width = scores_.counterWidth();
    counts_.resize(nodes * width);
    orderTree(tree, -1, -1, -1, countedOrder_, countedParentOf_);
    const auto& characters = scores_.characters();
    for (std::size_t slot = countedOrder_.size(); slot-- > 0;) {
        const int v = countedOrder_[slot];
        Count* here = countsOf(v);
        if (v < tree.taxonCount()) {
            std::fill(here, here + width, 0);
            for (const Character& c : characters) {
                const std::uint8_t code = scores_.codeOf(c, v);
                if (code == CharacterScores::kNotCounted) continue;
                here[c.firstCounter + code] = 1;
                here[c.firstCounter + c.width() - 1] = 1;
            }
        } else {
            const auto& kids = tree.children(v);
            const Count* left = countsOf(kids[0]);
            const Count* right = countsOf(kids[1]);
            for (std::size_t i = 0; i < width; ++i) here[i] = left[i] + right[i];
        }
    }
}

void CharacterScorer::countMoving(std::span<const std::int32_t> taxa) {
    moving_.assign(scores_.counterWidth(), 0);
    touched_.clear();
    const auto& characters = scores_.characters();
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

void CharacterScorer::shiftAncestors(const WorkingTree& tree, int joint, int sign) {
    const auto& characters = scores_.characters();
    for (int a = tree.parent(joint); a != -1; a = tree.parent(a)) {
        Count* here = countsOf(a);
        for (const std::size_t index : touched_) {
            const Character& c = characters[index];
            for (std::size_t i = c.firstCounter; i < c.firstCounter + c.width(); ++i)
                here[i] += static_cast<Count>(sign * moving_[i]);
        }
    }
}

// Σ over nodes v of pairs_s(v) × thirds outside v, the pairs whose lowest
// common ancestor is v being those below v less those below either child.
std::int64_t CharacterScorer::characterScore(const Character& c) const {
    const Count* all = countsOf(countedRoot_) + c.firstCounter;
    std::int64_t held = 0;
    for (std::size_t slot = 0; slot < countedOrder_.size(); ++slot) {
        const Count* here = countsOf(countedOrder_[slot]) + c.firstCounter;
        const int parent = countedParentOf_[slot];
        for (int s = 0; s < c.pairStates; ++s) {
            const std::int64_t pairs = static_cast<std::int64_t>(here[s]) * (here[s] - 1) / 2;
            if (pairs == 0) continue;
            held += pairs * (c.thirdsOf(all, s) - c.thirdsOf(here, s));
            if (parent < 0) continue;
            const Count* above = countsOf(parent) + c.firstCounter;
            held -= pairs * (c.thirdsOf(all, s) - c.thirdsOf(above, s));
        }
    }
    return held;
}

void CharacterScorer::heldPerNode(const WorkingTree& tree, std::vector<double>& held) {
    countTree(tree);
    held.assign(countedParents_.size(), 0.0);
    const auto& characters = scores_.characters();
    auto pairs = [](std::int64_t m) { return m * (m - 1) / 2; };
    for (std::size_t slot = 0; slot < countedOrder_.size(); ++slot) {
        const int v = countedOrder_[slot];
        if (v < tree.taxonCount()) continue;
        const auto& kids = tree.children(v);
        double sum = 0;
        for (const Character& c : characters) {
            const Count* all = countsOf(countedRoot_) + c.firstCounter;
            const Count* here = countsOf(v) + c.firstCounter;
            const Count* left = countsOf(kids[0]) + c.firstCounter;
            const Count* right = countsOf(kids[1]) + c.firstCounter;
            std::int64_t count = 0;
            for (int s = 0; s < c.pairStates; ++s)
                count += (pairs(here[s]) - pairs(left[s]) - pairs(right[s])) * (c.thirdsOf(all, s) - c.thirdsOf(here, s));
            sum += c.weight * static_cast<double>(count);
        }
        held[static_cast<std::size_t>(v)] = sum;
    }
}

double CharacterScorer::weightOf(std::size_t c, const Reweighting& reweighting) const {
    const double weight = scores_.characters()[c].weight;
    if (!reweighting.active) return weight;
    return (mixBits(reweighting.salt ^ ((c + 1) * 0x9E3779B97F4A7C15ULL)) & 3) == 0 ? 2 * weight : weight;
}

double CharacterScorer::score(const WorkingTree& tree, const Reweighting& reweighting) {
    countTree(tree);
    double held = 0;
    const auto& characters = scores_.characters();
    for (std::size_t c = 0; c < characters.size(); ++c)
        held += weightOf(c, reweighting) * static_cast<double>(characterScore(characters[c]));
    return held;
}

double CharacterScorer::scoreTouching(const WorkingTree& tree, std::span<const std::int32_t> taxa,
                                      const Reweighting& reweighting) {
    countTree(tree);
    countMoving(taxa);
    double held = 0;
    for (const std::size_t c : touched_)
        held += weightOf(c, reweighting) * static_cast<double>(characterScore(scores_.characters()[c]));
    return held;
}

CharacterScorer::Term CharacterScorer::termOf(const Character& c, int s) {
    Term term{};
    term.pairIndex = c.firstCounter + static_cast<std::size_t>(s);
    term.thirdIndex = c.firstCounter + (c.thirdCounter < 0 ? c.width() - 1 : static_cast<std::size_t>(c.thirdCounter));
    term.thirdSign = c.thirdCounter == s ? 0 : 1;
    term.pairSign = c.thirdCounter < 0 ? 1 : 0;
    return term;
}

// What each pair state that the moving taxa take part in adds, read off a
// node's counters: n_s at pairIndex, the thirds below as
// thirdSign × counters[thirdIndex] − pairSign × n_s.
void CharacterScorer::collectTerms(int root, const Reweighting& reweighting) {
    terms_.clear();
    const auto& characters = scores_.characters();
    for (const std::size_t index : touched_) {
        const Character& c = characters[index];
        const std::int64_t* p = moving_.data() + c.firstCounter;
        const Count* all = countsOf(root) + c.firstCounter;
        const double weight = weightOf(index, reweighting);
        for (int s = 0; s < c.pairStates; ++s) {
            const std::int64_t thirds = c.thirdsOf(p, s);
            if (p[s] == 0 && thirds == 0) continue;
            Term term = termOf(c, s);
            term.allThirds = c.thirdsOf(all, s);
            term.pairing = weight * static_cast<double>(p[s]);
            term.thirding = weight * static_cast<double>(thirds);
            terms_.push_back(term);
        }
    }
}

// With P (p_s taxa of pair state s, r_s thirds) attached above u: every node
// on the path from the root to u's parent gains p_s × (the other child's
// state-s taxa) pairs but keeps its thirds outside, every other node of the
// tree has P's thirds outside it, and the new node pairs u's clade with P.
// So per node b below a: the edge term, plus Z(b) − Z(a), Z(b) being the
// new node's term when attached above b, so that the path sums telescope.
void CharacterScorer::addRegraftGains(const WorkingTree& tree, std::span<const std::int32_t> taxa, int node,
                                      int joint, int sibling, const Reweighting& reweighting,
                                      std::vector<double>& gain) {
    countTree(tree);
    countMoving(taxa);
    if (touched_.empty()) return;
    if (joint >= 0) shiftAncestors(tree, joint, -1);
    orderTree(tree, node, joint, sibling, order_, parentOf_);
    collectTerms(order_[0], reweighting);
    // Terms of states with no moving taxon in them (thirds alone) add only
    // the pairs that the clade's thirds come to split.
    const auto pairing = static_cast<std::size_t>(
        std::stable_partition(terms_.begin(), terms_.end(), [](const Term& t) { return t.pairing != 0; }) -
        terms_.begin());
    joinTerm_.assign(gain.size(), 0.0);
    for (std::size_t slot = 0; slot < order_.size(); ++slot) {
        const int v = order_[slot], a = parentOf_[slot];
        const Count* here = countsOf(v);
        double join = 0, edge = 0;
        for (std::size_t i = 0; i < pairing; ++i) {
            const Term& t = terms_[i];
            const std::int64_t n = here[t.pairIndex];
            const std::int64_t outside = t.allThirds - (t.thirdSign * here[t.thirdIndex] - t.pairSign * n);
            join += t.pairing * static_cast<double>(n * outside);
        }
        if (a >= 0) {
            const Count* above = countsOf(a);
            for (std::size_t i = 0; i < pairing; ++i) {
                const Term& t = terms_[i];
                const std::int64_t n = here[t.pairIndex], besides = above[t.pairIndex] - n;
                const std::int64_t outside =
                    t.allThirds - (t.thirdSign * above[t.thirdIndex] - t.pairSign * above[t.pairIndex]);
                edge += t.pairing * static_cast<double>(besides * outside) - t.thirding * static_cast<double>(n * besides);
            }
            for (std::size_t i = pairing; i < terms_.size(); ++i) {
                const Term& t = terms_[i];
                const std::int64_t n = here[t.pairIndex];
                edge -= t.thirding * static_cast<double>(n * (above[t.pairIndex] - n));
            }
        }
        joinTerm_[static_cast<std::size_t>(v)] = join;
        gain[static_cast<std::size_t>(v)] += edge + join - (a < 0 ? 0.0 : joinTerm_[static_cast<std::size_t>(a)]);
    }
    if (joint >= 0) shiftAncestors(tree, joint, +1);
}

void CharacterScorer::collectRootingTerms(int node, const Reweighting& reweighting) {
    terms_.clear();
    const auto& characters = scores_.characters();
    const Count* inClade = countsOf(node);
    for (const std::size_t index : touched_) {
        const Character& c = characters[index];
        const Count* all = inClade + c.firstCounter;
        const double weight = weightOf(index, reweighting);
        for (int s = 0; s < c.pairStates; ++s) {
            const std::int64_t thirds = c.thirdsOf(all, s);
            if (all[s] < 2 || thirds == 0) continue;
            Term term = termOf(c, s);
            term.allThirds = thirds;
            term.pairing = weight;
            term.inClade = all[s];
            terms_.push_back(term);
        }
    }
}

// Rooted anew above u, the clade's nodes on the path from its root w0 down
// to u's parent wk change: each w_i (i >= 1) becomes the complement of its
// child towards u, w_{i+1}. Only statements with all three taxa in the
// clade change, and per pair state (N of its taxa in the clade, Q thirds) w_i
// held [C(n_i) - C(n_{i+1}) - C(n_o)] × (Q - q_i) and holds
// [C(N - n_{i+1}) - C(n_o) - C(N - n_i)] × q_{i+1}, o being w_{i+1}'s
// sibling and C(m) = m(m-1)/2. The change is put at w_{i+1}.
void CharacterScorer::addRootingGains(const WorkingTree& tree, std::span<const std::int32_t> taxa, int node,
                                      const Reweighting& reweighting, std::vector<double>& gain) {
    countTree(tree);
    countMoving(taxa);
    collectRootingTerms(node, reweighting);
    if (terms_.empty()) return;
    auto pairs = [](std::int64_t m) { return m * (m - 1) / 2; };
    stack_.clear();
    for (const int child : tree.children(node))
        if (child >= tree.taxonCount())
            for (const int grandchild : tree.children(child)) stack_.push_back({grandchild, child});
    while (!stack_.empty()) {
        const auto [b, a] = stack_.back();
        stack_.pop_back();
        const Count* here = countsOf(b);
        const Count* above = countsOf(a);
        double change = 0;
        for (const Term& t : terms_) {
            const std::int64_t all = t.inClade;
            const std::int64_t nb = here[t.pairIndex], na = above[t.pairIndex], no = na - nb;
            const std::int64_t qb = t.thirdSign * here[t.thirdIndex] - t.pairSign * nb;
            const std::int64_t qa = t.thirdSign * above[t.thirdIndex] - t.pairSign * na;
            const std::int64_t held = (pairs(na) - pairs(nb) - pairs(no)) * (t.allThirds - qa);
            const std::int64_t holds = (pairs(all - nb) - pairs(no) - pairs(all - na)) * qb;
            change += t.pairing * static_cast<double>(holds - held);
        }
        gain[static_cast<std::size_t>(b)] += change;
        if (b >= tree.taxonCount())
            for (const int child : tree.children(b)) stack_.push_back({child, b});
    }
}

}  // namespace kelvoran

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
    Character c{weight, codes_.size(), k, -1};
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
        const std::int64_t thirds = c.thirdCounter < 0 ? counters[k + 1] - n
                                    : c.thirdCounter == s ? 0
                                                          : counters[static_cast<std::size_t>(c.thirdCounter)];
        statements += n * (n - 1) / 2 * thirds;
    }
    total_ += weight * static_cast<double>(statements);
    characters_.push_back(c);
}

void CharacterScorer::orderTree(const WorkingTree& tree, int node, int joint, int sibling) {
    order_.clear();
    orderParent_.clear();
    auto standIn = [&](int v) { return v == joint ? sibling : v; };
    std::vector<std::pair<int, std::int32_t>>& stack = stack_;
    stack.assign(1, {standIn(tree.root()), -1});
    while (!stack.empty()) {
        const auto [v, parentSlot] = stack.back();
        stack.pop_back();
        const auto slot = static_cast<std::int32_t>(order_.size());
        order_.push_back(v);
        orderParent_.push_back(parentSlot);
        if (v < tree.taxonCount()) continue;
        for (const int child : tree.children(v))
            if (child != node) stack.push_back({standIn(child), slot});
    }
}

void CharacterScorer::countBelow(const Character& c) {
    const std::size_t width = stride(c);
    counts_.assign(order_.size() * width, 0);
    const int taxa = scores_.taxonCount();
    for (std::size_t slot = order_.size(); slot-- > 0;) {
        std::int64_t* here = counts_.data() + slot * width;
        const int v = order_[slot];
        if (v < taxa) {
            const std::uint8_t code = scores_.codeOf(c, v);
            if (code == CharacterScores::kNotCounted) continue;
            here[code] = 1;
            here[width - 1] = 1;
        }
        if (orderParent_[slot] < 0) continue;
        std::int64_t* above = counts_.data() + static_cast<std::size_t>(orderParent_[slot]) * width;
        for (std::size_t i = 0; i < width; ++i) above[i] += here[i];
    }
}

// Σ over nodes v of pairs_s(v) × thirds outside v, the pairs whose lowest
// common ancestor is v being those below v less those below either child.
std::int64_t CharacterScorer::characterScore(const Character& c) const {
    const std::int64_t* all = countsAt(c, 0);
    std::int64_t held = 0;
    for (std::size_t slot = 0; slot < order_.size(); ++slot) {
        const std::int64_t* here = countsAt(c, slot);
        const int parentSlot = orderParent_[slot];
        for (int s = 0; s < c.pairStates; ++s) {
            const std::int64_t pairs = here[s] * (here[s] - 1) / 2;
            if (pairs == 0) continue;
            held += pairs * (thirdsOf(c, all, s) - thirdsOf(c, here, s));
            if (parentSlot < 0) continue;
            const std::int64_t* above = countsAt(c, static_cast<std::size_t>(parentSlot));
            held -= pairs * (thirdsOf(c, all, s) - thirdsOf(c, above, s));
        }
    }
    return held;
}

double CharacterScorer::weightOf(std::size_t c, const Reweighting& reweighting) const {
    const double weight = scores_.characters()[c].weight;
    if (!reweighting.active) return weight;
    return (mixBits(reweighting.salt ^ ((c + 1) * 0x9E3779B97F4A7C15ULL)) & 3) == 0 ? 2 * weight : weight;
}

double CharacterScorer::score(const WorkingTree& tree, const Reweighting& reweighting) {
    orderTree(tree, -1, -1, -1);
    double held = 0;
    const auto& characters = scores_.characters();
    for (std::size_t c = 0; c < characters.size(); ++c) {
        countBelow(characters[c]);
        held += weightOf(c, reweighting) * static_cast<double>(characterScore(characters[c]));
    }
    return held;
}

double CharacterScorer::scoreTouching(const WorkingTree& tree, std::span<const std::int32_t> taxa,
                                      const Reweighting& reweighting) {
    orderTree(tree, -1, -1, -1);
    double held = 0;
    const auto& characters = scores_.characters();
    for (std::size_t c = 0; c < characters.size(); ++c) {
        moving_.assign(stride(characters[c]), 0);
        if (!countTaxa(characters[c], taxa, moving_.data())) continue;
        countBelow(characters[c]);
        held += weightOf(c, reweighting) * static_cast<double>(characterScore(characters[c]));
    }
    return held;
}

bool CharacterScorer::countTaxa(const Character& c, std::span<const std::int32_t> taxa, std::int64_t* counters) const {
    bool any = false;
    for (const std::int32_t t : taxa) {
        const std::uint8_t code = scores_.codeOf(c, t);
        if (code == CharacterScores::kNotCounted) continue;
        ++counters[code];
        ++counters[stride(c) - 1];
        any = true;
    }
    return any;
}

void CharacterScorer::addRegraftGains(const WorkingTree& tree, std::span<const std::int32_t> taxa, int node, int joint,
                                      int sibling, const Reweighting& reweighting, std::vector<double>& gain) {
    orderTree(tree, node, joint, sibling);
    const auto& characters = scores_.characters();
    for (std::size_t c = 0; c < characters.size(); ++c) {
        moving_.assign(stride(characters[c]), 0);
        if (!countTaxa(characters[c], taxa, moving_.data())) continue;
        countBelow(characters[c]);
        characterGains(characters[c], moving_.data(), weightOf(c, reweighting), gain);
    }
}

// With P (p_s taxa of pair state s, r_s thirds) attached above u: every node
// on the path from the root to u's parent gains p_s × (u's side's sibling
// clade) new pairs but loses none of its thirds outside, every other node
// of the tree has P's thirds outside it, and the new node pairs u's clade
// with P. Per node b below a, the edge term plus Z(b) − Z(a), Z(b) being the
// new node's term when attached above b, so that the path sums telescope.
void CharacterScorer::characterGains(const Character& c, const std::int64_t* moving, double weight,
                                     std::vector<double>& gain) {
    const std::int64_t* all = countsAt(c, 0);
    joinTerm_.assign(order_.size(), 0);
    for (std::size_t slot = 0; slot < order_.size(); ++slot) {
        const std::int64_t* here = countsAt(c, slot);
        std::int64_t term = 0;
        for (int s = 0; s < c.pairStates; ++s)
            if (moving[s] != 0) term += moving[s] * here[s] * (thirdsOf(c, all, s) - thirdsOf(c, here, s));
        joinTerm_[slot] = term;
    }
    gain[static_cast<std::size_t>(order_[0])] += weight * static_cast<double>(joinTerm_[0]);
    for (std::size_t slot = 1; slot < order_.size(); ++slot) {
        const auto parentSlot = static_cast<std::size_t>(orderParent_[slot]);
        const std::int64_t* here = countsAt(c, slot);
        const std::int64_t* above = countsAt(c, parentSlot);
        std::int64_t term = joinTerm_[slot] - joinTerm_[parentSlot];
        for (int s = 0; s < c.pairStates; ++s) {
            const std::int64_t besides = above[s] - here[s];
            term += moving[s] * besides * (thirdsOf(c, all, s) - thirdsOf(c, above, s)) -
                    thirdsOf(c, moving, s) * here[s] * besides;
        }
        gain[static_cast<std::size_t>(order_[slot])] += weight * static_cast<double>(term);
    }
}

}  // namespace kelvoran

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "search/move_scorer.h"
#include "search/search_limits.h"
#include "search/working_tree.h"

namespace kelvoran {

// The statements of a matrix kept per character instead of per triple: a
// character's statements are every pair of taxa in a pair-opening state
// against every third taxon that qualifies for that state, so the weight a
// tree holds of them follows from how many taxa of each kind every clade
// has. Memory grows with taxa × characters, not with the distinct triples
// (which reach n³/2 for a few characters of many taxa).
//
// For one character and a pair state s, a tree holds
//   Σ over internal nodes v of pairs_s(v) × (Q_s − q_s(v)),
// pairs_s(v) being the pairs of state-s taxa whose lowest common ancestor is
// v, Q_s the taxa qualifying as thirds and q_s(v) those below v. Identical
// statements of different characters simply add, so the form scores the
// pooled statements too.
class CharacterScores {
public:
    explicit CharacterScores(int taxonCount) : taxonCount_(taxonCount) {}

    // One character: states per taxon (−1 unknown), the states whose taxa
    // form pairs, and the only state a third may have (−1: any known state
    // other than the pair's).
    void add(double weight, std::span<const std::int8_t> states, std::span<const std::int8_t> pairStates,
             std::int8_t thirdState);

    int taxonCount() const { return taxonCount_; }
    double total() const { return total_; }  // weight of every statement
    double tolerance() const { return tieTolerance(total_, wholeWeights_); }  // scores this close are equal
    // Counters of every character side by side: a clade's taxa counted.
    std::size_t counterWidth() const { return counterWidth_; }

    // How one character's taxa are counted: by counter (0..pairStates−1 the
    // pair states, pairStates every other state that counts) or not at all.
    static constexpr std::uint8_t kNotCounted = 0xFF;
    // Its counters, from firstCounter among counterWidth: one per pair state,
    // one for the other states that count, then their sum.
    struct Character {
        double weight;
        std::size_t firstCode;     // codes[firstCode + taxon]
        std::size_t firstCounter;
        std::uint8_t pairStates;
        std::int8_t thirdCounter;  // −1: thirds are every counted taxon outside the pair's state
        std::size_t width() const { return static_cast<std::size_t>(pairStates) + 2; }
        // Thirds among the taxa counted: every one outside state s, or those of the third state.
        template <class Count>
        std::int64_t thirdsOf(const Count* counters, int s) const {
            if (thirdCounter < 0) return counters[pairStates + 1] - counters[s];
            return thirdCounter == s ? 0 : counters[thirdCounter];
        }
    };
    const std::vector<Character>& characters() const { return characters_; }
    std::uint8_t codeOf(const Character& c, int taxon) const { return codes_[c.firstCode + static_cast<std::size_t>(taxon)]; }

private:
    int taxonCount_;
    std::vector<Character> characters_;
    std::vector<std::uint8_t> codes_;
    std::size_t counterWidth_ = 0;
    double total_ = 0;
    bool wholeWeights_ = true;
};

// Scores trees and regraft positions from a CharacterScores; one per search
// (it holds that search's work space), any number on the same scores.
//
// A search asks many questions of one tree between changes, and a change
// (a move) alters the clades on a few paths to the root only; so the scorer
// keeps, for the tree it last saw, every clade's counters, every node's part
// of each character's score and each character's score, and brings them up
// to date for the nodes whose clade changed. Regraft gains are then read off
// per-node rows kept the same way (see character_gains.cpp).
class CharacterScorer : public MoveScorer {
public:
    explicit CharacterScorer(const CharacterScores& scores);

    void addMoveGains(const WorkingTree& tree, const MovingTaxa& moving, int node, int joint, int sibling,
                      std::vector<double>& gain) override {
        addRegraftGains(tree, moving.taxa, node, joint, sibling, reweighting_, gain);
        if (node >= 0) addRootingGains(tree, moving.taxa, node, reweighting_, gain);
    }
    double heldAcross(const WorkingTree& tree, const MovingTaxa& moving) override {
        return scoreTouching(tree, moving.taxa, reweighting_);
    }
    double score(const WorkingTree& tree) override { return score(tree, Reweighting{}); }

    // Weight the tree (every taxon in it, or those placed so far) holds.
    double score(const WorkingTree& tree, const Reweighting& reweighting);
    // The same, of the characters in which one of taxa counts: moving those
    // taxa changes no other character's score.
    double scoreTouching(const WorkingTree& tree, std::span<const std::int32_t> taxa, const Reweighting& reweighting);

    // Adds to gain, for the clade below node (taxa: its taxa) pruned from the
    // tree, what attaching it above each node of the remaining tree scores:
    // the sum of gain along the path from the root to a node is that score,
    // up to a constant. Called with the clade still attached below joint,
    // whose place its sibling takes once pruned; for a taxon not yet in the
    // tree, node and joint are −1.
    void addRegraftGains(const WorkingTree& tree, std::span<const std::int32_t> taxa, int node, int joint, int sibling,
                         const Reweighting& reweighting, std::vector<double>& gain);

    // Per node of the (whole or partial) tree, the weight held of the
    // statements whose pair's lowest common ancestor it is: it depends on
    // the clades of the node and its children alone, and sums to the score.
    void heldPerNode(const WorkingTree& tree, std::vector<double>& held) override;

    // Adds to gain, at the nodes inside the clade below node (taxa: its
    // taxa), what rooting that clade anew on the edge above each scores:
    // the sum of gain from node down to u is the change of rooting it above
    // u (nothing goes to node or its children: rooted above either is the
    // present rooting).
    void addRootingGains(const WorkingTree& tree, std::span<const std::int32_t> taxa, int node,
                         const Reweighting& reweighting, std::vector<double>& gain);

private:
    using Character = CharacterScores::Character;
    using Count = std::int32_t;

    // Brings the counters (and marks what depends on them) up to the tree.
    void countTree(const WorkingTree& tree);
    void countAfresh(const WorkingTree& tree);
    // Recounts the nodes above those whose parent changed; false when too
    // many changed (or taxa came or went) for that to pay.
    bool countChanges(const WorkingTree& tree);
    void sumChildren(const WorkingTree& tree, int v);
    bool inTree(const WorkingTree& tree, int v) const { return tree.parent(v) != -1 || v == tree.root(); }
    // Each character's score and every node's part of it, for the tree counted.
    void refreshScores(const WorkingTree& tree);
    std::int64_t nodeTerm(const WorkingTree& tree, const Character& c, int v) const;
    void setNodeTerms(const WorkingTree& tree, int v, bool track);
    // The tree without node (joint standing for sibling, −1: the whole
    // tree) in preorder into order, each node's parent into parents.
    void orderTree(const WorkingTree& tree, int node, int joint, int sibling, std::vector<std::int32_t>& order,
                   std::vector<std::int32_t>& parents);
    // taxa counted per character into moving_ (the counters of clade, their
    // node in the tree counted, when known); the characters in which one
    // counts into touched_.
    void countMoving(std::span<const std::int32_t> taxa, int clade = -1);

    // The regraft rows (character_gains.cpp).
    void refreshRows(const WorkingTree& tree);
    void setRows(const WorkingTree& tree, std::size_t first, std::size_t last);
    void sumRows(const Reweighting& reweighting);
    void collectPathCorrection(const Reweighting& reweighting);
    double pathCorrection(int u) const;
    void gainsOnThePath(const WorkingTree& tree, int joint, int sibling, const Reweighting& reweighting);

    double weightOf(std::size_t c, const Reweighting& reweighting) const;
    Count* countsOf(int node) { return counts_.data() + static_cast<std::size_t>(node) * scores_.counterWidth(); }
    const Count* countsOf(int node) const {
        return counts_.data() + static_cast<std::size_t>(node) * scores_.counterWidth();
    }
    bool narrowRows() const { return scores_.taxonCount() <= kMostTaxaForNarrowRows; }
    template <class Row>
    void setRowsIn(std::vector<Row>& rows, const WorkingTree& tree, std::size_t first, std::size_t last);
    template <class Row>
    void sumRowsIn(const std::vector<Row>& rows, const Reweighting& reweighting);

    const CharacterScores& scores_;
    std::size_t nodes_;
    // Per node of the tree last counted: its counters (all characters side by side).
    std::vector<Count> counts_;
    std::vector<std::int32_t> countedParents_;
    int countedRoot_ = -1;
    // Nodes whose clade changed with the last count, and work space for it.
    std::vector<std::int32_t> changed_, dirty_, depth_;
    std::vector<char> isDirty_;
    // Per node × character, that node's part of the character's score, and
    // the scores; valid when scoresValid_.
    std::vector<std::int64_t> nodeTerms_, characterScores_;
    bool scoresValid_ = false;
    // Counter-major rows (counter × node) the regraft gains are read from,
    // in 16 bits while they fit (narrowRows()), and the nodes whose entries
    // are stale.
    std::vector<std::uint16_t> narrow_;
    std::vector<std::int32_t> wide_;
    std::vector<std::int32_t> staleRows_;
    std::vector<char> isStale_;
    bool rowsAllStale_ = true;
    std::vector<double> rowSum_;
    // The path correction as factors of a sibling's counters.
    std::vector<std::size_t> correctionIndex_;
    std::vector<double> correctionFactor_;
    // The pruned tree, the moving taxa's counters and the characters they touch.
    std::vector<std::int32_t> order_, parentOf_;
    std::vector<std::int64_t> moving_;
    std::vector<std::size_t> touched_;
    std::vector<std::size_t> rooting_;  // the characters a rooting changes, and their weights
    std::vector<double> rootingWeight_;
    std::vector<std::pair<int, int>> stack_;
};

}  // namespace kelvoran

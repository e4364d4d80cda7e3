#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "search/move_scorer.h"
#include "search/search_control.h"
#include "search/triple_index.h"
#include "search/working_tree.h"

namespace kelvoran {

// What one replicate is asked to do; the same for every replicate of a search.
struct ReplicatePlan {
    std::uint64_t seed = 1;
    int ratchetIterations = 0;
    std::size_t maxTrees = 100;
    double tolerance = 0;
    bool hasWeight = true;
    // Tests only: added to the gain the walks claim for every move other
    // than leaving the tree as it is, as a fault in them would be.
    double claimedGainError = 0;
};

struct ReplicateOutcome {
    bool finished = false;
    double score = 0;
    std::vector<std::string> codes;  // the best trees it found, as tree codes (at most maxTrees)
    bool limitReached = false;       // more trees of its score exist than maxTrees
    bool moveCapReached = false;     // a descent stopped at its cap of moves
};

// One replicate at a time, with the buffers it reuses: random addition, then
// tree bisection and reconnection (TBR: a clade pruned, rooted anew on any of
// its edges and put back anywhere) until no move raises the score, and the
// ratchet (a random part of the statements counted twice, a descent, then a
// descent on the true weights, kept when no worse). Afterwards, once for the
// best trees of all replicates, the plateau.
//
// Moves are scored without rescanning the statements: the scorer adds, at
// each node of the tree without the pruned clade P, what attaching P there
// gains, and at each node of P what rooting P there gains, so that one walk
// down the remaining tree sums the score of every regraft position and one
// walk down P the score of every rooting; the best move is the best of each,
// added (see TripleScorer and CharacterScorer). A move is made only when the
// statements it changes, counted afresh on the moved tree, hold more: a
// fault in that bookkeeping can stop the descent early but never keep it
// going.
class ReplicateSearch {
public:
    // progress: the replicates' share done so far, reported by the calling
    // thread's search while it runs (null for the others).
    ReplicateSearch(std::unique_ptr<MoveScorer> scorer, int taxonCount, const ReplicatePlan& plan,
                    SearchControl& control, std::function<double()> progress);
    // Scoring the triples of the index.
    ReplicateSearch(const TripleIndex& triples, const ReplicatePlan& plan, SearchControl& control,
                    std::function<double()> progress);

    // Replicate number `replicate`: its random numbers come from the seed and
    // that number alone.
    ReplicateOutcome run(std::uint64_t replicate);

    // Every tree of the starting trees' score (all the same) reached from
    // them by TBR moves (the plateau), up to maxTrees, or those
    // of a better score met on the way; finished unless cancelled.
    ReplicateOutcome swapPlateau(const std::vector<std::string>& starts);

    // The tree a code describes, rearranged until no move raises its score
    // (no ratchet); finished unless cancelled.
    ReplicateOutcome descendFrom(const std::string& code);

    // Tests only: on the tree of `code`, every rearrangement of the clade
    // below node with the change of score the walks claim for it.
    struct ClaimedMove {
        int rooting;   // P rooted on the edge above it; -1: as it is
        int position;  // P attached above it (node ids as parentsOfCode gives them)
        double change;
    };
    std::vector<ClaimedMove> claimedMoves(const std::string& code, int node);

private:
    MovingTaxa movingTaxa() const { return {placed_, moving_, movingTaxa_}; }
    void collectMoveGains(int node);
    template <class Visit>
    void walkBelow(int top, Visit&& visit);
    template <class Visit>
    void walkRootings(int node, Visit&& visit);
    std::pair<int, double> bestPosition(int current, double* atCurrent);
    std::pair<int, double> bestRooting(int node);
    bool addTaxa(const std::vector<int>& order);
    void markMoving(int node);
    void clearMoving();
    double heldAcross();
    bool rearrange(int node);
    bool descend(ReplicateOutcome& outcome);
    bool ratchet(std::mt19937_64& random, ReplicateOutcome& outcome);
    bool plateau(std::vector<std::string>& queue, ReplicateOutcome& outcome);
    bool plateauNeighbours(int node, double current, std::vector<std::string>& queue, ReplicateOutcome& outcome,
                           bool& better);
    bool offerNeighbour(int node, int position, int joint, double score, std::vector<std::string>& queue,
                        ReplicateOutcome& outcome);
    double score();
    bool stopping();

    std::unique_ptr<MoveScorer> scorer_;
    int taxonCount_;
    const ReplicatePlan plan_;
    SearchControl& control_;
    std::function<double()> progress_;
    WorkingTree tree_;
    std::vector<char> placed_, moving_;
    std::vector<std::int32_t> movingTaxa_;
    std::vector<double> gain_;
    std::vector<std::pair<int, double>> stack_;
    std::vector<std::pair<int, double>> positions_, rootings_;  // the plateau's moves that lose nothing
    std::unordered_set<std::string> seen_;  // the plateau's trees so far
    double plateauScore_ = 0;               // the plateau's score, counted on its first tree
    std::vector<double> queueScores_;       // per queued tree, the score its moves claim for it
};

}  // namespace kelvoran

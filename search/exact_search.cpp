/*
 * Solves the tree search exactly by dynamic programming over every subset of taxa, each held as a
 * 32-bit mask with one table entry per mask. scoreAllSets goes up by set size: a SplitScanner
 * finds each set's best splits, and the set gets its lost weight and its count of optimal trees.
 * countTreesAbove then goes down from the full set, counting for each cluster of an optimal tree
 * the ways to complete the tree above it. Those two counts give the strict consensus. treesOf
 * lists up to maxTrees optimal trees by combining memoised lists for the two sides.
 */
#include "search/exact_search.h"

#include <bit>
#include <map>
#include <mutex>

#include "search/split_scanner.h"

namespace kelvoran {

namespace {

// Below this much work (subsets scanned) a level is not worth a thread.
constexpr double kParallelLevelWork = 1 << 18;

// Every subset mask of n taxa, grouped by size: size s at [start[s], start[s+1]).
struct SubsetsBySize {
    std::vector<std::uint32_t> masks;
    std::vector<std::size_t> start;
};

// Counting sort by popcount: start[s+1] first counts the sets of size s, prefix sums turn counts
// into starts, and next hands out slots. For 3 taxa the sizes count 1, 3, 3, 1 and start becomes
// 0, 1, 4, 7, 8.
SubsetsBySize subsetsBySize(int taxonCount) {
    const std::uint32_t subsetCount = std::uint32_t{1} << taxonCount;
    SubsetsBySize levels;
    levels.start.assign(static_cast<std::size_t>(taxonCount) + 2, 0);
    for (std::uint32_t mask = 0; mask < subsetCount; ++mask) ++levels.start[static_cast<std::size_t>(std::popcount(mask)) + 1];
    for (std::size_t s = 1; s < levels.start.size(); ++s) levels.start[s] += levels.start[s - 1];
    levels.masks.resize(subsetCount);
    std::vector<std::size_t> next(levels.start.begin(), levels.start.end() - 1);
    // Masks are placed in increasing order, so each size's sets stay ascending.
    for (std::uint32_t mask = 0; mask < subsetCount; ++mask) levels.masks[next[static_cast<std::size_t>(std::popcount(mask))]++] = mask;
    return levels;
}

// Puts each statement's weight in an n³ table indexed by the pair's two taxa, in both orders, and
// the third. Cells with no statement, including repeated taxa, stay 0.
StatementCube cubeOf(const TripleTable& table) {
    StatementCube cube;
    cube.taxonCount = table.taxonCount();
    const auto n = static_cast<std::size_t>(table.taxonCount());
    cube.weight.assign(n * n * n, 0);
    auto put = [&](int x, int y, int third, double weight) {
        const auto a = static_cast<std::size_t>(x), b = static_cast<std::size_t>(y), k = static_cast<std::size_t>(third);
        cube.weight[(a * n + b) * n + k] = weight;
        cube.weight[(b * n + a) * n + k] = weight;
    };
    // outA is the weight with a as the third, so b and c form the pair; outB and outC follow the
    // same pattern.
    table.forEach([&](int a, int b, int c, const TripleWeights& w) {
        put(b, c, a, w.outA);
        put(a, c, b, w.outB);
        put(a, b, c, w.outC);
    });
    return cube;
}

std::vector<std::int32_t> taxaOf(std::uint32_t mask) {
    std::vector<std::int32_t> taxa;
    // mask &= mask − 1 clears the lowest set bit, so taxa come out in increasing order.
    for (; mask != 0; mask &= mask - 1) taxa.push_back(std::countr_zero(mask));
    return taxa;
}

Tree treeOfClusters(int taxonCount, const std::vector<std::uint32_t>& clusters) {
    std::vector<std::vector<std::int32_t>> lists;
    lists.reserve(clusters.size());
    for (auto c : clusters) lists.push_back(taxaOf(c));
    return *Tree::fromClusters(taxonCount, std::move(lists));
}

class ExactSearch {
public:
    ExactSearch(const TripleTable& statements, const SearchSettings& settings, SearchControl& control)
        : statements_(statements),
          settings_(settings),
          control_(control),
          n_(statements.taxonCount()),
          full_((std::uint32_t{1} << n_) - 1),
          tolerance_(statements.tolerance()),
          cube_(cubeOf(statements)),
          lost_(std::size_t{1} << n_, 0.0),
          levels_(subsetsBySize(n_)) {
        // Scanners and sides buffers are indexed by worker number, so no two threads share scan
        // scratch space.
        const int threads = control.threadCount();
        scanners_.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) scanners_.emplace_back(cube_, lost_);
        sides_.resize(static_cast<std::size_t>(threads));
    }

    SearchResult run() {
        SearchResult result;
        result.exact = true;
        result.total = statements_.total();
        result.consensus = Tree::star(n_);
        if (!statements_.hasWeight()) {
            // Nothing to hold: every tree is optimal and no cluster is in all.
            result.optimalTreeCount = rootedBinaryTreeCount(n_);
        } else {
            if (!scoreAllSets() || !countTreesAbove()) {
                result.cancelled = true;
                return result;
            }
            // lost_[full_] is what the best tree gives up of the total, so the difference is the
            // weight it holds.
            result.score = statements_.total() - lost_[full_];
            result.optimalTreeCount = count_[full_];
            result.consensus = consensusOfOptimalTrees();
            // above_ serves only the consensus; clearing it frees its 2^n entries before trees are
            // listed.
            above_ = {};
        }
        if (!listTrees(result.trees)) result.cancelled = true;
        result.treesFound = result.trees.size();
        return result;
    }

private:
    // A set of size s has 2^s subsets, the candidate sides. For example, the 3 sets of 2 taxa
    // weigh 3·4 = 12.
    double subsetsScanned(int size) const {
        const auto s = static_cast<std::size_t>(size);
        return static_cast<double>(levels_.start[s + 1] - levels_.start[s]) * static_cast<double>(std::uint64_t{1} << size);
    }

    // Runs body(scanner, sides, set) for every set of the given size, on as
    // many threads as the level's work is worth; false when cancelled.
    template <class Body>
    bool forEachSetOfSize(int size, double workBefore, double workAll, double progressFrom, double progressTo, Body body) {
        const std::size_t begin = levels_.start[static_cast<std::size_t>(size)];
        const std::size_t count = levels_.start[static_cast<std::size_t>(size) + 1] - begin;
        // Levels below kParallelLevelWork run on one thread.
        const int threads = subsetsScanned(size) >= kParallelLevelWork ? static_cast<int>(scanners_.size()) : 1;
        std::atomic<std::size_t> done{0};
        bool cancelled = false;
        forEachIndex(
            count, threads,
            [&](int worker, std::size_t index) {
                if (control_.cancelled()) return false;
                body(scanners_[static_cast<std::size_t>(worker)], sides_[static_cast<std::size_t>(worker)], levels_.masks[begin + index]);
                // done is read only by progress reports.
                done.fetch_add(1, std::memory_order_relaxed);
                return true;
            },
            [&] {
                control_.report([&] {
                    // Work done so far, including the finished share of this level, maps linearly
                    // onto the range from progressFrom to progressTo.
                    const double level = static_cast<double>(done.load()) / static_cast<double>(count) * subsetsScanned(size);
                    return progressFrom + (progressTo - progressFrom) * (workBefore + level) / workAll;
                });
            });
        cancelled = control_.cancelled();
        return !cancelled;
    }

    // best(S), kept as lost(S) = within(S) - best(S), and count(S) for every set, smaller sets first.
    bool scoreAllSets() {
        count_.assign(lost_.size(), 0);
        // A single taxon has one tree and loses nothing, since lost_ starts at 0.
        for (std::uint32_t t = 0; t < static_cast<std::uint32_t>(n_); ++t) count_[std::uint32_t{1} << t] = 1;
        double workAll = 0;
        for (int size = 2; size <= n_; ++size) workAll += subsetsScanned(size);
        double workBefore = 0;
        // A set's sides are strictly smaller sets, finished at earlier levels. So the sets within
        // a level depend only on earlier levels and run in parallel, each writing its own entries.
        for (int size = 2; size <= n_; ++size) {
            const bool finished = forEachSetOfSize(size, workBefore, workAll, 0.0, 0.9,
                                                   [&](SplitScanner& scanner, std::vector<std::uint32_t>& sides, std::uint32_t set) {
                const SetScore score = scanner.scan(set, tolerance_, sides);
                lost_[set] = score.within - score.best;
                TreeCount trees = 0;
                // Each optimal split adds trees on one side times trees on the other. A split {a}
                // | {b,c} with count({b,c}) = 1 adds 1.
                for (auto side : sides) trees += count_[side] * count_[set ^ side];
                count_[set] = trees;
            });
            if (!finished) return false;
            workBefore += subsetsScanned(size);
        }
        return true;
    }

    // above(C) for every cluster of an optimal tree, larger sets first.
    bool countTreesAbove() {
        above_.assign(lost_.size(), 0);
        above_[full_] = 1;
        std::mutex passing;
        // Progress as if every set were reached; only those of optimal trees are.
        double workAll = 0;
        for (int size = 2; size <= n_; ++size) workAll += subsetsScanned(size);
        double workBefore = 0;
        // Largest first: a set's parent clusters are larger, so above_[set] is complete before it
        // is read.
        for (int size = n_; size >= 2; --size) {
            const bool finished = forEachSetOfSize(size, workBefore, workAll, 0.9, 0.99,
                                                   [&](SplitScanner& scanner, std::vector<std::uint32_t>& sides, std::uint32_t set) {
                const TreeCount above = above_[set];
                // A set with nothing above it is in no optimal tree; it is skipped and passes
                // nothing down.
                if (above == 0) return;
                scanner.scan(set, tolerance_, sides);
                // Different sets of one level can share a side, so their additions are serialised.
                const std::lock_guard lock(passing);
                for (auto side : sides) {
                    // Each way to complete the tree above set, times each tree on the other side,
                    // completes the tree above this side.
                    above_[side] += above * count_[set ^ side];
                    above_[set ^ side] += above * count_[side];
                }
            });
            if (!finished) return false;
            workBefore += subsetsScanned(size);
        }
        return true;
    }

    Tree consensusOfOptimalTrees() const {
        std::vector<std::uint32_t> clusters;
        const TreeCount all = count_[full_];
        for (std::uint32_t set = 1; set < full_; ++set)
            if (above_[set] != 0 && std::popcount(set) >= 2 && above_[set] * count_[set] == all) clusters.push_back(set);
        return treeOfClusters(n_, clusters);
    }

    // The first maxTrees optimal trees of a set, each as its clusters (the
    // set itself among them), in the listing order; memoised, as one set can
    // turn up below several splits.
    const std::vector<std::vector<std::uint32_t>>* treesOf(std::uint32_t set) {
        auto found = listed_.find(set);
        if (found != listed_.end()) return &found->second;
        std::vector<std::vector<std::uint32_t>> trees;
        // A single taxon has one tree with no clusters.
        if (std::popcount(set) == 1) {
            trees.emplace_back();
        } else {
            // nullptr marks cancellation and passes up through every caller.
            if (control_.cancelled()) return nullptr;
            std::vector<std::uint32_t> sides;
            // Listing runs only on the calling thread, so scanner 0 is used.
            scanners_[0].scan(set, tolerance_, sides);
            // listTrees returns before listing when maxTrees ≤ 0, and this std::max keeps the
            // limit at least 1.
            const auto limit = static_cast<std::size_t>(std::max(settings_.maxTrees, 1));
            for (auto side : sides) {
                // left and right point into listed_, a std::map, whose elements stay in place
                // while the recursive calls insert more.
                const auto* left = treesOf(side);
                const auto* right = left ? treesOf(set ^ side) : nullptr;
                if (right == nullptr) return nullptr;
                for (const auto& a : *left) {
                    for (const auto& b : *right) {
                        if (trees.size() == limit) break;
                        // A tree is the left side's clusters, then the right side's, then set
                        // itself as the root cluster.
                        auto& tree = trees.emplace_back(a);
                        tree.insert(tree.end(), b.begin(), b.end());
                        tree.push_back(set);
                    }
                }
                if (trees.size() == limit) break;
            }
        }
        return &listed_.emplace(set, std::move(trees)).first->second;
    }

    bool listTrees(std::vector<Tree>& out) {
        if (settings_.maxTrees <= 0) return true;
        const auto* trees = treesOf(full_);
        if (trees == nullptr) return false;
        for (const auto& clusters : *trees) out.push_back(treeOfClusters(n_, clusters));
        // The memo serves one listing only; clearing it frees its memory.
        listed_.clear();
        return true;
    }

    const TripleTable& statements_;
    const SearchSettings& settings_;
    SearchControl& control_;
    const int n_;
    const std::uint32_t full_;
    const double tolerance_;
    const StatementCube cube_;
    std::vector<double> lost_;
    std::vector<TreeCount> count_;
    std::vector<TreeCount> above_;
    const SubsetsBySize levels_;
    std::vector<SplitScanner> scanners_;
    std::vector<std::vector<std::uint32_t>> sides_;
    std::map<std::uint32_t, std::vector<std::vector<std::uint32_t>>> listed_;
};

}  // namespace

SearchResult exactSearch(const TripleTable& statements, const SearchSettings& settings, SearchControl& control) {
    return ExactSearch(statements, settings, control).run();
}

}  // namespace kelvoran

/*
 * Builds and queries Tree. fromParents checks a parent array, lays each node's children out in one
 * row of childList_ indexed by childStart_, sorts each row by the smallest taxon below, and ends
 * with buildIndex. fromClusters and star both finish through fromParents, so their trees get the
 * index too. holds compares lowest-common-ancestor depths, which ancestorDepth reads from the
 * Euler tour's sparse table.
 */
#include "search/tree.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace kelvoran {

std::optional<Tree> Tree::fromParents(int taxonCount, std::vector<std::int32_t> parents) {
    if (taxonCount < 0 || parents.size() < static_cast<std::size_t>(taxonCount)) return std::nullopt;
    // With no taxa, only an empty parent array is accepted, and it gives the default tree with
    // root -1.
    if (taxonCount == 0) return parents.empty() ? std::optional<Tree>(Tree()) : std::nullopt;
    const auto nodeCount = static_cast<std::int32_t>(parents.size());

    Tree tree;
    tree.taxonCount_ = taxonCount;
    std::vector<std::int32_t> childCount(parents.size(), 0);
    for (std::int32_t v = 0; v < nodeCount; ++v) {
        const std::int32_t p = parents[static_cast<std::size_t>(v)];
        if (p == -1) {
            if (tree.root_ != -1) return std::nullopt;
            tree.root_ = v;
        } else if (p < 0 || p >= nodeCount || p == v) {
            return std::nullopt;
        } else {
            ++childCount[static_cast<std::size_t>(p)];
        }
    }
    if (tree.root_ == -1) return std::nullopt;
    for (std::int32_t v = 0; v < nodeCount; ++v) {
        const auto c = childCount[static_cast<std::size_t>(v)];
        // With two taxa, parents {2, 2, 3, -1} fails here, because node 3 has the single child 2.
        if (v < taxonCount ? c != 0 : c < 2) return std::nullopt;
    }

    tree.childStart_.assign(parents.size() + 1, 0);
    // Prefix sums of the child counts give each row's start; e.g. counts {0,0,2} make childStart_
    // {0,0,0,2}.
    for (std::size_t v = 0; v < parents.size(); ++v) tree.childStart_[v + 1] = tree.childStart_[v] + childCount[v];
    // Every node but the root is a child of one node, so the list holds nodeCount - 1 entries.
    tree.childList_.assign(static_cast<std::size_t>(nodeCount - 1), 0);
    std::vector<std::int32_t> filled(tree.childStart_.begin(), tree.childStart_.end() - 1);
    for (std::int32_t v = 0; v < nodeCount; ++v)
        if (v != tree.root_) tree.childList_[static_cast<std::size_t>(filled[static_cast<std::size_t>(parents[static_cast<std::size_t>(v)])]++)] = v;
    tree.parents_ = std::move(parents);

    // Every node must be reached from the root (no cycles hanging apart).
    std::vector<std::int32_t> order{tree.root_};
    for (std::size_t i = 0; i < order.size() && order.size() <= tree.parents_.size(); ++i)
        for (auto c : tree.children(order[i])) order.push_back(c);
    // Nodes in a cycle have their parents only inside it, so the walk from the root never reaches
    // them and the count falls short.
    if (order.size() != tree.parents_.size()) return std::nullopt;

    // Children in the order of the smallest taxon below them, so that text
    // written from the tree does not depend on how its nodes were numbered.
    std::vector<std::int32_t> smallest(tree.parents_.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto v = *it;
        auto& s = smallest[static_cast<std::size_t>(v)];
        // Internal nodes start at taxonCount, above every taxon, so only the taxa below them lower
        // the value.
        s = v < taxonCount ? v : taxonCount;
        for (auto c : tree.children(v)) s = std::min(s, smallest[static_cast<std::size_t>(c)]);
    }
    for (std::int32_t v = taxonCount; v < nodeCount; ++v) {
        auto begin = tree.childList_.begin() + tree.childStart_[static_cast<std::size_t>(v)];
        auto end = tree.childList_.begin() + tree.childStart_[static_cast<std::size_t>(v) + 1];
        std::sort(begin, end, [&](std::int32_t a, std::int32_t b) {
            return smallest[static_cast<std::size_t>(a)] < smallest[static_cast<std::size_t>(b)];
        });
    }
    tree.buildIndex();
    return tree;
}

std::span<const std::int32_t> Tree::children(int node) const {
    const auto v = static_cast<std::size_t>(node);
    return {childList_.data() + childStart_[v], childList_.data() + childStart_[v + 1]};
}

void Tree::buildIndex() {
    std::vector<std::int32_t> tour;
    firstVisit_.assign(static_cast<std::size_t>(taxonCount_), 0);
    struct Visit {
        std::int32_t node, depth;
        std::size_t nextChild;
    };
    std::vector<Visit> stack{{root_, 0, 0}};
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.nextChild == 0 && top.node < taxonCount_) firstVisit_[static_cast<std::size_t>(top.node)] = static_cast<std::int32_t>(tour.size());
        // A node's depth is appended on entry and after each return from a child, so the tour has
        // 2 * nodeCount - 1 entries. Between the first visits of two taxa, the least depth is that
        // of their lowest common ancestor.
        tour.push_back(top.depth);
        const auto kids = children(top.node);
        if (top.nextChild < kids.size()) {
            const Visit next{kids[top.nextChild++], top.depth + 1, 0};
            stack.push_back(next);
        } else {
            stack.pop_back();
        }
    }
    minDepth_.assign(1, std::move(tour));
    for (std::size_t span = 2; span <= minDepth_[0].size(); span *= 2) {
        const auto& below = minDepth_.back();
        std::vector<std::int32_t> level(minDepth_[0].size() - span + 1);
        // Level k covers windows of 2^k entries and is built from two adjacent half-windows of the
        // level below; e.g. tour depths {0,1,0} give level 1 = {0,0}.
        for (std::size_t i = 0; i < level.size(); ++i) level[i] = std::min(below[i], below[i + span / 2]);
        minDepth_.push_back(std::move(level));
    }
}

int Tree::ancestorDepth(int a, int b) const {
    auto l = static_cast<std::size_t>(firstVisit_[static_cast<std::size_t>(a)]);
    auto r = static_cast<std::size_t>(firstVisit_[static_cast<std::size_t>(b)]);
    if (l > r) std::swap(l, r);
    // level is floor(log2) of the range length, and two windows of 2^level cover [l, r]: one
    // starts at l and the other ends at r. E.g. l = 2 and r = 6 give length 5, level 2, and
    // windows starting at 2 and 3.
    const auto level = static_cast<std::size_t>(std::bit_width(r - l + 1) - 1);
    const auto& depths = minDepth_[level];
    return std::min(depths[l], depths[r + 1 - (std::size_t{1} << level)]);
}

std::vector<std::vector<std::int32_t>> Tree::clusters() const {
    std::vector<std::vector<std::int32_t>> below(parents_.size());
    for (std::int32_t t = 0; t < taxonCount_; ++t) {
        // Walking up from each taxon adds it to every ancestor; taxa are taken in ascending order,
        // so each list comes out sorted.
        for (auto v = parent(t); v != -1; v = parent(v)) below[static_cast<std::size_t>(v)].push_back(t);
    }
    std::vector<std::vector<std::int32_t>> result;
    for (std::int32_t v = taxonCount_; v < nodeCount(); ++v)
        if (v != root_) result.push_back(std::move(below[static_cast<std::size_t>(v)]));
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<Tree> Tree::fromClusters(int taxonCount, std::vector<std::vector<std::int32_t>> clusters) {
    if (taxonCount < 0) return std::nullopt;
    if (taxonCount <= 1) return fromParents(taxonCount, std::vector<std::int32_t>(static_cast<std::size_t>(taxonCount), -1));
    for (auto& c : clusters) {
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        if (!c.empty() && (c.front() < 0 || c.back() >= taxonCount)) return std::nullopt;
    }
    std::erase_if(clusters, [&](const auto& c) { return c.size() < 2 || c.size() == static_cast<std::size_t>(taxonCount); });
    // Larger clusters come first, so any cluster that holds another is placed before it. Equal
    // sizes are sorted lexicographically, so duplicates sit together for unique.
    std::sort(clusters.begin(), clusters.end(), [](const auto& a, const auto& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());

    // Larger clusters first: each one hangs below the node that holds all its
    // taxa so far, which must be one node, or two clusters overlap.
    const std::int32_t root = taxonCount;
    std::vector<std::int32_t> parents(static_cast<std::size_t>(taxonCount) + 1, root);
    parents[static_cast<std::size_t>(root)] = -1;
    for (const auto& cluster : clusters) {
        const auto node = static_cast<std::int32_t>(parents.size());
        // With 4 taxa and root 4, {0,1,2} becomes node 5; then {2,3} fails because taxon 2 hangs
        // from 5 while taxon 3 still hangs from 4.
        const auto holder = parents[static_cast<std::size_t>(cluster.front())];
        for (auto t : cluster) {
            if (parents[static_cast<std::size_t>(t)] != holder) return std::nullopt;
            parents[static_cast<std::size_t>(t)] = node;
        }
        // The new node hangs from the holder, and its index is parents.size() before this push,
        // matching node.
        parents.push_back(holder);
    }
    return fromParents(taxonCount, std::move(parents));
}

Tree Tree::star(int taxonCount) { return *fromClusters(taxonCount, {}); }

}  // namespace kelvoran

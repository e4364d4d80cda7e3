#include "search/working_tree.h"

namespace kelvoran {

WorkingTree::WorkingTree(int taxonCount)
    : taxonCount_(taxonCount),
      nextInternal_(taxonCount),
      parent_(static_cast<std::size_t>(2 * taxonCount - 1), -1),
      children_(parent_.size(), {-1, -1}),
      leafPosition_(static_cast<std::size_t>(taxonCount), 0),
      rangeBegin_(parent_.size(), 0),
      rangeEnd_(parent_.size(), 0),
      toward_(static_cast<std::size_t>(taxonCount) * static_cast<std::size_t>(taxonCount), -1) {}

void WorkingTree::reset(int first, int second) {
    std::fill(parent_.begin(), parent_.end(), -1);
    std::fill(children_.begin(), children_.end(), std::array<std::int32_t, 2>{-1, -1});
    nextInternal_ = taxonCount_;
    root_ = second;
    reserveInternalNode();
    attachAbove(first, second, taxonCount_, true);
    reindex();
}

void WorkingTree::attachAbove(int subtree, int node, int joint, bool subtreeFirst) {
    const int above = parent(node);
    if (above == -1) {
        root_ = joint;
    } else {
        auto& slots = children_[static_cast<std::size_t>(above)];
        slots[slots[0] == node ? 0 : 1] = joint;
    }
    parent_[static_cast<std::size_t>(joint)] = above;
    children_[static_cast<std::size_t>(joint)] = subtreeFirst ? std::array<std::int32_t, 2>{subtree, node}
                                                              : std::array<std::int32_t, 2>{node, subtree};
    parent_[static_cast<std::size_t>(node)] = joint;
    parent_[static_cast<std::size_t>(subtree)] = joint;
}

WorkingTree::Detached WorkingTree::detach(int subtree) {
    const int joint = parent(subtree);
    const auto& slots = children_[static_cast<std::size_t>(joint)];
    const bool first = slots[0] == subtree;
    const int sibling = first ? slots[1] : slots[0];
    const int above = parent(joint);
    if (above == -1) {
        root_ = sibling;
    } else {
        auto& aboveSlots = children_[static_cast<std::size_t>(above)];
        aboveSlots[aboveSlots[0] == joint ? 0 : 1] = sibling;
    }
    parent_[static_cast<std::size_t>(sibling)] = above;
    parent_[static_cast<std::size_t>(subtree)] = -1;
    parent_[static_cast<std::size_t>(joint)] = -1;
    return {joint, sibling, first};
}

void WorkingTree::reindex() {
    leafOrder_.clear();
    // Depth first, children in slot order; a node's range closes when it is
    // left.
    std::vector<std::pair<std::int32_t, int>> stack{{root_, 0}};
    while (!stack.empty()) {
        auto& [node, visited] = stack.back();
        const auto v = static_cast<std::size_t>(node);
        if (node < taxonCount_) {
            rangeBegin_[v] = static_cast<std::int32_t>(leafOrder_.size());
            leafPosition_[v] = rangeBegin_[v];
            leafOrder_.push_back(node);
            rangeEnd_[v] = rangeBegin_[v] + 1;
            stack.pop_back();
            continue;
        }
        if (visited == 0) rangeBegin_[v] = static_cast<std::int32_t>(leafOrder_.size());
        if (visited == 2) {
            rangeEnd_[v] = static_cast<std::int32_t>(leafOrder_.size());
            stack.pop_back();
            continue;
        }
        const int child = children_[v][static_cast<std::size_t>(visited++)];
        stack.emplace_back(child, 0);
    }
    const auto n = static_cast<std::size_t>(taxonCount_);
    for (std::int32_t v = taxonCount_; v < nextInternal_; ++v) {
        const auto& [left, right] = children_[static_cast<std::size_t>(v)];
        if (left == -1 || (parent(v) == -1 && v != root_)) continue;  // not in the tree
        for (auto x : taxaBelow(left))
            for (auto y : taxaBelow(right)) {
                toward_[static_cast<std::size_t>(x) * n + static_cast<std::size_t>(y)] = left;
                toward_[static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)] = right;
            }
    }
}

}  // namespace kelvoran

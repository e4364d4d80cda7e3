#include "search/working_tree.h"

#include <bit>
#include <utility>

namespace kelvoran {

WorkingTree::WorkingTree(int taxonCount)
    : taxonCount_(taxonCount),
      nextInternal_(taxonCount),
      parent_(static_cast<std::size_t>(2 * taxonCount - 1), -1),
      children_(parent_.size(), {-1, -1}),
      leafPosition_(static_cast<std::size_t>(taxonCount), 0),
      rangeBegin_(parent_.size(), 0),
      rangeEnd_(parent_.size(), 0),
      depth_(parent_.size(), 0) {}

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

int WorkingTree::reroot(int top, int u) {
    if (parent(u) == top) return u;  // top's two edges are one: the present rooting
    auto& topSlots = children_[static_cast<std::size_t>(top)];
    // The path u, v1, ..., vk below top turns over: each vi hangs below the
    // one before it and takes the next (or, for vk, top's other child) in
    // the slot that held the one before.
    int below = u;
    int node = parent(u);
    auto& path = rerootPath_;
    path.clear();
    while (node != top) {
        path.push_back(node);
        node = parent(node);
    }
    const int topmost = path.back();
    const std::size_t topSlot = topSlots[0] == topmost ? 0 : 1;
    const int former = topSlots[1 - topSlot];
    for (std::size_t i = 0; i < path.size(); ++i) {
        const int v = path[i];
        auto& slots = children_[static_cast<std::size_t>(v)];
        const int replacement = i + 1 < path.size() ? path[i + 1] : former;
        slots[slots[0] == below ? 0 : 1] = replacement;
        parent_[static_cast<std::size_t>(replacement)] = v;
        parent_[static_cast<std::size_t>(v)] = i == 0 ? top : path[i - 1];
        below = v;
    }
    topSlots[topSlot] = u;
    topSlots[1 - topSlot] = path.front();
    parent_[static_cast<std::size_t>(u)] = top;
    return former;
}

void WorkingTree::assign(const std::vector<std::int32_t>& parents) {
    std::fill(children_.begin(), children_.end(), std::array<std::int32_t, 2>{-1, -1});
    nextInternal_ = 2 * taxonCount_ - 1;
    for (std::size_t v = 0; v < parents.size(); ++v) {
        parent_[v] = parents[v];
        if (parents[v] == -1) {
            root_ = static_cast<std::int32_t>(v);
            continue;
        }
        auto& slots = children_[static_cast<std::size_t>(parents[v])];
        slots[slots[0] == -1 ? 0 : 1] = static_cast<std::int32_t>(v);
    }
    reindex();
}

void WorkingTree::reindex() {
    leafOrder_.clear();
    between_.clear();
    ancestorTableBuilt_ = false;
    // Depth first, children in slot order; a node's range closes when it is
    // left, and the neighbours across its two children meet at it.
    std::vector<std::pair<std::int32_t, int>> stack{{root_, 0}};
    depth_[static_cast<std::size_t>(root_)] = 0;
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
        if (visited == 1) between_.push_back(node);
        if (visited == 2) {
            rangeEnd_[v] = static_cast<std::int32_t>(leafOrder_.size());
            stack.pop_back();
            continue;
        }
        const int child = children_[v][static_cast<std::size_t>(visited++)];
        depth_[static_cast<std::size_t>(child)] = depth_[v] + 1;
        stack.emplace_back(child, 0);
    }
}

void WorkingTree::buildAncestorTable() const {
    auto shallower = [&](std::int32_t a, std::int32_t b) {
        return depth_[static_cast<std::size_t>(a)] <= depth_[static_cast<std::size_t>(b)] ? a : b;
    };
    shallowest_.resize(1);
    shallowest_[0] = between_;
    std::size_t level = 0;
    for (std::size_t span = 2; span <= between_.size(); span *= 2, ++level) {
        if (shallowest_.size() <= level + 1) shallowest_.emplace_back();
        const auto& below = shallowest_[level];
        auto& next = shallowest_[level + 1];
        next.resize(between_.size() - span + 1);
        for (std::size_t i = 0; i < next.size(); ++i) next[i] = shallower(below[i], below[i + span / 2]);
    }
    shallowest_.resize(level + 1);
    ancestorTableBuilt_ = true;
}

int WorkingTree::lowestCommonAncestor(int x, int y) const {
    if (!ancestorTableBuilt_) buildAncestorTable();
    auto l = static_cast<std::size_t>(leafPosition_[static_cast<std::size_t>(x)]);
    auto r = static_cast<std::size_t>(leafPosition_[static_cast<std::size_t>(y)]);
    if (l > r) std::swap(l, r);
    // The neighbour pairs l .. r-1.
    const auto level = static_cast<std::size_t>(std::bit_width(r - l) - 1);
    const auto& row = shallowest_[level];
    const std::int32_t a = row[l], b = row[r - (std::size_t{1} << level)];
    return depth_[static_cast<std::size_t>(a)] <= depth_[static_cast<std::size_t>(b)] ? a : b;
}

}  // namespace kelvoran

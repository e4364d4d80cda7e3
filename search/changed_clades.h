#pragma once

#include <cstdint>
#include <vector>

#include "search/working_tree.h"

namespace kelvoran {

// The nodes whose clade a change of the tree altered, given the nodes whose
// parent changed: those above them (in the tree as it is now). Into dirty,
// and into order from the root down (so that in reverse each comes after its
// children); isDirty (one flag per node, all clear) is left clear.
inline void changedClades(const WorkingTree& tree, const std::vector<std::int32_t>& changed,
                          std::vector<char>& isDirty, std::vector<std::int32_t>& dirty,
                          std::vector<std::int32_t>& order) {
    dirty.clear();
    for (const int v : changed)
        for (int a = tree.parent(v); a != -1 && !isDirty[static_cast<std::size_t>(a)]; a = tree.parent(a)) {
            isDirty[static_cast<std::size_t>(a)] = 1;
            dirty.push_back(a);
        }
    order.clear();
    if (!dirty.empty()) order.push_back(tree.root());
    for (std::size_t next = 0; next < order.size(); ++next)
        for (const int child : tree.children(order[next]))
            if (child >= tree.taxonCount() && isDirty[static_cast<std::size_t>(child)]) order.push_back(child);
    for (const int v : dirty) isDirty[static_cast<std::size_t>(v)] = 0;
}

}  // namespace kelvoran

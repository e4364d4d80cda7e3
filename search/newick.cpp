/*
 * Writes a rooted tree as Newick text by a depth-first walk with an explicit stack of (node, next
 * child) frames. A taxon writes its label. An internal node writes "(" before its first child, ","
 * before each later one, and ")" plus its optional label after the last. Children are written in
 * the order tree.children gives.
 */
#include "search/newick.h"

namespace kelvoran {

std::string toNewick(const Tree& tree, const std::vector<std::string>& labels) { return toNewick(tree, labels, {}); }

std::string toNewick(const Tree& tree, const std::vector<std::string>& labels,
                     const std::vector<std::string>& nodeLabels) {
    std::string text;
    // An empty tree, with root -1, is written as ";" alone.
    if (tree.root() == -1) return ";";
    // Iterative, so that a deep caterpillar cannot exhaust the stack.
    struct Visit {
        int node;
        std::size_t nextChild;
    };
    std::vector<Visit> stack{{tree.root(), 0}};
    while (!stack.empty()) {
        auto& top = stack.back();
        const int node = top.node;
        if (node < tree.taxonCount()) {
            const auto t = static_cast<std::size_t>(node);
            // Taxon 0 without a label is written as "1".
            text += t < labels.size() ? labels[t] : std::to_string(t + 1);
            stack.pop_back();
            continue;
        }
        const auto kids = tree.children(node);
        if (top.nextChild == kids.size()) {
            text += ')';
            if (static_cast<std::size_t>(node) < nodeLabels.size()) text += nodeLabels[static_cast<std::size_t>(node)];
            stack.pop_back();
            continue;
        }
        text += top.nextChild == 0 ? '(' : ',';
        const int child = kids[top.nextChild++];
        stack.push_back({child, 0});
    }
    return text + ";";
}

}  // namespace kelvoran

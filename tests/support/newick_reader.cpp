/*
 * Reads one Newick tree into nested nodes by recursive descent, with a single cursor advancing
 * through the text. It then turns the tree into taxon clusters: every inner node below the root
 * gives the sorted positions, in a name list, of the leaves under it. clusterMasksOfNewick chains
 * reading and collecting and packs each cluster into a bit mask.
 */
#include "support/newick_reader.h"

#include <algorithm>
#include <cstring>

namespace kelvoran::test_support {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<NewickNode> tree() {
        NewickNode root;
        // A lone ";" gives a root with no name and no children.
        if (peek() == ';') {  // the tree of no taxa
            ++at_;
            return at_ == text_.size() ? std::optional<NewickNode>(root) : std::nullopt;
        }
        if (!node(root, 0) || peek() != ';') return std::nullopt;
        ++at_;
        if (at_ != text_.size()) return std::nullopt;
        return root;
    }

private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    bool node(NewickNode& out, int depth) {
        // Nesting deeper than 10000 fails the parse instead of recursing further.
        if (depth > 10000) return false;
        if (peek() != '(') return name(out.name);
        ++at_;
        do {
            // The comma that kept the loop going is consumed here, before the next child.
            if (peek() == ',') ++at_;
            auto& child = out.children.emplace_back();
            if (!node(child, depth + 1)) return false;
        } while (peek() == ',');
        if (peek() != ')') return false;
        ++at_;
        return true;
    }

    bool name(std::string& out) {
        if (peek() == '\'') {
            ++at_;
            for (;;) {
                if (at_ >= text_.size()) return false;
                const char c = text_[at_++];
                if (c != '\'') {
                    out += c;
                } else if (peek() == '\'') {
                    out += '\'';
                    ++at_;
                } else {
                    return true;
                }
            }
        }
        const auto begin = at_;
        // Blanks are delimiters and are never skipped, so "(a, b);" fails: the name after the
        // comma is empty.
        while (at_ < text_.size() && std::strchr("()[]':;, \t", text_[at_]) == nullptr) {
            out += text_[at_] == '_' ? ' ' : text_[at_];
            ++at_;
        }
        return at_ > begin;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Appends the name-list positions of the leaves under node to below, and pushes a sorted cluster
// for each inner node except the root. A leaf whose name is not listed fails the whole walk.
bool collect(const NewickNode& node, const std::vector<std::string>& names, std::vector<int>& below,
             std::vector<std::vector<int>>& clusters, bool isRoot) {
    if (node.children.empty()) {
        const auto found = std::find(names.begin(), names.end(), node.name);
        if (found == names.end()) return false;
        below.push_back(static_cast<int>(found - names.begin()));
        return true;
    }
    std::vector<int> mine;
    for (const auto& child : node.children)
        if (!collect(child, names, mine, clusters, false)) return false;
    std::sort(mine.begin(), mine.end());
    if (!isRoot) clusters.push_back(mine);
    below.insert(below.end(), mine.begin(), mine.end());
    return true;
}

}  // namespace

std::optional<NewickNode> readNewick(std::string_view text) { return Parser(text).tree(); }

std::optional<std::vector<std::vector<int>>> clustersOf(const NewickNode& root, const std::vector<std::string>& names) {
    std::vector<int> below;
    std::vector<std::vector<int>> clusters;
    if (!collect(root, names, below, clusters, true)) return std::nullopt;
    std::sort(clusters.begin(), clusters.end());
    return clusters;
}

std::optional<std::vector<std::uint32_t>> clusterMasksOfNewick(std::string_view text, const std::vector<std::string>& names) {
    const auto tree = readNewick(text);
    if (!tree) return std::nullopt;
    const auto clusters = clustersOf(*tree, names);
    if (!clusters) return std::nullopt;
    std::vector<std::uint32_t> masks;
    for (const auto& cluster : *clusters) {
        std::uint32_t mask = 0;
        // Taxon t sets bit t. Example: with names a,b,c the tree "((a,b),c);" has one cluster
        // {0,1}, giving mask 3.
        for (int t : cluster) mask |= std::uint32_t{1} << t;
        masks.push_back(mask);
    }
    std::sort(masks.begin(), masks.end());
    return masks;
}

}  // namespace kelvoran::test_support

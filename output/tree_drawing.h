#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvoran {

// A rooted tree as it is drawn: taxa are nodes 0..taxonCount-1, children in
// the order they are drawn from top to bottom.
struct DrawnTree {
    int taxonCount = 0;
    int root = -1;
    std::vector<std::vector<std::int32_t>> children;  // per node
    std::vector<std::string> names;                   // per taxon, as read
    std::vector<std::string> labels;                  // per node, drawn at internal nodes; may be empty
};

// The tree as an SVG picture: a rectangular cladogram, taxa one per row from
// top to bottom in the order of the children lists with their names at the
// right (all aligned), each internal node's label beside it, and the title
// above. The picture grows with the taxa, so that no two texts overlap. Text
// that is no well-formed UTF-8, and characters XML refuses or a picture has
// no use for (controls, noncharacters), are drawn as U+FFFD; tab and line
// breaks as a blank.
std::string svgCladogram(const DrawnTree& tree, const std::string& title);

// The same as text lines (ASCII, one taxon a line, labels left out), for a
// terminal: control characters in names escaped as printable() shows them.
std::string textCladogram(const DrawnTree& tree);

}  // namespace kelvoran

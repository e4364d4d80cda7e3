#include "output/tree_drawing.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/printable.h"
#include "core/utf8.h"

namespace kelvoran {
namespace {

// Where each node is drawn: its row (taxa: 0, 1, ... from the top; an
// internal node halfway between its first and last child) and its level
// (taxa at the highest level, each internal node one left of its highest child).
struct Layout {
    std::vector<double> row;
    std::vector<int> level;
    int levels = 0;
    std::vector<std::int32_t> taxaInOrder;
};

// Nodes with every child after its parent, children in drawing order.
std::vector<std::int32_t> preorder(const DrawnTree& tree) {
    std::vector<std::int32_t> order;
    if (tree.root < 0) return order;
    std::vector<std::int32_t> stack{tree.root};
    while (!stack.empty()) {
        const std::int32_t v = stack.back();
        stack.pop_back();
        order.push_back(v);
        const auto& kids = tree.children[static_cast<std::size_t>(v)];
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    return order;
}

Layout layOut(const DrawnTree& tree) {
    Layout layout;
    const std::size_t nodes = tree.children.size();
    layout.row.assign(nodes, 0);
    std::vector<int> height(nodes, 0);
    const std::vector<std::int32_t> order = preorder(tree);
    for (std::int32_t v : order)
        if (v < tree.taxonCount) {
            layout.row[static_cast<std::size_t>(v)] = static_cast<double>(layout.taxaInOrder.size());
            layout.taxaInOrder.push_back(v);
        }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto v = static_cast<std::size_t>(*it);
        const auto& kids = tree.children[v];
        if (kids.empty()) continue;
        for (auto child : kids) height[v] = std::max(height[v], height[static_cast<std::size_t>(child)] + 1);
        layout.row[v] = (layout.row[static_cast<std::size_t>(kids.front())] + layout.row[static_cast<std::size_t>(kids.back())]) / 2;
    }
    layout.levels = tree.root >= 0 ? height[static_cast<std::size_t>(tree.root)] : 0;
    layout.level.resize(nodes);
    for (std::size_t v = 0; v < nodes; ++v) layout.level[v] = layout.levels - height[v];
    return layout;
}

// A character an XML 1.0 reader refuses (C0 controls but tab, line feed and
// carriage return; U+FFFE, U+FFFF), or one it takes but a picture has no use
// for (DEL, the C1 controls, the other noncharacters).
bool unfitForXml(char32_t c) {
    const bool xmlBlank = c == '\t' || c == '\n' || c == '\r';
    return (c < 0x20 && !xmlBlank) || (c >= 0x7f && c <= 0x9f) || isNoncharacter(c);
}

// Text as XML character data: markup characters escaped, and anything that
// is no well-formed UTF-8 or no character for a picture written as U+FFFD,
// so that every XML reader takes the file.
std::string xmlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = decodeUtf8(text, i);
        const std::string_view bytes = text.substr(i, step.length);
        i += step.length;
        const char32_t c = step.codePoint;
        if (!step.wellFormed || unfitForXml(c)) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            continue;
        }
        switch (c) {
            // A label is one line: XML's other blanks are drawn as a blank.
            case '\t': case '\n': case '\r': out += ' '; break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += bytes;
        }
    }
    return out;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Appends the pieces (a chain of string + string trips a false warning of GCC 12).
void put(std::string& out, std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) out += piece;
}

constexpr double kRowHeight = 18;  // a 12-pixel font with room between rows
constexpr double kTop = 44;        // below the title
constexpr double kLeft = 20;
constexpr double kCharacterWidth = 7.5;

}  // namespace

std::string svgCladogram(const DrawnTree& tree, const std::string& title) {
    const Layout layout = layOut(tree);
    std::size_t longestName = 0;
    for (const auto& name : tree.names) longestName = std::max(longestName, name.size());
    const double levelWidth = layout.levels > 0 ? std::min(40.0, std::max(8.0, 480.0 / layout.levels)) : 0;
    const double tipX = kLeft + levelWidth * layout.levels;
    const double width = std::max(tipX + 10 + kCharacterWidth * static_cast<double>(longestName) + kLeft,
                                  kLeft * 2 + kCharacterWidth * static_cast<double>(title.size()));
    const double height = kTop + kRowHeight * static_cast<double>(layout.taxaInOrder.size()) + 10;
    auto x = [&](std::int32_t v) { return kLeft + levelWidth * layout.level[static_cast<std::size_t>(v)]; };
    auto y = [&](std::int32_t v) { return kTop + kRowHeight * (layout.row[static_cast<std::size_t>(v)] + 0.5); };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    put(svg, {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", number(width), "\" height=\"", number(height),
              "\" viewBox=\"0 0 ", number(width), " ", number(height), "\">\n"});
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    put(svg, {"<text x=\"", number(kLeft), "\" y=\"24\" font-family=\"sans-serif\" font-size=\"14\">", xmlText(title),
              "</text>\n"});
    svg += "<g stroke=\"black\" stroke-width=\"1.5\" fill=\"none\" stroke-linecap=\"square\">\n";
    for (std::size_t v = 0; v < tree.children.size(); ++v) {
        const auto& kids = tree.children[v];
        if (kids.empty()) continue;
        const auto node = static_cast<std::int32_t>(v);
        std::string path;
        put(path, {"M", number(x(node)), " ", number(y(kids.front())), "V", number(y(kids.back()))});
        for (auto child : kids) put(path, {"M", number(x(node)), " ", number(y(child)), "H", number(x(child))});
        put(svg, {"<path d=\"", path, "\"/>\n"});
    }
    svg += "</g>\n<g font-family=\"sans-serif\" font-size=\"12\">\n";
    for (std::int32_t t : layout.taxaInOrder)
        put(svg, {"<text x=\"", number(tipX + 6), "\" y=\"", number(y(t) + 4), "\">",
                  xmlText(tree.names[static_cast<std::size_t>(t)]), "</text>\n"});
    svg += "</g>\n<g font-family=\"sans-serif\" font-size=\"9\" fill=\"#1f4e9a\" text-anchor=\"end\">\n";
    for (std::size_t v = 0; v < tree.labels.size() && v < tree.children.size(); ++v) {
        if (tree.labels[v].empty() || tree.children[v].empty()) continue;
        const auto node = static_cast<std::int32_t>(v);
        put(svg, {"<text x=\"", number(x(node) - 2), "\" y=\"", number(y(node) - 3), "\">", xmlText(tree.labels[v]),
                  "</text>\n"});
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

std::string textCladogram(const DrawnTree& tree) {
    const Layout layout = layOut(tree);
    constexpr int kLevelWidth = 3;
    const std::size_t rows = layout.taxaInOrder.size();
    const auto columns = static_cast<std::size_t>(kLevelWidth * layout.levels + 1);
    std::vector<std::string> grid(rows, std::string(columns, ' '));
    auto rowOf = [&](std::int32_t v) { return static_cast<std::size_t>(layout.row[static_cast<std::size_t>(v)]); };
    auto columnOf = [&](std::int32_t v) { return static_cast<std::size_t>(kLevelWidth * layout.level[static_cast<std::size_t>(v)]); };
    for (std::size_t v = 0; v < tree.children.size(); ++v) {
        const auto& kids = tree.children[v];
        if (kids.empty()) continue;
        const std::size_t c = columnOf(static_cast<std::int32_t>(v));
        // A child's row is where its line leaves the parent: the first taxon
        // row of its subtree, so that every line stays on a taxon's row.
        auto rowFor = [&](std::int32_t child) {
            while (!tree.children[static_cast<std::size_t>(child)].empty())
                child = tree.children[static_cast<std::size_t>(child)].front();
            return rowOf(child);
        };
        const std::size_t first = rowFor(kids.front()), last = rowFor(kids.back());
        for (std::size_t r = first; r <= last; ++r) grid[r][c] = '|';
        for (auto child : kids) {
            const std::size_t r = rowFor(child);
            grid[r][c] = r == first ? '+' : r == last ? '\\' : '+';
            for (std::size_t k = c + 1; k < columnOf(child); ++k) grid[r][k] = '-';
        }
    }
    std::string text;
    for (std::size_t r = 0; r < rows; ++r) {
        std::string line = grid[r];
        const std::int32_t taxon = layout.taxaInOrder[r];
        for (std::size_t k = columnOf(taxon); k < line.size(); ++k) line[k] = '-';
        // A name must not act on the terminal it is drawn on.
        put(text, {line, " ", printable(tree.names[static_cast<std::size_t>(taxon)]), "\n"});
    }
    return text;
}

}  // namespace kelvoran

/*
 * Tallies how many replicate trees hold each group and derives support figures from that tally.
 * GroupTally keeps a replicate count and a map from an ascending taxon list to its count; add,
 * merge and mergeEncoded only grow them, and encode writes text that mergeEncoded reads back.
 * table turns groups into bit sets to find each group's strongest contradicting rival.
 * majorityRule builds a tree from the groups held by more than half, and supportLabels looks up
 * each node's cluster of a given tree.
 */
#include "search/support_table.h"

#include <algorithm>
#include <cstdint>

namespace kelvoran {
namespace {

using TaxonSet = std::vector<std::uint64_t>;

// Taxon t sets bit t % 64 of word t / 64; every taxon must lie in 0..taxonCount-1.
TaxonSet bitsOf(const std::vector<std::int32_t>& taxa, int taxonCount) {
    TaxonSet bits(static_cast<std::size_t>(taxonCount + 63) / 64, 0);
    for (std::int32_t t : taxa) bits[static_cast<std::size_t>(t) / 64] |= std::uint64_t{1} << (t % 64);
    return bits;
}

// Two groups contradict when they share a taxon and neither holds the other.
bool contradict(const TaxonSet& a, const TaxonSet& b) {
    bool shared = false, onlyA = false, onlyB = false;
    for (std::size_t w = 0; w < a.size(); ++w) {
        shared = shared || (a[w] & b[w]) != 0;
        onlyA = onlyA || (a[w] & ~b[w]) != 0;
        onlyB = onlyB || (b[w] & ~a[w]) != 0;
    }
    // All three flags are needed: {0,1} and {1,2} share 1 and each has a taxon the other lacks, so
    // they contradict, while {0,1} and {0,1,2} do not.
    return shared && onlyA && onlyB;
}

// The group holding the smallest taxon in one group only comes first.
bool smallestDifferenceFirst(const TaxonSet& a, const TaxonSet& b) {
    for (std::size_t w = 0; w < a.size(); ++w) {
        const std::uint64_t differ = a[w] ^ b[w];
        if (differ == 0) continue;
        // In two's complement, differ & (~differ + 1) keeps only the lowest set bit, e.g. 0b0110
        // gives 0b0010; the group that owns that bit sorts first.
        const std::uint64_t lowest = differ & (~differ + 1);
        return (a[w] & lowest) != 0;
    }
    return false;
}

double percentOf(std::size_t count, std::size_t replicates) {
    return replicates == 0 ? 0.0 : 100.0 * static_cast<double>(count) / static_cast<double>(replicates);
}

}  // namespace

std::vector<std::vector<std::int32_t>> groupsOf(const Tree& tree) {
    std::vector<std::vector<std::int32_t>> groups;
    for (auto& cluster : tree.clusters()) {
        // Single taxa and the whole set are skipped, since every tree on these taxa holds them.
        if (cluster.size() >= 2 && static_cast<int>(cluster.size()) < tree.taxonCount()) groups.push_back(std::move(cluster));
    }
    return groups;
}

void GroupTally::add(const Tree& replicate) { add(groupsOf(replicate)); }

void GroupTally::add(const std::vector<std::vector<std::int32_t>>& groups) {
    ++replicates_;
    for (const auto& group : groups) ++counts_[group];
}

void GroupTally::merge(const GroupTally& other) {
    replicates_ += other.replicates_;
    for (const auto& [taxa, count] : other.counts_) counts_[taxa] += count;
}

// Lines of numbers: the replicates, then per group its count and taxa.
std::string GroupTally::encode() const {
    std::string text = std::to_string(replicates_) + "\n";
    for (const auto& [taxa, count] : counts_) {
        text += std::to_string(count);
        for (std::int32_t t : taxa) text += ' ' + std::to_string(t);
        text += '\n';
    }
    return text;
}

// Splits the text into lines of space-separated numbers and rejects any other character. It fills
// a separate tally and merges it only after every line has been checked, so a rejected text leaves
// this tally unchanged.
bool GroupTally::mergeEncoded(std::string_view text) {
    std::vector<std::vector<std::uint64_t>> lines(1);
    std::uint64_t number = 0;
    bool inNumber = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            number = number * 10 + static_cast<std::uint64_t>(c - '0');
            inNumber = true;
            continue;
        }
        if (inNumber) lines.back().push_back(number);
        number = 0;
        inNumber = false;
        if (c == '\n') lines.emplace_back();
        else if (c != ' ') return false;
    }
    // The first line must hold the replicate count alone; e.g. "3\n2 0 1\n" reads as three
    // replicates, with group {0,1} in two of them.
    if (lines.empty() || lines.front().size() != 1) return false;
    GroupTally read(taxonCount_);
    read.replicates_ = lines.front().front();
    for (std::size_t l = 1; l < lines.size(); ++l) {
        if (lines[l].empty()) continue;
        std::vector<std::int32_t> taxa;
        for (std::size_t i = 1; i < lines[l].size(); ++i) {
            if (lines[l][i] >= static_cast<std::uint64_t>(taxonCount_)) return false;
            taxa.push_back(static_cast<std::int32_t>(lines[l][i]));
        }
        read.counts_[taxa] += lines[l].front();
    }
    merge(read);
    return true;
}

std::size_t GroupTally::countOf(const std::vector<std::int32_t>& group) const {
    const auto found = counts_.find(group);
    return found == counts_.end() ? 0 : found->second;
}

std::vector<GroupSupport> GroupTally::table(double minimumPercent) const {
    struct Row {
        GroupSupport support;
        TaxonSet bits;
    };
    std::vector<Row> rows;
    std::vector<std::pair<TaxonSet, std::size_t>> all;
    all.reserve(counts_.size());
    for (const auto& [taxa, count] : counts_) {
        all.emplace_back(bitsOf(taxa, taxonCount_), count);
        // The 1e-9 slack lets a group exactly at the threshold pass when the division lands a hair
        // below it.
        if (percentOf(count, replicates_) + 1e-9 >= minimumPercent)
            rows.push_back(Row{GroupSupport{taxa, count, percentOf(count, replicates_), 0}, all.back().first});
    }
    // Rivals are drawn from all groups, including those under the threshold. E.g. a frequency of
    // 60 with a strongest rival of 30 gives a gc of 30; with no rival, rival stays 0 and gc equals
    // the frequency.
    for (Row& row : rows) {
        std::size_t rival = 0;
        for (const auto& [bits, count] : all)
            if (count > rival && contradict(row.bits, bits)) rival = count;
        row.support.gc = percentOf(row.support.count, replicates_) - percentOf(rival, replicates_);
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.support.count != b.support.count) return a.support.count > b.support.count;
        return smallestDifferenceFirst(a.bits, b.bits);
    });
    std::vector<GroupSupport> table;
    table.reserve(rows.size());
    for (Row& row : rows) table.push_back(std::move(row.support));
    return table;
}

Tree GroupTally::majorityRule() const {
    std::vector<std::vector<std::int32_t>> clusters;
    for (const auto& [taxa, count] : counts_)
        if (2 * count > replicates_) clusters.push_back(taxa);
    // Groups in more than half of the replicates share a replicate pairwise,
    // so they never contradict each other.
    if (auto tree = Tree::fromClusters(taxonCount_, std::move(clusters))) return *tree;
    return Tree::star(taxonCount_);
}

std::vector<std::string> supportLabels(const Tree& tree, const GroupTally& tally) {
    const int nodes = tree.nodeCount();
    // Nodes are listed breadth-first from the root and handled in reverse, so children come before
    // parents. Each internal node gathers its children's taxa and frees their lists, then sorts
    // the result into the ascending form that counts_ is keyed by.
    std::vector<std::vector<std::int32_t>> below(static_cast<std::size_t>(nodes));
    std::vector<int> order;
    if (tree.root() >= 0) order.push_back(tree.root());
    for (std::size_t i = 0; i < order.size(); ++i)
        for (auto child : tree.children(order[i])) order.push_back(child);
    std::vector<std::string> labels(static_cast<std::size_t>(nodes));
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int v = *it;
        auto& taxa = below[static_cast<std::size_t>(v)];
        if (v < tree.taxonCount()) {
            taxa.push_back(v);
            continue;
        }
        for (auto child : tree.children(v)) {
            auto& from = below[static_cast<std::size_t>(child)];
            taxa.insert(taxa.end(), from.begin(), from.end());
            from = {};
        }
        std::sort(taxa.begin(), taxa.end());
        if (v != tree.root())
            labels[static_cast<std::size_t>(v)] = std::to_string(roundedPercent(tally.countOf(taxa), tally.replicates()));
    }
    return labels;
}

int roundedPercent(std::size_t count, std::size_t replicates) {
    if (replicates == 0) return 0;
    // (200c + r) / (2r) is floor(100c/r + 1/2): 1 of 8 gives 208/16 = 13 (12.5 rounded up), and 2
    // of 3 gives 403/6 = 67.
    return static_cast<int>((200 * count + replicates) / (2 * replicates));
}

}  // namespace kelvoran

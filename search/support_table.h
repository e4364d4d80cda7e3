#pragma once

// Support of groups over resampled replicates: how often each group (a
// cluster of 2 to n-1 taxa) is in a replicate's consensus, the groups'
// GC values, the majority-rule consensus and support labels of a tree.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "search/tree.h"

namespace kelvoran {

// One group with its support; frequency and gc in percent of the replicates.
struct GroupSupport {
    std::vector<std::int32_t> taxa;  // ascending, from 0
    std::size_t count = 0;           // replicates holding it
    double frequency = 0;
    // Frequency minus that of the most frequent group contradicting this one
    // (overlapping it without either holding the other); the frequency itself
    // when none does.
    double gc = 0;
};

// Counts the groups of replicate trees, added in any order.
class GroupTally {
public:
    explicit GroupTally(int taxonCount) : taxonCount_(taxonCount) {}

    // One replicate: each group of the tree (its clusters of 2 to n-1 taxa)
    // counts once.
    void add(const Tree& replicate);
    // One replicate given as its groups (each ascending).
    void add(const std::vector<std::vector<std::int32_t>>& groups);

    // Adds another tally's replicates (of the same taxa).
    void merge(const GroupTally& other);
    // The tally as text, for another process to merge; mergeEncoded takes
    // such a text, false when it is not one.
    std::string encode() const;
    bool mergeEncoded(std::string_view text);

    int taxonCount() const { return taxonCount_; }
    std::size_t replicates() const { return replicates_; }
    // Replicates holding the group (ascending taxa).
    std::size_t countOf(const std::vector<std::int32_t>& group) const;

    // The groups seen in at least minimumPercent of the replicates, most
    // frequent first, equal frequencies ordered by the smallest taxon that is
    // in one group and not the other (the group holding it first).
    std::vector<GroupSupport> table(double minimumPercent) const;

    // The groups in more than half of the replicates, as a tree (a star
    // without any).
    Tree majorityRule() const;

private:
    int taxonCount_;
    std::size_t replicates_ = 0;
    std::map<std::vector<std::int32_t>, std::size_t> counts_;
};

// The groups of a tree: its clusters of 2 to n-1 taxa.
std::vector<std::vector<std::int32_t>> groupsOf(const Tree& tree);

// Per node of tree, its support label: the percent of replicates (rounded to
// the nearest whole number) holding the node's cluster; empty for taxa and
// the root.
std::vector<std::string> supportLabels(const Tree& tree, const GroupTally& tally);

// Percent of replicates, rounded half up, computed on whole numbers so that
// every platform writes the same label.
int roundedPercent(std::size_t count, std::size_t replicates);

}  // namespace kelvoran

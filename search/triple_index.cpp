/*
 * Lists each triple under each of its three taxa in two passes: counts per taxon become start
 * offsets, then each triple is written three times, its weights turned to face that taxon.
 */
#include "search/triple_index.h"

namespace kelvoran {

TripleIndex::TripleIndex(const TripleTable& table) : taxonCount_(table.taxonCount()) {
    // Counted first, then filled in place: no second copy of the triples.
    start_.assign(static_cast<std::size_t>(taxonCount_) + 1, 0);
    table.forEach([&](int a, int b, int c, const TripleWeights&) {
        ++start_[static_cast<std::size_t>(a) + 1];
        ++start_[static_cast<std::size_t>(b) + 1];
        ++start_[static_cast<std::size_t>(c) + 1];
    });
    for (std::size_t t = 1; t < start_.size(); ++t) start_[t] += start_[t - 1];
    entries_.resize(start_.back());
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    table.forEach([&](int a, int b, int c, const TripleWeights& w) {
        // Each outK weight sets taxon K apart, so it lands as third under K and as withX or withY
        // under the other two.
        entries_[next[static_cast<std::size_t>(a)]++] = {b, c, w.outA, w.outC, w.outB};
        entries_[next[static_cast<std::size_t>(b)]++] = {a, c, w.outB, w.outC, w.outA};
        entries_[next[static_cast<std::size_t>(c)]++] = {a, b, w.outC, w.outB, w.outA};
    });
}

}  // namespace kelvoran

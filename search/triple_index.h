#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "search/triple_table.h"

namespace kelvoran {

// The three statements on one triple of taxa {t, x, y}, as seen from t.
struct TripleEntry {
    std::int32_t x = 0, y = 0;  // the other two taxa, x < y
    double third = 0;           // weight of (x,y|t)
    double withX = 0;           // weight of (t,x|y)
    double withY = 0;           // weight of (t,y|x)
};

// The triples with weight listed under each of their three taxa, so that a
// search can visit exactly the statements that involve a taxon.
class TripleIndex {
public:
    static constexpr std::uint64_t kBytesPerTriple = 3 * sizeof(TripleEntry);

    explicit TripleIndex(const TripleTable& table);

    int taxonCount() const { return taxonCount_; }
    std::span<const TripleEntry> of(int taxon) const {
        const auto t = static_cast<std::size_t>(taxon);
        return {entries_.data() + start_[t], entries_.data() + start_[t + 1]};
    }

private:
    int taxonCount_ = 0;
    std::vector<TripleEntry> entries_;
    std::vector<std::size_t> start_;
};

}  // namespace kelvoran

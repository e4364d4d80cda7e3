#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/search_limits.h"

namespace kelvoran {

// The three statements on one triple of taxa a < b < c.
struct TripleWeights {
    double outA = 0;  // weight of (b,c|a)
    double outB = 0;  // weight of (a,c|b)
    double outC = 0;  // weight of (a,b|c)
    bool empty() const { return outA == 0 && outB == 0 && outC == 0; }
};

// Statement weights summed per distinct (pair, third) as the statements are
// made, so a run never holds its statements one by one: memory follows the
// distinct triples. Dense for few taxa, or when the statements are many
// enough to fill much of it: a weight for every pair and third, pair by pair,
// so the thirds of one pair (which a character gives one after another) lie
// side by side in memory. Hashed by triple otherwise. Each triple's weights are summed in the order the
// statements come, and the table is read in one fixed order (by c, then b,
// then a) whatever its layout, so the same statements give the same sums.
class TripleTable {
public:
    // statementCount: how many statements will come, when known (0: not).
    explicit TripleTable(int taxonCount, std::uint64_t statementCount = 0);

    int taxonCount() const { return taxonCount_; }

    // Adds weight to (pairA,pairB|third): three distinct taxa in range, a
    // weight that is finite and not negative (the caller's to check).
    void add(int pairA, int pairB, int third, double weight);

    // Ends the adding: the hashed layout is sorted, the total summed.
    void seal();

    // Calls visit(a, b, c, weights) for every triple with weight, a < b < c,
    // ascending by (c, b, a). Only once sealed.
    template <class Visit>
    void forEach(Visit&& visit) const {
        if (dense_) {
            for (int c = 2; c < taxonCount_; ++c)
                for (int b = 1; b < c; ++b)
                    for (int a = 0; a < b; ++a) {
                        const TripleWeights w{byPair_[pairStart(b, c) + static_cast<std::size_t>(a)],
                                              byPair_[pairStart(a, c) + static_cast<std::size_t>(b)],
                                              byPair_[pairStart(a, b) + static_cast<std::size_t>(c)]};
                        if (!w.empty()) visit(a, b, c, w);
                    }
            return;
        }
        for (std::size_t i = 0; i < used_; ++i)
            if (!weights_[i].empty())
                visit(static_cast<int>(keys_[i] & kTaxonMask), static_cast<int>((keys_[i] >> kTaxonBits) & kTaxonMask),
                      static_cast<int>(keys_[i] >> (2 * kTaxonBits)), weights_[i]);
    }

    // About the bytes a table takes for this many statements on this many
    // distinct triples (its peak while growing left out).
    static std::uint64_t bytesFor(int taxonCount, std::uint64_t statementCount, std::uint64_t tripleCount);

    double total() const { return total_; }                // weight of every statement
    double tolerance() const { return tieTolerance(total_, wholeWeights_); }  // scores this close are equal
    std::size_t tripleCount() const { return tripleCount_; }  // triples with weight
    bool hasWeight() const { return total_ > 0; }

private:
    static constexpr int kTaxonBits = 21;
    static constexpr std::uint64_t kTaxonMask = (std::uint64_t{1} << kTaxonBits) - 1;

    TripleWeights& slotOf(int a, int b, int c);
    void grow();
    // Dense: where the thirds of pair a < b begin.
    std::size_t pairStart(int a, int b) const {
        const auto low = static_cast<std::size_t>(a), high = static_cast<std::size_t>(b);
        return (high * (high - 1) / 2 + low) * static_cast<std::size_t>(taxonCount_);
    }

    int taxonCount_;
    bool dense_;
    std::vector<double> byPair_;         // dense: w(a,b|k) at pairStart(a, b) + k
    std::vector<TripleWeights> weights_;  // hashed: the weights of each slot
    std::vector<std::uint64_t> keys_;     // hashed: the triple of each slot, 0 for none
    std::size_t used_ = 0;
    std::size_t tripleCount_ = 0;
    double total_ = 0;
    bool wholeWeights_ = true;  // every triple's summed weight a whole number
    bool sealed_ = false;
};

}  // namespace kelvoran

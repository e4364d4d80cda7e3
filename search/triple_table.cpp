#include "search/triple_table.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "search/search_limits.h"

namespace kelvoran {

namespace {

std::size_t bucketOf(std::uint64_t key, std::size_t slotCount) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & (slotCount - 1);
}

}  // namespace

namespace {

// A hashed triple takes about 46 bytes (32 a slot, filled to 70 %), a dense
// entry 8: dense pays once the statements could fill a sixth of it.
bool denseFits(int taxonCount, std::uint64_t statementCount) {
    if (taxonCount <= kLargestDenseTripleTable) return true;
    const auto n = static_cast<std::uint64_t>(taxonCount);
    return n * (n - 1) / 2 * n <= 6 * statementCount;
}

}  // namespace

std::uint64_t TripleTable::bytesFor(int taxonCount, std::uint64_t statementCount, std::uint64_t tripleCount) {
    if (!denseFits(taxonCount, statementCount)) return tripleCount * 46;
    const auto n = static_cast<std::uint64_t>(std::max(taxonCount, 0));
    return n * (n > 0 ? n - 1 : 0) / 2 * n * sizeof(double);
}

TripleTable::TripleTable(int taxonCount, std::uint64_t statementCount)
    : taxonCount_(taxonCount), dense_(denseFits(taxonCount, statementCount)) {
    if (dense_) {
        const auto n = static_cast<std::size_t>(std::max(taxonCount, 0));
        byPair_.assign(n * (n > 0 ? n - 1 : 0) / 2 * n, 0.0);
    } else {
        keys_.assign(1024, 0);
        weights_.assign(keys_.size(), TripleWeights{});
    }
}

TripleWeights& TripleTable::slotOf(int a, int b, int c) {
    const std::uint64_t key = (static_cast<std::uint64_t>(c) << (2 * kTaxonBits)) |
                              (static_cast<std::uint64_t>(b) << kTaxonBits) | static_cast<std::uint64_t>(a);
    for (std::size_t slot = bucketOf(key, keys_.size());; slot = (slot + 1) & (keys_.size() - 1)) {
        if (keys_[slot] == key) return weights_[slot];
        if (keys_[slot] != 0) continue;
        if ((used_ + 1) * 10 > keys_.size() * 7) {
            grow();
            return slotOf(a, b, c);
        }
        keys_[slot] = key;  // c >= 2, so no triple's key is 0
        ++used_;
        return weights_[slot];
    }
}

void TripleTable::grow() {
    std::vector<std::uint64_t> keys(keys_.size() * 2, 0);
    std::vector<TripleWeights> weights(keys.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == 0) continue;
        std::size_t slot = bucketOf(keys_[i], keys.size());
        while (keys[slot] != 0) slot = (slot + 1) & (keys.size() - 1);
        keys[slot] = keys_[i];
        weights[slot] = weights_[i];
    }
    keys_ = std::move(keys);
    weights_ = std::move(weights);
}

void TripleTable::add(int pairA, int pairB, int third, double weight) {
    int a = pairA, b = pairB, c = third;
    if (a > b) std::swap(a, b);
    if (dense_) {
        byPair_[pairStart(a, b) + static_cast<std::size_t>(c)] += weight;
        return;
    }
    // Sorted a < b < c, and the weight goes to the statement whose third is `third`.
    if (c < a) {
        slotOf(c, a, b).outA += weight;
    } else if (c < b) {
        slotOf(a, c, b).outB += weight;
    } else {
        slotOf(a, b, c).outC += weight;
    }
}

void TripleTable::seal() {
    if (sealed_) return;
    sealed_ = true;
    if (!dense_) {
        // Filled slots first, by key: the order a dense table is read in.
        std::vector<std::uint32_t> order;
        order.reserve(used_);
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != 0) order.push_back(static_cast<std::uint32_t>(i));
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return keys_[x] < keys_[y]; });
        std::vector<std::uint64_t> keys(order.size());
        std::vector<TripleWeights> weights(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            keys[i] = keys_[order[i]];
            weights[i] = weights_[order[i]];
        }
        keys_ = std::move(keys);
        weights_ = std::move(weights);
    }
    total_ = 0;
    tripleCount_ = 0;
    wholeWeights_ = true;
    auto whole = [](double weight) { return weight == std::floor(weight); };
    forEach([&](int, int, int, const TripleWeights& w) {
        total_ += w.outA;
        total_ += w.outB;
        total_ += w.outC;
        wholeWeights_ = wholeWeights_ && whole(w.outA) && whole(w.outB) && whole(w.outC);
        ++tripleCount_;
    });
}

}  // namespace kelvoran

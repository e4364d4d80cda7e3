#include "statements/ordered_recoding.h"

#include "converter/converter.h"

namespace kelvoran {
namespace {

std::vector<std::int8_t> highestStates(const Converter& c) {
    std::vector<std::int8_t> highest(static_cast<std::size_t>(c.characterCount), 0);
    for (int r = 0; r < c.taxonCount; ++r) {
        const std::int8_t* row = c.sourceRows[static_cast<std::size_t>(r)].data();
        for (std::size_t p = 0; p < highest.size(); ++p) {
            if (row[p] > highest[p]) highest[p] = row[p];
        }
    }
    return highest;
}

}  // namespace

std::int32_t recodeOrderedMultistate(Converter& c, bool fill) {
    const std::vector<std::int8_t> highest = highestStates(c);
    std::int32_t total = 0;
    if (fill) c.ownedSourceColumn.clear();
    for (std::size_t p = 0; p < highest.size(); ++p) {
        if (fill) c.ownedSourceColumn.insert(c.ownedSourceColumn.end(), static_cast<std::size_t>(highest[p]),
                                             static_cast<std::int32_t>(p));
        total += highest[p];
    }
    return total;
}

RecodedRows::RecodedRows(const Converter& converter) : converter_(converter), highestState_(highestStates(converter)) {
    for (std::int8_t n : highestState_) columnCount_ += n;
}

int RecodedRows::rowCount() const { return converter_.taxonCount; }

void RecodedRows::fillRow(int r, char* destination) {
    const std::int8_t* row = converter_.sourceRows[static_cast<std::size_t>(r)].data();
    for (std::size_t p = 0; p < highestState_.size(); ++p) {
        const int n = highestState_[p];
        const int state = row[p];
        for (int k = 0; k < n; ++k) *destination++ = state < 0 ? '?' : (k < state ? '1' : '0');
    }
}

}  // namespace kelvoran

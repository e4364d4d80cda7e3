#pragma once

#include <cstdint>
#include <vector>

#include "output/row_source.h"

namespace kelvoran {

class Converter;

// Recodes each ordered character whose highest state is n into n binary
// columns: state s reads s ones followed by n - s zeros, missing reads "?".
// Returns the number of binary columns; in fill mode it also fills
// ownedSourceColumn with the ordered character of every binary column.
std::int32_t recodeOrderedMultistate(Converter& converter, bool fill);

// The recoded binary matrix, one row per taxon.
class RecodedRows : public RowSource {
public:
    explicit RecodedRows(const Converter& converter);
    int rowCount() const override;
    std::int64_t columnCount() const override { return columnCount_; }
    void beginPass() override {}
    void fillRow(int r, char* destination) override;

private:
    const Converter& converter_;
    std::vector<std::int8_t> highestState_;
    std::int64_t columnCount_ = 0;
};

}  // namespace kelvoran

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "output/row_source.h"

namespace kelvoran {

class Converter;

// The columns that "-mus" drops: within the block of one source character, a
// column identical to a later column of the same block. Ascending.
struct UniqueReduction {
    struct Removal {
        std::int64_t column;
        std::int64_t matchingColumn;  // the first later identical column
        std::int64_t sourceCharacter; // index of the character whose block holds it
    };
    std::vector<Removal> removals;
    std::int64_t keptCount = 0;
};

// Counts the kept columns (fill == false) or also stores the removals in the
// converter and prints one line per removed column (fill == true).
std::int64_t reduceUniqueStatements(Converter& converter, bool fill);

// The statement matrix without the removed columns.
class ReducedRows : public RowSource {
public:
    // scratch holds one full row while its kept columns are copied out.
    ReducedRows(RowSource& full, const UniqueReduction& reduction, std::vector<char>& scratch);
    ReducedRows(RowSource& full, const UniqueReduction& reduction) : ReducedRows(full, reduction, ownedScratch_) {}
    int rowCount() const override { return full_.rowCount(); }
    std::int64_t columnCount() const override { return reduction_.keptCount; }
    void beginPass() override { full_.beginPass(); }
    void fillRow(int r, char* destination) override;
    void refillRow(int r, char* destination) override;

private:
    RowSource& full_;
    const UniqueReduction& reduction_;
    std::vector<char> ownedScratch_;
    std::vector<char>& fullRow_;
};

}  // namespace kelvoran

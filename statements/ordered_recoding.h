#pragma once

#include <cstdint>
#include <vector>

#include "core/matrix.h"
#include "core/row_source.h"

namespace kelvoran {

// Highest state of each ordered character (0 when no taxon is above 0).
std::vector<std::int8_t> highestStates(const Matrix& ordered);

// Number of binary columns the recoding gives.
std::int64_t countRecodedColumns(const std::vector<std::int8_t>& highest);

// The ordered matrix recoded into binary characters: a character whose
// highest state is n gives n columns, in which state s reads s ones followed
// by n - s zeros and a missing state reads missing.
struct RecodedMatrix {
    Matrix binary;  // names as the recoded file holds them, outgroup kept
    std::vector<std::int32_t> sourceCharacterOfColumn;  // ordered character of each binary column
};
RecodedMatrix recodeOrderedMultistate(const Matrix& ordered, const std::vector<std::int8_t>& highest,
                                      std::vector<std::string> names);

// The rows of a matrix of binary states as "0", "1" and "?".
class BinaryMatrixRows : public RowSource {
public:
    explicit BinaryMatrixRows(const Matrix& binary) : matrix_(binary) {}
    int rowCount() const override { return matrix_.taxonCount(); }
    std::int64_t columnCount() const override { return matrix_.characterCount; }
    void beginPass() override {}
    void fillRow(int r, char* destination) override;

private:
    const Matrix& matrix_;
};

}  // namespace kelvoran

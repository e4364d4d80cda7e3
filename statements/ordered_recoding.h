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

// The columns a matrix is converted from: each ordered character recoded
// into binary columns, each other character kept as it is, in source order.
// An ordered character whose highest state is n gives n columns, in which
// state s reads s ones followed by n - s zeros and a missing state reads
// missing.
struct RecodedMatrix {
    Matrix matrix;                                      // names and outgroup as the source's
    std::vector<std::int32_t> sourceCharacterOfColumn;  // the user's character of each column, from 0
    std::vector<std::uint8_t> binaryColumns;            // 1: a column recoded from an ordered character
    std::size_t sourceCount = 0;                        // characters the user numbers
};

// ordered: per character of m. sourceOfColumn: the user's number of each
// character of m (null: m's own), out of sourceCount.
RecodedMatrix recodeOrderedCharacters(const Matrix& m, const std::vector<bool>& ordered,
                                      const std::vector<std::int32_t>* sourceOfColumn = nullptr,
                                      std::size_t sourceCount = 0);

// Every character of m ordered.
RecodedMatrix recodeOrderedMultistate(const Matrix& m);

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

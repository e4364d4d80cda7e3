#include "statements/ordered_recoding.h"

namespace kelvoran {

std::vector<std::int8_t> highestStates(const Matrix& ordered) {
    std::vector<std::int8_t> highest(static_cast<std::size_t>(ordered.characterCount), 0);
    for (const std::vector<std::int8_t>& row : ordered.rows) {
        for (std::size_t p = 0; p < highest.size(); ++p) {
            if (row[p] > highest[p]) highest[p] = row[p];
        }
    }
    return highest;
}

std::int64_t countRecodedColumns(const std::vector<std::int8_t>& highest) {
    std::int64_t total = 0;
    for (std::int8_t n : highest) total += n;
    return total;
}

RecodedMatrix recodeOrderedMultistate(const Matrix& ordered, const std::vector<std::int8_t>& highest,
                                      std::vector<std::string> names) {
    RecodedMatrix recoded;
    const std::size_t columns = static_cast<std::size_t>(countRecodedColumns(highest));
    recoded.sourceCharacterOfColumn.reserve(columns);
    for (std::size_t p = 0; p < highest.size(); ++p) {
        recoded.sourceCharacterOfColumn.insert(recoded.sourceCharacterOfColumn.end(), static_cast<std::size_t>(highest[p]),
                                    static_cast<std::int32_t>(p));
    }
    Matrix& binary = recoded.binary;
    binary.names = std::move(names);
    binary.characterCount = static_cast<std::int32_t>(columns);
    binary.outgroupIndex = ordered.outgroupIndex;
    binary.nexusNames = ordered.nexusNames;
    binary.quotedNames = ordered.quotedNames;
    binary.rows.reserve(ordered.rows.size());
    for (const std::vector<std::int8_t>& source : ordered.rows) {
        std::vector<std::int8_t> row(columns);
        std::size_t at = 0;
        for (std::size_t p = 0; p < highest.size(); ++p) {
            const int state = source[p];
            for (int k = 0; k < highest[p]; ++k) row[at++] = state < 0 ? -1 : (k < state ? 1 : 0);
        }
        binary.rows.push_back(std::move(row));
    }
    return recoded;
}

void BinaryMatrixRows::fillRow(int r, char* destination) {
    for (std::int8_t state : matrix_.rows[static_cast<std::size_t>(r)]) {
        *destination++ = state < 0 ? '?' : static_cast<char>('0' + state);
    }
}

}  // namespace kelvoran

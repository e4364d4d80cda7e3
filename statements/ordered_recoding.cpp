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

RecodedMatrix recodeOrderedCharacters(const Matrix& m, const std::vector<bool>& ordered,
                                      const std::vector<std::int32_t>* sourceOfColumn, std::size_t sourceCount) {
    const std::vector<std::int8_t> highest = highestStates(m);
    RecodedMatrix recoded;
    std::vector<std::int32_t>& columnSource = recoded.sourceCharacterOfColumn;
    for (std::size_t c = 0; c < highest.size(); ++c) {
        const std::int32_t source = sourceOfColumn != nullptr ? (*sourceOfColumn)[c] : static_cast<std::int32_t>(c);
        const std::size_t width = ordered[c] ? static_cast<std::size_t>(highest[c]) : 1;
        columnSource.insert(columnSource.end(), width, source);
        recoded.binaryColumns.insert(recoded.binaryColumns.end(), width, ordered[c] ? 1 : 0);
    }
    Matrix& columns = recoded.matrix;
    columns.names = m.names;
    columns.characterCount = static_cast<std::int32_t>(columnSource.size());
    columns.outgroupIndex = m.outgroupIndex;
    columns.nexusNames = m.nexusNames;
    columns.rows.reserve(m.rows.size());
    for (const std::vector<std::int8_t>& source : m.rows) {
        std::vector<std::int8_t> row(columnSource.size());
        std::size_t at = 0;
        for (std::size_t c = 0; c < highest.size(); ++c) {
            const std::int8_t state = source[c];
            if (!ordered[c]) {
                row[at++] = state;
                continue;
            }
            for (int k = 0; k < highest[c]; ++k) row[at++] = state < 0 ? -1 : (k < state ? 1 : 0);
        }
        columns.rows.push_back(std::move(row));
    }
    recoded.sourceCount = sourceOfColumn != nullptr ? sourceCount : highest.size();
    return recoded;
}

RecodedMatrix recodeOrderedMultistate(const Matrix& m) {
    return recodeOrderedCharacters(m, std::vector<bool>(static_cast<std::size_t>(m.characterCount), true));
}

void BinaryMatrixRows::fillRow(int r, char* destination) {
    for (std::int8_t state : matrix_.rows[static_cast<std::size_t>(r)]) {
        *destination++ = state < 0 ? '?' : static_cast<char>('0' + state);
    }
}

}  // namespace kelvoran

/*
 * Builds, from pooled statement keys, a list per taxon of the cells that taxon fills, then writes
 * rows from those lists. The constructor counts three cells per statement, turns the counts into
 * start offsets and drops each cell into its taxon's next free place. fillRow blanks a row to "?"
 * and scatters that taxon's cells, or, for the row after the last taxon, writes each column's
 * third-taxon symbol.
 */
#include "statements/pooled_rows.h"

#include <cstring>

#include "core/kinds.h"
#include "statements/pooling.h"

namespace kelvoran {

PooledRows::PooledRows(const std::vector<std::uint64_t>& statements, int taxonCount, bool outgroupRow,
                       bool binaryOutput)
    : taxonCount_(taxonCount),
      outgroupRow_(outgroupRow),
      columnCount_(static_cast<std::int64_t>(statements.size())),
      cellStart_(static_cast<std::size_t>(taxonCount) + 1, 0) {
    for (std::uint64_t key : statements) {
        // Counting at taxon + 1 means the prefix sum below leaves each taxon's start at index
        // taxon.
        ++cellStart_[static_cast<std::size_t>(StatementKey::pairA(key)) + 1];
        ++cellStart_[static_cast<std::size_t>(StatementKey::pairB(key)) + 1];
        ++cellStart_[static_cast<std::size_t>(StatementKey::third(key)) + 1];
    }
    // Example: taxa 0 to 2 with statements (pair 0,1; third 2) and (pair 0,2; third 1) give counts
    // [0,2,2,2] and starts [0,2,4,6]. The last entry is the total, three per statement.
    for (std::size_t t = 1; t < cellStart_.size(); ++t) cellStart_[t] += cellStart_[t - 1];
    cellColumn_ = std::make_unique_for_overwrite<std::uint32_t[]>(cellStart_.back());
    cellSymbol_ = std::make_unique_for_overwrite<char[]>(cellStart_.back());
    if (outgroupRow && !binaryOutput) outgroupSymbol_.resize(statements.size());
    std::vector<std::uint64_t> next(cellStart_.begin(), cellStart_.end() - 1);
    auto place = [&](std::int32_t taxon, std::uint32_t column, char symbol) {
        const std::uint64_t at = next[static_cast<std::size_t>(taxon)]++;
        cellColumn_[at] = column;
        cellSymbol_[at] = symbol;
    };
    // Columns are visited in ascending order, so each taxon's cells land in column order.
    for (std::size_t j = 0; j < statements.size(); ++j) {
        const std::uint64_t key = statements[j];
        const char pairSymbol = binaryOutput ? '1' : kStateSymbols[static_cast<std::size_t>(StatementKey::pairState(key))];
        const char thirdSymbol =
            binaryOutput ? '0' : kStateSymbols[static_cast<std::size_t>(StatementKey::thirdState(key))];
        const std::uint32_t column = static_cast<std::uint32_t>(j);
        place(StatementKey::pairA(key), column, pairSymbol);
        place(StatementKey::pairB(key), column, pairSymbol);
        place(StatementKey::third(key), column, thirdSymbol);
        if (!outgroupSymbol_.empty()) outgroupSymbol_[j] = thirdSymbol;
    }
}

void PooledRows::fillRow(int r, char* destination) {
    const std::size_t columns = static_cast<std::size_t>(columnCount_);
    if (r == taxonCount_) {
        // The outgroup row repeats each column's third-taxon symbol.
        if (outgroupSymbol_.empty()) {
            // With binary output outgroupSymbol_ stays empty, and every third-taxon symbol is '0'.
            std::memset(destination, '0', columns);
        } else {
            std::memcpy(destination, outgroupSymbol_.data(), columns);
        }
        return;
    }
    // Columns where this taxon stands in no statement stay "?".
    std::memset(destination, '?', columns);
    const std::uint64_t end = cellStart_[static_cast<std::size_t>(r) + 1];
    for (std::uint64_t at = cellStart_[static_cast<std::size_t>(r)]; at < end; ++at) {
        destination[cellColumn_[at]] = cellSymbol_[at];
    }
}

}  // namespace kelvoran

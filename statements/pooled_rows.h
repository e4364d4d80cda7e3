#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/row_source.h"

namespace kelvoran {

// The rows of the pooled statement matrix, written from the pooled
// statements themselves rather than from the full matrix: a row is "?" but
// in the columns where its taxon stands in the statement. Each taxon's cells
// are listed once, in column order.
class PooledRows : public RowSource {
public:
    // statements: StatementKey of each pooled column, in column order.
    PooledRows(const std::vector<std::uint64_t>& statements, int taxonCount, bool outgroupRow, bool binaryOutput);
    int rowCount() const override { return taxonCount_ + (outgroupRow_ ? 1 : 0); }
    std::int64_t columnCount() const override { return columnCount_; }
    void beginPass() override {}
    void fillRow(int r, char* destination) override;

private:
    int taxonCount_;
    bool outgroupRow_;
    std::int64_t columnCount_;
    std::vector<std::uint64_t> cellStart_;  // per taxon, where its cells begin; one more at the end
    // Three cells per column, each written once: no need to clear them first.
    std::unique_ptr<std::uint32_t[]> cellColumn_;
    std::unique_ptr<char[]> cellSymbol_;
    // The "-og" row: each column's third-taxon symbol.
    std::vector<char> outgroupSymbol_;
};

}  // namespace kelvoran

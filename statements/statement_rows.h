#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/row_source.h"
#include "statements/statement_plan.h"

namespace kelvoran {


// The rows of the statement matrix, produced from the plan: rows 0 ..
// taxonCount - 1 for the taxa and, with "-og", the outgroup row after them.
class StatementRows : public RowSource {
public:
    // outgroupRow: the row of "-og" after the taxa.
    StatementRows(const Matrix& matrix, const StatementPlan& plan, bool binaryOutput, bool outgroupRow);
    int rowCount() const override { return rowCount_; }
    std::int64_t columnCount() const override { return plan_.columnCount; }
    void beginPass() override;
    void fillRow(int r, char* destination) override;
    // A row differs from the "?" of the previous one only in a few cells, so
    // the previous row's cells are reset and the new ones written, instead of
    // the whole row.
    void refillRow(int r, char* destination) override;

private:
    // Writes the cells of block l that a taxon in this state holds other than
    // "?" (Paint::Symbols), or resets them to "?" (Paint::Erase; the counters
    // below must then already count that taxon's row).
    enum class Paint { Symbols, Erase };
    void paintCharacter(std::size_t l, std::int8_t state, char* destination, Paint paint);
    void fillOutgroupRow(char* destination);

    const Matrix& matrix_;
    const StatementPlan& plan_;
    int rowCount_;
    bool binaryOutput_;
    // Per character and per pair state: how many taxa of the rows already
    // produced were known, in the outgroup's state, and in each pair state.
    std::vector<std::int32_t> knownBefore_;
    std::vector<std::int32_t> outgroupStateBefore_;
    std::vector<std::int32_t> pairStateBefore_;
    std::string pattern_;
    // The row last filled in this pass and where; -1 before the first.
    int lastRow_ = -1;
    const char* lastDestination_ = nullptr;
};

}  // namespace kelvoran

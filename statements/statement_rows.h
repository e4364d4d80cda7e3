#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/row_source.h"
#include "statements/statement_plan.h"

namespace kelvoran {

class Converter;

// The rows of the statement matrix, produced from the plan: rows 0 ..
// taxonCount - 1 for the taxa and, with "-og", the outgroup row after them.
class StatementRows : public RowSource {
public:
    explicit StatementRows(const Converter& converter);
    int rowCount() const override { return rowCount_; }
    std::int64_t columnCount() const override { return plan_.columnCount; }
    void beginPass() override;
    void fillRow(int r, char* destination) override;

private:
    void fillTaxonRow(int r, char* destination);
    void fillOutgroupRow(char* destination);

    const Converter& converter_;
    const StatementPlan& plan_;
    int rowCount_;
    bool binaryOutput_;
    // Per character and per pair state: how many taxa of the rows already
    // produced were known, in the outgroup's state, and in each pair state.
    std::vector<std::int32_t> knownBefore_;
    std::vector<std::int32_t> outgroupStateBefore_;
    std::vector<std::int32_t> pairStateBefore_;
    std::string pattern_;
};

}  // namespace kelvoran

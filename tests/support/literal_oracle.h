#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A deliberately slow, literal model of the statement matrix: the triple loop
// over first, second and third taxon, the ordered recoding and the column by
// column reduction. The program builds the same matrices by other means; the
// tests compare the two.
namespace kelvoran::oracle {

using StateRows = std::vector<std::vector<std::int8_t>>;  // [taxon][character]

struct StatementInput {
    StateRows rows;
    int characterCount = 0;
    bool binaryInput = true;
    bool binaryOutput = true;
    bool outRow = false;
    int outgroupIndex = -1;
    // Present only for the recoded matrix of ordered input: the ordered
    // character of each binary column.
    const std::vector<std::int32_t>* sourceCharacterOfColumn = nullptr;
    // Entries of lastStatementColumn; at least characterCount.
    std::size_t statementEndSize = 0;
};

struct StatementMatrix {
    std::int64_t columnCount = 0;
    std::vector<std::string> rows;  // taxa, then the "-og" row when asked for
    std::vector<std::int64_t> lastStatementColumn;
    std::vector<std::int64_t> outgroupStatementCount;  // only with an outgroup
    std::vector<std::int64_t> columnCharacter;         // per column, the entry of lastStatementColumn it counts under
};

StatementMatrix buildStatements(const StatementInput& input);

struct Recoding {
    StateRows binaryRows;              // 0, 1 or -1 (missing)
    std::vector<std::string> symbols;  // the same as "0", "1", "?"
    std::vector<std::int32_t> sourceCharacterOfColumn;
};

Recoding recodeOrdered(const StateRows& rows, int characterCount);

struct Removal {
    std::int64_t column;
    std::int64_t sourceCharacter;
    std::int64_t matchingColumn;
};

struct Reduction {
    std::vector<std::string> rows;
    std::vector<Removal> removals;
};

// Walks the blocks of lastStatementColumn (all of its entries) and drops every column
// that equals a later column of its own block.
Reduction reduceUnique(const std::vector<std::string>& rows, const std::vector<std::int64_t>& lastStatementColumn);

}  // namespace kelvoran::oracle

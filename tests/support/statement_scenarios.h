#pragma once

// Small random source matrices of every input and output kind, set up as the
// reader leaves them, and the rows a row source gives: shared by the tests
// that hold the program's statements against the literal model.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/kinds.h"
#include "core/matrix.h"
#include "core/row_source.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "support/literal_oracle.h"

namespace kelvoran::scenarios {

struct Kind {
    InputType input;
    OutputType output;
    std::vector<std::int8_t> states;   // the states a matrix of this kind draws from
    std::vector<std::int8_t> missing;  // the missing values its decoder can give
};

inline const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {InputType::Binary, OutputType::Binary, {0, 1}, {-1}},
        {InputType::Binary, OutputType::Binary, {0, 1, 2, 3}, {-1, -5, -128}},
        {InputType::Integer, OutputType::Binary, {0, 1, 2, 3, 4, 5}, {-1, -128}},
        {InputType::Integer, OutputType::Multistate, {0, 1, 2, 3, 4, 5}, {-1}},
        {InputType::UnorderedMultistate, OutputType::Multistate, {0, 1, 2, 3, 4}, {-1}},
        {InputType::UnorderedMultistate, OutputType::Binary, {0, 1, 2}, {-1}},
        {InputType::UnorderedMultistate, OutputType::Protein, {10, 11, 12, 13, 14}, {-1}},
        {InputType::DnaRna, OutputType::DnaRna, {15, 17, 21, 34, 35}, {-1}},
        {InputType::DnaRna, OutputType::Binary, {15, 17, 21, 34}, {-1}},
        {InputType::Protein, OutputType::Protein, {15, 17, 18, 40}, {-1}},
    };
    return all;
}

struct Scenario {
    Kind kind;
    oracle::StateRows rows;
    int characterCount = 0;
    bool outRow = false;
    int outgroupIndex = -1;
};

inline std::string describe(const Scenario& s) {
    std::ostringstream text;
    text << "input " << static_cast<int>(s.kind.input) << " output " << static_cast<int>(s.kind.output) << " og "
         << s.outRow << " outgroup " << s.outgroupIndex << " characters " << s.characterCount << "\n";
    for (const auto& row : s.rows) {
        for (std::int8_t v : row) text << static_cast<int>(v) << ' ';
        text << "\n";
    }
    return text.str();
}

// The source matrix as the reader leaves it, and the statements once laid out
// from it.
struct Conversion {
    Matrix matrix;
    bool binaryInput = true;
    bool binaryOutput = true;
    bool outgroupRow = false;
    const std::vector<std::int32_t>* sourceCharacterOfColumn = nullptr;
    std::size_t ownerCount = 0;
    StatementColumns columns;
    StatementInput input() const { return {matrix, binaryInput, sourceCharacterOfColumn, ownerCount}; }
    StatementRows rows() const { return StatementRows(matrix, columns.plan, binaryOutput, outgroupRow); }
};

// sourceCharacterOfColumn and ownerCount: the second run of ordered input.
inline std::unique_ptr<Conversion> conversionFor(const Scenario& s,
                                                 const std::vector<std::int32_t>* sourceCharacterOfColumn = nullptr,
                                                 std::size_t ownerCount = 0) {
    auto c = std::make_unique<Conversion>();
    c->matrix.rows = s.rows;
    c->matrix.names.assign(s.rows.size(), "t");
    c->matrix.characterCount = s.characterCount;
    c->matrix.outgroupIndex = s.outgroupIndex;
    c->binaryInput = s.kind.input == InputType::Binary;
    c->binaryOutput = s.kind.output == OutputType::Binary;
    c->outgroupRow = s.outRow;
    c->sourceCharacterOfColumn = sourceCharacterOfColumn;
    c->ownerCount = ownerCount;
    return c;
}

inline oracle::StatementInput oracleInput(const Scenario& s, const std::vector<std::int32_t>* sourceCharacterOfColumn = nullptr,
                                          std::size_t statementEndSize = 0) {
    oracle::StatementInput in;
    in.rows = s.rows;
    in.characterCount = s.characterCount;
    in.binaryInput = s.kind.input == InputType::Binary;
    in.binaryOutput = s.kind.output == OutputType::Binary;
    in.outRow = s.outRow;
    in.outgroupIndex = s.outgroupIndex;
    in.sourceCharacterOfColumn = sourceCharacterOfColumn;
    in.statementEndSize = statementEndSize;
    return in;
}

// Every row, each filled into a buffer of its own.
inline std::vector<std::string> allRows(RowSource& source) {
    std::vector<std::string> rows;
    source.beginPass();
    const auto width = static_cast<std::size_t>(source.columnCount());
    for (int r = 0; r < source.rowCount(); ++r) {
        // Filled with a byte no symbol uses, so an unwritten cell shows. The
        // source may use all of fillWidth(); the row is what it leaves in front.
        std::string row(static_cast<std::size_t>(source.fillWidth()), '#');
        source.fillRow(r, row.data());
        rows.push_back(row.substr(0, width));
    }
    return rows;
}

// The writers' way: one buffer for every row, the first filled whole and each
// later one refilled only where it differs from the row before.
inline std::vector<std::string> rowsInOneBuffer(RowSource& source) {
    std::vector<std::string> rows;
    // A byte no symbol uses, so a cell the refill leaves stale shows.
    std::string buffer(static_cast<std::size_t>(source.fillWidth()), '#');
    const auto width = static_cast<std::size_t>(source.columnCount());
    source.beginPass();
    for (int r = 0; r < source.rowCount(); ++r) {
        if (r == 0) {
            source.fillRow(r, buffer.data());
        } else {
            source.refillRow(r, buffer.data());
        }
        rows.push_back(buffer.substr(0, width));
    }
    return rows;
}

}  // namespace kelvoran::scenarios

// Row generation into one reused buffer, as the writers do it: the first row
// filled whole, every later one only where it differs from the row before.
// Checked against the literal statement loops on random matrices of every
// output kind, with and without an outgroup and the "-og" row.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "support/literal_oracle.h"

namespace kelvoran {
namespace {

struct Setting {
    InputType input;
    OutputType output;
    int states;  // drawn from 0 .. states - 1, and -1 for missing
};

std::vector<std::string> rowsInOneBuffer(StatementRows& rows, bool refill) {
    std::vector<std::string> result;
    // A byte no symbol uses, so a cell the refill leaves stale shows.
    std::string buffer(static_cast<std::size_t>(rows.columnCount()), '#');
    rows.beginPass();
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (refill && r > 0) {
            rows.refillRow(r, buffer.data());
        } else {
            rows.fillRow(r, buffer.data());
        }
        result.push_back(buffer);
    }
    return result;
}

TEST(RowRefill, ReusedBufferHoldsTheRowsOfTheLiteralLoops) {
    const Setting settings[] = {
        {InputType::Binary, OutputType::Binary, 2},
        {InputType::Integer, OutputType::Binary, 4},
        {InputType::UnorderedMultistate, OutputType::Multistate, 4},
        {InputType::DnaRna, OutputType::DnaRna, 5},
    };
    std::mt19937 random(7);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int trial = 0; trial < 1200; ++trial) {
        const Setting& setting = settings[trial % 4];
        const int taxa = below(14);
        const int characters = below(7);
        oracle::StatementInput in;
        in.rows.assign(static_cast<std::size_t>(taxa), std::vector<std::int8_t>(static_cast<std::size_t>(characters)));
        for (auto& row : in.rows) {
            for (auto& state : row) state = static_cast<std::int8_t>(below(10) == 0 ? -1 : below(setting.states));
        }
        in.characterCount = characters;
        in.binaryInput = setting.input == InputType::Binary;
        in.binaryOutput = setting.output == OutputType::Binary;
        in.printOutgroup = below(2) == 0;
        in.outgroupIndex = taxa > 0 && below(3) == 0 ? below(taxa) : -1;
        in.statementEndSize = static_cast<std::size_t>(characters);
        SCOPED_TRACE("trial " + std::to_string(trial));

        const char* argv[] = {"kelvoran", "x"};
        std::ostringstream out, err;
        Converter c(2, argv, Console{&out, &err});
        c.inputType = setting.input;
        c.outputType = setting.output;
        c.taxonCount = taxa;
        c.characterCount = characters;
        c.printOutgroup = in.printOutgroup;
        c.outputTaxonCount = taxa + (in.printOutgroup ? 1 : 0);
        c.outgroupIndex = in.outgroupIndex;
        for (int t = 0; t < taxa; ++t) c.sourceRows[static_cast<std::size_t>(t)] = in.rows[static_cast<std::size_t>(t)];
        c.statementEnd.assign(static_cast<std::size_t>(characters), -1);
        buildStatements(c, false);
        buildStatements(c, true);

        const std::vector<std::string> expected = oracle::buildStatements(in).rows;
        StatementRows rows(c);
        EXPECT_EQ(rowsInOneBuffer(rows, true), expected);
        // A second pass over the same buffer starts afresh.
        EXPECT_EQ(rowsInOneBuffer(rows, true), expected);
        EXPECT_EQ(rowsInOneBuffer(rows, false), expected);
    }
}

// A refill into another buffer than the last one must not trust its contents.
TEST(RowRefill, AnotherBufferIsFilledWhole) {
    const char* argv[] = {"kelvoran", "x"};
    std::ostringstream out, err;
    Converter c(2, argv, Console{&out, &err});
    oracle::StatementInput in;
    in.rows = {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 1, 0}};
    in.characterCount = 3;
    in.statementEndSize = 3;
    c.taxonCount = 5;
    c.outputTaxonCount = 5;
    c.characterCount = 3;
    for (int t = 0; t < 5; ++t) c.sourceRows[static_cast<std::size_t>(t)] = in.rows[static_cast<std::size_t>(t)];
    c.statementEnd.assign(3, -1);
    buildStatements(c, false);
    buildStatements(c, true);
    const std::vector<std::string> expected = oracle::buildStatements(in).rows;

    StatementRows rows(c);
    std::string first(static_cast<std::size_t>(rows.columnCount()), '#');
    std::string second = first;
    rows.beginPass();
    rows.fillRow(0, first.data());
    rows.refillRow(1, second.data());
    EXPECT_EQ(second, expected[1]);
    for (int r = 2; r < 5; ++r) {
        rows.refillRow(r, second.data());
        EXPECT_EQ(second, expected[static_cast<std::size_t>(r)]);
    }
}

}  // namespace
}  // namespace kelvoran

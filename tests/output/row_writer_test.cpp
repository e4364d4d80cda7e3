// The writers' row loops against lines laid out one symbol at a time, for
// rows narrower than, as wide as and wider than the pieces in which the
// comma-separated writer spreads and writes a row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "core/row_source.h"
#include "output/row_writer.h"
#include "support/run_kelvoran.h"

namespace kelvoran {
namespace {

using testing::padded;
using testing::readFile;

// Changes with row and column, and not with a period of any power of two, so
// a cell taken from the wrong row or written at a wrong offset shows.
char symbolAt(int r, std::int64_t j) {
    return "01?23"[static_cast<std::size_t>((j * 7 + r * 3 + j / 1000) % 5)];
}

class PatternRows : public RowSource {
public:
    PatternRows(int rows, std::int64_t columns) : rows_(rows), columns_(columns) {}
    int rowCount() const override { return rows_; }
    std::int64_t columnCount() const override { return columns_; }
    void beginPass() override { next_ = 0; }
    void fillRow(int r, char* destination) override {
        EXPECT_EQ(r, next_++) << "rows are asked for in ascending order";
        for (std::int64_t j = 0; j < columns_; ++j) destination[j] = symbolAt(r, j);
    }

private:
    int rows_;
    std::int64_t columns_;
    int next_ = 0;
};

std::string expectedLines(const std::vector<std::string>& names, std::int64_t columns, bool commas) {
    std::string text;
    for (int r = 0; r < static_cast<int>(names.size()); ++r) {
        text += names[static_cast<std::size_t>(r)];
        text += commas ? ',' : ' ';
        for (std::int64_t j = 0; j < columns; ++j) {
            text += symbolAt(r, j);
            if (commas) text += ',';
        }
        text += "\r\n";
    }
    return text;
}

TEST(RowWriters, EveryRowWidthGivesTheSymbolBySymbolLayout) {
    std::ostringstream out, err;
    StreamReport report(out, err);
    const std::vector<std::string> names = {padded("Alpha"), padded("Beta"), padded("Gamma")};
    // One set of buffers for every width, wide and narrow in turn, as one run
    // shares them between its writers.
    std::vector<char> line, symbols;
    for (std::int64_t columns : {600003, 1, 262145, 0, 524288, 262144, 2, 262143}) {
        SCOPED_TRACE("columns " + std::to_string(columns));
        for (bool commas : {true, false}) {
            testing::TemporaryFolder folder;
            PatternRows rows(static_cast<int>(names.size()), columns);
            {
                OutputFile file(report, folder.file("rows"));
                if (commas) {
                    writeCommaRows(file, rows, names, rows.rowCount(), line, symbols);
                } else {
                    writeNamedRows(file, rows, names, rows.rowCount(), ' ', line);
                }
                file.close();
            }
            EXPECT_TRUE(readFile(folder.file("rows")) == expectedLines(names, columns, commas))
                << (commas ? "comma-separated" : "named") << " rows differ";
        }
    }
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace kelvoran

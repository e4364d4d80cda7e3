// The sizes the disk check counts on, against the files the writers really
// write, on random matrices: every format, strict files and their names file,
// every kind of weights, names of every length and symbol, columns from none
// to thousands.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/row_source.h"
#include "output/output_names.h"
#include "output/output_stage.h"
#include "support/run_kelvoran.h"

namespace kelvoran {
namespace {

class PatternRows : public RowSource {
public:
    PatternRows(int rows, std::int64_t columns) : rows_(rows), columns_(columns) {}
    int rowCount() const override { return rows_; }
    std::int64_t columnCount() const override { return columns_; }
    void beginPass() override {}
    void fillRow(int r, char* destination) override {
        for (std::int64_t j = 0; j < columns_; ++j) destination[j] = "01?"[(j * 7 + r * 3) % 3];
    }

private:
    int rows_;
    std::int64_t columns_;
};

std::string randomName(std::mt19937_64& random) {
    static const std::string kSymbols = "abcXYZ019 _-+.;,()[]'\"&*=\t";
    std::string name;
    const int length = static_cast<int>(random() % 4 == 0 ? 1 + random() % 110 : 1 + random() % 12);
    for (int i = 0; i < length; ++i) name += kSymbols[random() % kSymbols.size()];
    return name;
}

// Columns in blocks of one source character each, some characters skipped.
ColumnMap randomColumns(std::mt19937_64& random) {
    std::vector<std::int64_t> lastStatementColumn;
    std::int64_t column = 0;
    const int characters = static_cast<int>(random() % 25);
    for (int c = 0; c < characters; ++c) {
        if (random() % 4 == 0) {
            lastStatementColumn.push_back(-1);
            continue;
        }
        column += 1 + static_cast<std::int64_t>(random() % (random() % 3 == 0 ? 1500 : 40));
        lastStatementColumn.push_back(column - 1);
    }
    return ColumnMap::fromLastStatementColumns(lastStatementColumn, nullptr);
}

void giveWeights(ColumnMap& map, std::mt19937_64& random) {
    std::uniform_real_distribution<double> exponent(-7, 7);
    switch (random() % 4) {
        case 0:
            break;
        case 1:
            map.weights = ColumnMap::Weights::PerCharacter;
            map.characterWeights.resize(static_cast<std::size_t>(map.blocks.empty() ? 0 : map.blocks.back().sourceCharacter + 1));
            for (float& w : map.characterWeights) w = static_cast<float>(std::pow(10.0, exponent(random)) * (random() % 3));
            break;
        case 2:  // pooled counts, some beyond what TNT takes unscaled
            map.weights = ColumnMap::Weights::PerColumn;
            for (std::int64_t j = 0; j < map.columnCount; ++j) {
                map.columnWeights.push_back(static_cast<double>(1 + random() % (random() % 5 == 0 ? 5000 : 4)));
            }
            break;
        case 3:  // pooled fractional sums
            map.weights = ColumnMap::Weights::PerColumn;
            map.fractional = true;
            for (std::int64_t j = 0; j < map.columnCount; ++j) map.columnWeights.push_back(std::pow(10.0, exponent(random)));
            break;
    }
}

TEST(FileSizes, TheSizeOfEveryFileIsKnownBeforeItIsWritten) {
    std::mt19937_64 random(20);
    const std::vector<OutputFormat> formats = {OutputFormat::Phylip, OutputFormat::Nexus, OutputFormat::Csv,
                                               OutputFormat::Tnt, OutputFormat::Weights};
    testing::TemporaryFolder folder;
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<std::string> names;
        const int rows = static_cast<int>(random() % 8);
        for (int r = 0; r < rows; ++r) names.push_back(randomName(random));
        ColumnMap columns = randomColumns(random);
        giveWeights(columns, random);
        const OutputType type = static_cast<OutputType>(random() % 4);
        // Binary output, or few enough states for strict files of standard data.
        const std::uint64_t states =
            type == OutputType::Binary ? 3 : random() & 0xFFFFFFFFu & ((1ull << (random() % 33)) - 1);
        const bool nexusNames = random() % 2 == 0;
        const bool strict = type != OutputType::DnaRna && type != OutputType::Protein && random() % 3 == 0;
        std::string base = folder.file("m");
        base += std::to_string(trial);

        const std::vector<PlannedFile> expected =
            outputFileSizes(formats, base, MatrixShape{columns, names, nexusNames, type, states, strict});
        PatternRows source(rows, columns.columnCount);
        std::ostringstream out, err;
        StreamReport report(out, err);
        WarningsOnce warnings;
        OutputStage stage(formats, columns.columnCount, warnings, RecodedMatrixBuffer::Reserved);
        const std::vector<std::string> written =
            stage.writeAll(base, WrittenMatrix{source, columns, names, nexusNames, type, states, strict}, report);
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(expected[i].path, written[i]);
            EXPECT_EQ(std::filesystem::file_size(written[i]), expected[i].bytes) << written[i];
            std::filesystem::remove(written[i]);
        }

        const std::string recoded = base + ".bin";
        stage.writeRecoded(recoded, source, names, nexusNames, report);
        EXPECT_EQ(std::filesystem::file_size(recoded), recodedFileBytes(recoded, names, nexusNames, columns.columnCount));
        std::filesystem::remove(recoded);
    }
}

}  // namespace
}  // namespace kelvoran

// The TNT reader in-process: which files are read as TNT files, and what
// the reader keeps of blocks that leave taxa out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "input/input_file.h"
#include "input/text_mode_file.h"
#include "input/tnt_matrix.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// A file whose first word is a TNT command is a TNT file, so that the TNT
// reader accepts or refuses it; a semicolon matrix whose first taxon is
// named like a command has cells after the name and stays a text matrix.
TEST(TntReader, AFileIsTntByTheCommandsOfItsFirstLine) {
    const std::vector<std::pair<std::string, InputFormat>> cases = {
        {"xread\n2 2\n", InputFormat::Tnt},
        {"xread;\n2 2\n", InputFormat::Tnt},
        {"mxram 100;\nxread\n", InputFormat::Tnt},
        {"taxname=;\n", InputFormat::Tnt},
        {"piwe=;\nxread\n", InputFormat::Tnt},
        {"PIWE=3;\r\n", InputFormat::Tnt},
        {" 'a comment'\n piwe=; hold 100; 'implied weights'\n", InputFormat::Tnt},
        {"cc -.;\n", InputFormat::Tnt},
        {"log run.log\n", InputFormat::Tnt},
        {"xread;0;1\nb;1;0\n", InputFormat::Text},
        {"mxram;0;1\n", InputFormat::Text},
        {"Echo uniformis;0;1\nb;1;0\n", InputFormat::Text},
        {"Hold,0,1\n", InputFormat::Text},
        {"piwe=;0;1\n", InputFormat::Text},
        {"xreadx;\n", InputFormat::Text},
        {"Piwes;\n", InputFormat::Text},
        {"'not closed piwe=;\n", InputFormat::Text},
        {"2 2\na 01\nb 10\n", InputFormat::Phylip},
    };
    for (const auto& [text, format] : cases) {
        EXPECT_EQ(inputFormatOf(text), format) << text;
    }
}

// The rows of a "TNT amplifier": a block per taxon, naming only that taxon
// with `width` cells, so that some bytes a taxon make a matrix of taxa by
// taxa times width cells, all but the diagonal left out.
std::string amplifierRows(int taxa, int width) {
    std::string rows;
    for (int t = 0; t < taxa; ++t) rows += "&\nt" + std::to_string(t) + " " + std::string(static_cast<std::size_t>(width), '1') + "\n";
    return rows + ";\n";
}

// Reads the rows after xread's dimensions as the TNT reader does.
TntMatrix readRows(const std::string& rows, std::int32_t characters, std::int32_t taxa) {
    const TemporaryFolder folder;
    writeFile(folder.file("rows"), rows);
    TextModeFile file;
    EXPECT_TRUE(file.open(folder.file("rows")));
    std::ostringstream err;
    NexusTokenizer bytes(file, err);
    bytes.setFormatName("TNT");
    return readTntMatrixRows(bytes, characters, taxa, TntStateSettings{}, InputType::UnorderedMultistate);
}

// What is kept of blocks grows with the file: a taxon's cells and one run per
// block that names it, never the characters a block leaves it out of. The
// matrix assembled from them holds the left-out cells as missing.
TEST(TntReader, BlocksKeepOnlyTheCellsTheyHold) {
    const int taxa = 300;
    const int width = 20;
    TntMatrix read = readRows(amplifierRows(taxa, width), taxa * width, taxa);
    std::size_t held = 0;
    for (std::size_t t = 0; t < read.cells.size(); ++t) {
        held += read.cells[t].size();
        EXPECT_EQ(read.runs[t].size(), 1u);
    }
    EXPECT_EQ(held, static_cast<std::size_t>(taxa * width));
    const std::int64_t leftOut = std::int64_t{taxa} * taxa * width - taxa * width;
    EXPECT_EQ(read.missing.missing, leftOut);

    const std::vector<std::vector<std::int8_t>> rows = assembleRows(read, taxa * width);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(taxa));
    for (int t = 0; t < taxa; ++t) {
        std::vector<std::int8_t> expected(static_cast<std::size_t>(taxa * width), -1);
        std::fill_n(expected.begin() + t * width, width, std::int8_t{1});
        ASSERT_EQ(rows[static_cast<std::size_t>(t)], expected) << "taxon " << t;
    }
}

// 5000 taxa by 100,000 characters from some 150 KB, nearly all left out: the
// file is refused once its blocks are read, before any row is widened.
TEST(TntReader, BlocksThatLeaveOutFarMoreThanTheyHoldAreRefused) {
    const int taxa = 5000;
    const int width = 20;
    try {
        readRows(amplifierRows(taxa, width), taxa * width, taxa);
        FAIL() << "the amplifier was read";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, -12);
        EXPECT_EQ(failure.message,
                  "Cannot read TNT file: the blocks leave out 499900000 cells of 5000 taxa by 100000 characters, more "
                  "than 255 times the 100000 they hold (line 10001, column 1)");
    }
}

}  // namespace
}  // namespace kelvoran::testing

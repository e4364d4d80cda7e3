// Whole runs through the built program where stages meet in ways the other
// end-to-end cases leave out: an outgroup line in ordered input, a weight of 0
// among the weights that make the mean, and matrices with more characters
// than the builder counts states for in one block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/expected_files.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Standard output without the four banner lines, which other cases check.
std::string afterBanner(const std::string& out) {
    std::size_t at = 0;
    for (int line = 0; line < 4 && at != std::string::npos; ++line) at = out.find('\n', at) + 1;
    return out.substr(at);
}

std::string joinLines(const std::vector<std::string>& list) { return consoleLines(list); }

// Rows given as name and symbols.
struct NamedRow {
    std::string name;
    std::string symbols;
};

NamedRows asPairs(const std::vector<NamedRow>& rows) {
    NamedRows pairs;
    for (const NamedRow& row : rows) pairs.emplace_back(row.name, row.symbols);
    return pairs;
}

std::string spaceRows(const std::vector<NamedRow>& rows) { return spacedRows(asPairs(rows)); }
std::string commaRows(const std::vector<NamedRow>& rows) { return testing::commaRows(asPairs(rows)); }

// The outgroup named in the ordered file stays the outgroup of the second run,
// which applies it to every recoded column: c0 = 0, 1, 2, ? gives two columns,
// c1 = 1, 0, 1, 1 one. Only the first column has a pair, (t1, t2), against a
// taxon in the outgroup's state, the outgroup itself.
TEST(ReviewEndToEnd, OrderedInputKeepsItsOutgroupInTheSecondRun) {
    const RunResult run = runKelvoran({"m.txt", "-iom", "-og", "-phy", "-csv"},
                                      {{"m.txt", "t0,0,1\nt1,1,0\nt2,2,1\nt3,?,1\nOut,t0\n"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(afterBanner(run.out), joinLines({"Source file: m.txt",
                                            "\"Out\" taxon specified: t0, number: 1",
                                            "Only characters with valid \"Out\" taxon will be printed.",
                                            "Source matrix dimensions: characters: 2, taxa: 4",
                                            "Output matrix dimensions: characters: 3, taxa: 5",
                                            "Reserving memory for the output matrix",
                                            "Converting ordered multistate to binary...",
                                            "source column numbers",
                                            "0 0 1 ",
                                            "Conversion successful. ",
                                            "Writing output files...",
                                            "Source file: m.txt.bin",
                                            "Source matrix dimensions: characters: 3, taxa: 4",
                                            "Output matrix dimensions: characters: 1, taxa: 5",
                                            "Reserving memory for the output matrix",
                                            "Converting...",
                                            "result header",
                                            "0 -1 -1 ",
                                            "Conversion successful. ",
                                            "Writing output files...",
                                            "Done.",
                                            "Done."}));
    const std::vector<NamedRow> statements = {{"t0", "0"}, {"t1", "1"}, {"t2", "1"}, {"t3", "?"}, {"Out", "0"}};
    const std::map<std::string, std::string> expected = {
        {"m.txt.bin", commaRows({{"t0", "001"}, {"t1", "100"}, {"t2", "111"}, {"t3", "??1"}})},
        {"m.txt.bin.phy", "5 1\r\n" + spaceRows(statements)},
        {"m.txt.bin.result.csv", padded("character") + ",1,\r\n" + commaRows(statements)},
    };
    EXPECT_EQ(run.files, expected);
}

// With the outgroup t4: character 0 has its only shared state in the
// outgroup's state, so it keeps none of its statements and weighs 0;
// character 1 keeps all of them and weighs 1; character 2 has a missing entry
// and takes the mean of 0 and 1.
TEST(ReviewEndToEnd, AWeightOfZeroCountsTowardsTheMean) {
    const RunResult run = runKelvoran(
        {"m.txt", "-nex", "-fw"}, {{"m.txt", "t0,1,1,1\nt1,1,1,1\nt2,0,0,?\nt3,0,1,0\nt4,1,0,0\nOut,t4\n"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("result header\n-1 5 7 \n"), std::string::npos) << run.out;
    const std::string expected =
        "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=5 nchar=8;\r\nFORMAT SYMBOLS=\" 0 1\" MISSING=? GAP=-;\r\n"
        "Matrix\r\n" +
        spaceRows({{"t0", "1111??11"}, {"t1", "11??1111"}, {"t2", "0?0?0???"}, {"t3", "??11110?"}, {"t4", "?0?0?0?0"}}) +
        ";\r\nEnd;\r\nBegin paup;\r\nweights 1: 1, 1: 2, 1: 3, 1: 4, 1: 5, 1: 6, 0.5: 7, 0.5: 8;\r\nEnd;\r\n";
    EXPECT_EQ(run.files.at("m.txt.nex"), expected);
}

// 5000 characters of four taxa, repeating three patterns: 1,1,0,0 gives two
// statements, 0,0,0,0 none, 1,1,1,0 three. The same 0/1 matrix read as
// ordered input recodes every character into at most one binary column, so
// its second run yields the same statements, numbered by the same
// characters.
TEST(ReviewEndToEnd, FiveThousandCharacters) {
    const int characters = 5000;
    const char* patterns[] = {"1100", "0000", "1110"};
    const char* statementsOf[][4] = {{"11", "11", "0?", "?0"}, {"", "", "", ""}, {"11?", "1?1", "?11", "000"}};
    std::vector<std::string> taxa(4);
    std::vector<NamedRow> rows = {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}};
    std::string ends;
    std::string header;
    std::string sourceColumns;
    std::string recoded[4];
    long long column = 0;
    for (int p = 0; p < characters; ++p) {
        const int kind = p % 3;
        for (int t = 0; t < 4; ++t) {
            taxa[t] += ",";
            taxa[t] += patterns[kind][t];
            rows[t].symbols += statementsOf[kind][t];
            if (kind != 1) recoded[t] += patterns[kind][t];
        }
        const int made = static_cast<int>(std::string(statementsOf[kind][0]).size());
        for (int k = 0; k < made; ++k) header += std::to_string(p + 1) + ",";
        column += made;
        ends += (made == 0 ? std::string("-1") : std::to_string(column - 1)) + " ";
        if (kind != 1) sourceColumns += std::to_string(p) + " ";
    }
    std::string input;
    for (int t = 0; t < 4; ++t) input += rows[t].name + taxa[t] + "\n";
    const std::string phylip = "4 " + std::to_string(column) + "\r\n" + spaceRows(rows);
    const std::string csv = padded("character") + "," + header + "\r\n" + commaRows(rows);
    const std::string dimensions = "Output matrix dimensions: characters: " + std::to_string(column) + ", taxa: 4\n";

    const RunResult direct = runKelvoran({"m.txt", "-phy", "-csv"}, {{"m.txt", input}});
    EXPECT_EQ(direct.exitCode, 0);
    EXPECT_NE(direct.out.find(dimensions + "Reserving memory for the output matrix\nConverting...\nresult header\n" +
                              ends + "\n"),
              std::string::npos);
    EXPECT_EQ(direct.files.size(), 2u);
    EXPECT_EQ(direct.files.at("m.txt.phy"), phylip);
    EXPECT_EQ(direct.files.at("m.txt.result.csv"), csv);

    const RunResult ordered = runKelvoran({"m.txt", "-iom", "-csv", "-phy"}, {{"m.txt", input}});
    EXPECT_EQ(ordered.exitCode, 0);
    EXPECT_NE(ordered.out.find("source column numbers\n" + sourceColumns + "\n"), std::string::npos);
    EXPECT_NE(ordered.out.find("Source file: m.txt.bin\nSource matrix dimensions: characters: " +
                                   std::to_string(recoded[0].size()) + ", taxa: 4\n" +
                               dimensions + "Reserving memory for the output matrix\nConverting...\nresult header\n" +
                               ends + "\n"),
              std::string::npos);
    EXPECT_EQ(ordered.files.at("m.txt.bin"), commaRows({{"A", recoded[0]}, {"B", recoded[1]}, {"C", recoded[2]},
                                                        {"D", recoded[3]}}));
    EXPECT_EQ(ordered.files.at("m.txt.bin.phy"), phylip);
    EXPECT_EQ(ordered.files.at("m.txt.bin.result.csv"), csv);
}

}  // namespace
}  // namespace kelvoran::testing

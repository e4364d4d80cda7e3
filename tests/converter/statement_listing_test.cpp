// listStatements: the statements of a conversion as a table, held against
// hand-worked matrices and against the files convert() writes for the same
// options.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kelvoran.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Status, table and console output of one listing call, kept together for checking.
struct Listed {
    Status status;
    StatementTable table;
    std::string out;
};

// A missing input type is passed on unset, leaving the program to choose.
ConvertOptions optionsFor(const std::string& path, std::optional<InputType> input = std::nullopt) {
    ConvertOptions options;
    options.inputPath = path;
    options.inputType = input;
    return options;
}

// listStatements runs only if checkOptions passes; standard output is kept so the closing message
// can be checked.
Listed list(ConvertOptions options) {
    std::ostringstream out, err;
    StreamReport report(out, err);
    Listed listed;
    listed.status = checkOptions(options, report);
    if (listed.status.ok()) listed.status = listStatements(options, report, listed.table);
    listed.out = out.str();
    return listed;
}

// One listed statement flattened into a row, with defaulted equality so whole tables compare as
// vectors.
struct Row {
    std::int32_t first, second, third, character;
    double weight;
    bool operator==(const Row&) const = default;
};

// The five columns are parallel, so their lengths are checked before they are zipped row by row in
// table order.
std::vector<Row> rowsOf(const StatementTable& t) {
    std::vector<Row> rows;
    EXPECT_EQ(t.pairSecond.size(), t.pairFirst.size());
    EXPECT_EQ(t.third.size(), t.pairFirst.size());
    EXPECT_EQ(t.sourceCharacter.size(), t.pairFirst.size());
    EXPECT_EQ(t.weight.size(), t.pairFirst.size());
    for (std::size_t k = 0; k < t.pairFirst.size(); ++k) {
        rows.push_back({t.pairFirst[k], t.pairSecond[k], t.third[k], t.sourceCharacter[k], t.weight[k]});
    }
    return rows;
}

TEST(StatementListing, HandWorkedMatrices) {
    TemporaryFolder folder;
    // Character 0: a, b, d share 1 against c; character 1: b, c, d against a.
    writeFile(folder.file("four.txt"), "a;1;0\nb;1;1\nc;0;1\nd;1;1\n");
    // Ordered: character 0 gives nothing; character 1 (0, 1, 2, 2) is recoded
    // into two binary columns whose statements all come from character 1.
    writeFile(folder.file("ordered.txt"), "a;0;0\nb;0;1\nc;0;2\nd;0;2\n");
    // Two identical characters pool into one column of weight 2.
    writeFile(folder.file("twice.txt"), "a;1;1\nb;1;1\nc;0;0\n");

    struct Case {
        const char* file;
        std::optional<InputType> input;
        bool unique, pool;
        std::vector<Row> expected;
        std::optional<std::string> ordered = std::nullopt, excluded = std::nullopt;
    };
    // Character 1 (0, 1, 2, 2) gives two binary columns: state at least 1 puts b, c, d against a,
    // giving (1,2|0), (1,3|0), (2,3|0); state 2 puts c, d against a and b, giving (2,3|0) and
    // (2,3|1). All five rows name character 1 with weight 1.
    const std::vector<Row> orderedRows = {{1, 2, 0, 1, 1}, {1, 3, 0, 1, 1}, {2, 3, 0, 1, 1}, {2, 3, 0, 1, 1}, {2, 3, 1, 1, 1}};
    // In four.txt character 0 pairs each two of a, b, d against c (third taxon 2), and character 1
    // pairs each two of b, c, d against a (third taxon 0), each with weight 1.
    const std::vector<Case> cases = {
        {"four.txt", std::nullopt, false, false,
         {{0, 1, 2, 0, 1}, {0, 3, 2, 0, 1}, {1, 3, 2, 0, 1}, {1, 2, 0, 1, 1}, {1, 3, 0, 1, 1}, {2, 3, 0, 1, 1}}},
        {"ordered.txt", InputType::OrderedMultistate, false, false, orderedRows},
        // Mixed input with only character 2 ordered gives the same statements.
        {"ordered.txt", InputType::Mixed, false, false, orderedRows, "2"},
        // Characters keep their numbers when others are left out.
        {"four.txt", std::nullopt, false, false, {{1, 2, 0, 1, 1}, {1, 3, 0, 1, 1}, {2, 3, 0, 1, 1}}, std::nullopt, "1"},
        {"ordered.txt", InputType::OrderedMultistate, false, false, orderedRows, std::nullopt, "1"},
        // (c, d | a) of the first binary column repeats in the second.
        {"ordered.txt", InputType::OrderedMultistate, true, false,
         {{1, 2, 0, 1, 1}, {1, 3, 0, 1, 1}, {2, 3, 0, 1, 1}, {2, 3, 1, 1, 1}}},
        {"twice.txt", std::nullopt, false, true, {{0, 1, 2, 0, 2}}},
        {"twice.txt", std::nullopt, false, false, {{0, 1, 2, 0, 1}, {0, 1, 2, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.unique ? " -mus" : "") + (c.pool ? " -pool" : "") +
                     " ordered " + c.ordered.value_or("-") + " excluded " + c.excluded.value_or("-"));
        // Each case sets -mus, -pool and the ordered and excluded lists, leaving them off where
        // the case gives none.
        ConvertOptions options = optionsFor(folder.file(c.file), c.input);
        options.uniquePerStatement = c.unique;
        options.pool = c.pool;
        options.orderedCharacters = c.ordered;
        options.excludedCharacters = c.excluded;
        const Listed listed = list(options);
        ASSERT_EQ(listed.status.code, 0) << listed.status.message;
        EXPECT_EQ(rowsOf(listed.table), c.expected);
        // twice.txt has three taxa and the others four; the comparison yields 1 for twice.txt and
        // 0 otherwise, so it is subtracted from 4.
        EXPECT_EQ(listed.table.taxonNames.size(), 4u - (std::string(c.file) == "twice.txt"));
        EXPECT_EQ(listed.table.taxonNames[0], "a");
        // Listing still prints the program's success line, trailing space included.
        EXPECT_TRUE(listed.out.ends_with("Conversion successful. \n")) << listed.out;
    }
    // Nothing but the inputs in the folder: listing writes no file.
    std::size_t entries = 0;
    // Counting the folder's entries after all cases shows no output file was written.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 3u);
}

TEST(StatementListing, FailuresComeBackAsTheirStatusAndLeaveTheTableAlone) {
    TemporaryFolder folder;
    writeFile(folder.file("ragged.txt"), "a;1;0\nb;1\n");
    // The table is filled beforehand so a failed call can be seen to leave it as it was.
    StatementTable table;
    table.taxonNames = {"kept"};
    std::ostringstream out, err;
    StreamReport report(out, err);

    const Status missing = listStatements(optionsFor(folder.file("none.txt")), report, table);
    EXPECT_EQ(missing.code, exit_code::kCannotOpenInput);
    // The returned message ends without a newline; the newline comes only from whoever prints it.
    EXPECT_EQ(missing.message, "Cannot open input file: " + folder.file("none.txt") +
                                   "\nReason: No such file or directory");
    const Status ragged = listStatements(optionsFor(folder.file("ragged.txt")), report, table);
    EXPECT_EQ(ragged.code, exit_code::kLengthMismatch);
    // Both failing calls have left the preset names in place.
    EXPECT_EQ(table.taxonNames, std::vector<std::string>{"kept"});

    // The flag is already set before the call, so listing stops with the cancelled status even on
    // a valid file.
    const std::atomic<bool> cancelled{true};
    writeFile(folder.file("good.txt"), "a;1;0\nb;1;1\nc;0;1\n");
    ConvertOptions options = optionsFor(folder.file("good.txt"));
    options.cancel = &cancelled;
    const Status stopped = listStatements(options, report, table);
    EXPECT_EQ(stopped.code, exit_code::kCancelled);
    EXPECT_EQ(stopped.message, "Conversion cancelled");
}

// The matrix part of each PHYLIP row (the last nchar characters).
std::vector<std::string> phylipRows(const std::string& text) {
    // The header line is "ntax nchar": the number after the first space gives the column count.
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const std::size_t columns = std::stoul(line.substr(line.find(' ') + 1));
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        // Lines written with CRLF are cut back to the text, and blank lines are skipped, so only
        // taxon rows remain.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Only the last columns characters are kept, dropping the taxon name and its padding.
        rows.push_back(line.substr(line.size() - columns));
    }
    return rows;
}

// The weights file is read as whitespace-separated numbers, one per column in order.
std::vector<double> weightsFileValues(const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text);
    for (double v; in >> v;) values.push_back(v);
    return values;
}

// The weight of each column in a NEXUS weights block ("weights 0.5: 1, 1: 2,
// ...;"); 1 for every column without one.
std::vector<double> nexusWeights(const std::string& text, std::size_t columns) {
    // Every column starts at 1, which is the result when the file has no weights block.
    std::vector<double> weights(columns, 1.0);
    const std::size_t block = text.find("\nweights ");
    if (block == std::string::npos) return weights;
    // Adding 9 skips "\nweights ", and the text up to the block's semicolon is split on commas
    // into "weight: column" entries.
    std::istringstream in(text.substr(block + 9, text.find(';', block) - block - 9));
    std::string entry;
    while (std::getline(in, entry, ',')) {
        const std::size_t colon = entry.find(':');
        const std::size_t column = std::stoul(entry.substr(colon + 1));
        EXPECT_GE(column, 1u);
        EXPECT_LE(column, columns);
        // Columns in the block are numbered from 1; an out-of-range column fails the checks above
        // and is not written.
        if (column >= 1 && column <= columns) weights[column - 1] = std::stod(entry.substr(0, colon));
    }
    return weights;
}

// A random matrix of the given states, "?" now and then.
std::string randomMatrix(std::mt19937& random, int taxa, int characters, const std::vector<char>& symbols) {
    // Rows use ";" between cells, with about one cell in 9 missing.
    std::string text;
    for (int t = 0; t < taxa; ++t) {
        text += 't';
        text += std::to_string(t);
        for (int c = 0; c < characters; ++c) {
            text += ';';
            text += random() % 9 == 0 ? '?' : symbols[random() % symbols.size()];
        }
        text += '\n';
    }
    return text;
}

// Every listed statement is its column of the PHYLIP file: the pair shares a
// known state, the third taxon holds another, every other cell is missing;
// the weights are the weights file's (pooled) or the NEXUS file's (-fw), which
// print fractional weights to three significant digits.
TEST(StatementListing, AgreesWithTheWrittenFiles) {
    struct Case {
        std::optional<InputType> input;
        OutputType output;
        std::vector<char> symbols;
        bool unique, pool, fractional;
    };
    // Each case pairs an input type with an output type and the symbols drawn, and switches -mus,
    // -pool and -fw.
    const std::vector<Case> cases = {
        {std::nullopt, OutputType::Binary, {'0', '1'}, false, false, false},
        {std::nullopt, OutputType::Binary, {'0', '1'}, false, true, true},
        {InputType::Integer, OutputType::Binary, {'0', '1', '2'}, false, false, true},
        {InputType::Integer, OutputType::Multistate, {'0', '1', '2', '3'}, false, true, false},
        {InputType::UnorderedMultistate, OutputType::Binary, {'0', '1', '2'}, false, true, true},
        {InputType::DnaRna, OutputType::DnaRna, {'A', 'C', 'G', 'T'}, false, false, false},
        {InputType::OrderedMultistate, OutputType::Binary, {'0', '1', '2', '3'}, false, false, false},
        {InputType::OrderedMultistate, OutputType::Binary, {'0', '1', '2', '3'}, true, false, false},
        {InputType::OrderedMultistate, OutputType::Binary, {'0', '1', '2', '3'}, true, true, false},
    };
    std::mt19937 random(18);
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) {
            TemporaryFolder folder;
            const std::string path = folder.file("m.txt");
            // Matrices grow with the round: 3 taxa and 2 characters in round 0, 9 taxa and 5
            // characters in round 3.
            const std::string matrix = randomMatrix(random, 3 + round * 2, 2 + round, c.symbols);
            writeFile(path, matrix);
            SCOPED_TRACE(matrix + "input " + std::to_string(static_cast<int>(c.input.value_or(InputType::Binary))) +
                         (c.unique ? " -mus" : "") + (c.pool ? " -pool" : "") + (c.fractional ? " -fw" : ""));
            ConvertOptions options = optionsFor(path, c.input);
            options.outputType = c.output;
            options.uniquePerStatement = c.unique;
            options.pool = c.pool;
            options.fractionalWeights = c.fractional;
            // The listing is taken before the writes are set, so the written files come from a
            // separate conversion with the same statement options.
            const Listed listed = list(options);
            // With -fw the NEXUS file holds the weight of every column.
            options.setWrites(OutputFormat::Phylip, true);
            options.setWrites(OutputFormat::Nexus, c.fractional);
            ASSERT_EQ(listed.status.code, 0) << listed.status.message;

            std::ostringstream out, err;
            StreamReport report(out, err);
            ASSERT_TRUE(checkOptions(options, report).ok());
            ASSERT_EQ(convert(options, report).code, 0);
            const bool ordered = c.input == InputType::OrderedMultistate;
            // Ordered input is written under the name with ".bin" added, the matrix of its binary
            // recoding.
            const std::string base = ordered ? path + ".bin" : path;
            const std::vector<std::string> rows = phylipRows(readFile(base + ".phy"));
            const StatementTable& t = listed.table;
            ASSERT_EQ(rows.size(), t.taxonNames.size());
            // One PHYLIP column per listed statement, and one row per taxon.
            ASSERT_EQ(rows.empty() ? 0u : rows[0].size(), t.pairFirst.size());
            for (std::size_t k = 0; k < t.pairFirst.size(); ++k) {
                const auto cell = [&](std::int32_t taxon) { return rows[static_cast<std::size_t>(taxon)][k]; };
                EXPECT_NE(t.pairFirst[k], t.pairSecond[k]);
                EXPECT_NE(cell(t.pairFirst[k]), '?') << "column " << k;
                EXPECT_EQ(cell(t.pairFirst[k]), cell(t.pairSecond[k])) << "column " << k;
                EXPECT_NE(cell(t.third[k]), '?') << "column " << k;
                EXPECT_NE(cell(t.third[k]), cell(t.pairFirst[k])) << "column " << k;
                if (c.output == OutputType::Binary) {
                    EXPECT_EQ(cell(t.pairFirst[k]), '1');
                    EXPECT_EQ(cell(t.third[k]), '0');
                }
                // Apart from the three taxa of the statement, every cell in the column must be
                // missing.
                for (std::int32_t taxon = 0; taxon < static_cast<std::int32_t>(rows.size()); ++taxon) {
                    if (taxon == t.pairFirst[k] || taxon == t.pairSecond[k] || taxon == t.third[k]) continue;
                    EXPECT_EQ(cell(taxon), '?') << "column " << k << " taxon " << taxon;
                }
                // Ordered input names the ordered character, which has at
                // least as many binary columns before it as characters.
                ASSERT_GE(t.sourceCharacter[k], 0);
                // Source characters stay below the input's count of 2 + round characters.
                ASSERT_LT(t.sourceCharacter[k], 2 + round);
                // Unpooled statements come in character order; pooled columns gather repeats, so
                // their order is not checked.
                if (k > 0 && !c.pool) {
                    EXPECT_GE(t.sourceCharacter[k], t.sourceCharacter[k - 1]);
                }
            }
            // The weights file is printed to limited precision, so weights agree within 0.5
            // percent rather than exactly.
            if (c.pool) {
                const std::vector<double> weights = weightsFileValues(readFile(base + ".weights"));
                ASSERT_EQ(weights.size(), t.weight.size());
                for (std::size_t k = 0; k < weights.size(); ++k) {
                    EXPECT_NEAR(t.weight[k], weights[k], 5e-3 * weights[k]) << "column " << k;
                }
            } else if (c.fractional) {
                const std::vector<double> weights = nexusWeights(readFile(base + ".nex"), t.weight.size());
                for (std::size_t k = 0; k < weights.size(); ++k) {
                    EXPECT_NEAR(t.weight[k], weights[k], 5e-3 * weights[k]) << "column " << k;
                }
            } else {
                // Without pooling or -fw every statement has weight exactly 1.
                for (double w : t.weight) EXPECT_EQ(w, 1.0);
            }
        }
    }
}

}  // namespace
}  // namespace kelvoran::testing

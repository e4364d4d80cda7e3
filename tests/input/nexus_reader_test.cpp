// The NEXUS matrix reader in-process: the fixtures against their
// semicolon-text equivalents, cell kinds and their warning, state values of
// the numeric and symbol kinds, taxon order, limits, and files that cannot
// be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/nexus_reading.h"
#include "input/nexus_tokenizer.h"

namespace kelvoran::testing {
namespace {

using Rows = std::vector<std::vector<std::int8_t>>;
using Names = std::vector<std::string>;

std::string dataBlock(const std::string& dimensions, const std::string& format, const std::string& matrix) {
    return "#NEXUS\nBEGIN DATA;\nDIMENSIONS " + dimensions + ";\nFORMAT " + format + ";\nMATRIX\n" + matrix +
           "\n;\nEND;\n";
}

// Checks a successful read: the ASSERT leaves at once, printing err, if no matrix came back. Every
// NEXUS read must leave outgroupIndex at -1 and nexusNames set. Each row must hold exactly
// characterCount cells.
void expectMatrix(const NexusReading& reading, const Names& names, const Rows& rows) {
    ASSERT_TRUE(reading.matrix) << reading.err;
    EXPECT_EQ(reading.matrix->names, names);
    EXPECT_EQ(reading.matrix->rows, rows);
    EXPECT_EQ(reading.matrix->outgroupIndex, -1);
    EXPECT_TRUE(reading.matrix->nexusNames);
    for (const auto& row : reading.matrix->rows) EXPECT_EQ(row.size(), static_cast<std::size_t>(reading.matrix->characterCount));
}

// Checks a refusal: there is no matrix, the exit code is set and equal to code, and err ends in a
// line end. Only the start of err is compared, so callers may give just the leading part of a long
// message.
void expectFailure(const NexusReading& reading, int code, const std::string& errPrefix) {
    EXPECT_FALSE(reading.matrix);
    EXPECT_EQ(reading.exitCode, std::optional<int>(code));
    EXPECT_EQ(reading.err.substr(0, errPrefix.size()), errPrefix) << reading.err;
    EXPECT_TRUE(!reading.err.empty() && reading.err.back() == '\n');
}

// Builds the one warning line the reader gives for cells turned into missing. The total is the sum
// of the four counts, and each count is printed even when it is zero. For example, (1, 0, 0, 1)
// gives "Warning: 2 cells read as missing: 1 gaps, 0 polymorphic, 0 uncertain, 1 others".
std::string missingWarning(int gaps, int polymorphic, int uncertain, int missing) {
    return "Warning: " + std::to_string(gaps + polymorphic + uncertain + missing) + " cells read as missing: " +
           std::to_string(gaps) + " gaps, " + std::to_string(polymorphic) + " polymorphic, " +
           std::to_string(uncertain) + " uncertain, " + std::to_string(missing) + " others\n";
}

// The exact line expected once whenever ordered characters are declared anywhere in the file,
// before or after the matrix.
const std::string kOrderedWarning =
    "Warning: ordered characters declared in the file are not used; every character is read as the input kind says\n";

// name is the stem shared by the .nex fixture and its .txt equivalent, and it also serves as the
// test's name. err is the whole standard-error text expected, compared exactly.
struct FixtureCase {
    std::string name;
    InputType kind;
    std::string err;
};

class NexusFixture : public ::testing::TestWithParam<FixtureCase> {};

// Each fixture reads to the matrix its semicolon-text equivalent describes,
// with exactly the warnings expected of it.
TEST_P(NexusFixture, ReadsTheMatrixOfItsTextEquivalent) {
    // Each case reads the fixture from disk with readNexusAt, then builds the reference matrix by
    // parsing the .txt file with the same input kind.
    const FixtureCase& fixture = GetParam();
    const NexusReading reading = readNexusAt(fixturePath(fixture.name + ".nex"), fixture.kind);
    ASSERT_TRUE(reading.matrix) << reading.err;
    // The reference goes through the semicolon-text reader, so both readers must agree on rows and
    // on the character count for the given kind.
    const Matrix expected = matrixOfText(readFile(fixturePath(fixture.name + ".txt")), fixture.kind);
    Names names;
    // The reader keeps names as the NEXUS file wrote them. They are compared only after passing
    // through underscored, the form the text equivalent holds.
    for (const std::string& name : reading.matrix->names) names.push_back(underscored(name));
    EXPECT_EQ(names, expected.names);
    EXPECT_EQ(reading.matrix->rows, expected.rows);
    EXPECT_EQ(reading.matrix->characterCount, expected.characterCount);
    // err must match exactly, so a missing or extra warning fails the case. out must stay empty:
    // the reader writes nothing meant for standard output.
    EXPECT_EQ(reading.err, fixture.err);
    EXPECT_EQ(reading.out, "");
}

// The name generator turns each fixture name into a test name, so stems must be unique and valid
// identifiers. In the morphobank case the missing-cell warning comes before the ordered-character
// warning.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, NexusFixture,
    ::testing::Values(FixtureCase{"interleaved", InputType::DnaRna, missingWarning(1, 0, 0, 1)},
                      FixtureCase{"comments", InputType::UnorderedMultistate, missingWarning(0, 0, 0, 1)},
                      FixtureCase{"quoted_names", InputType::UnorderedMultistate, ""},
                      FixtureCase{"matchchar", InputType::DnaRna, missingWarning(4, 0, 0, 3)},
                      FixtureCase{"letter_symbols", InputType::UnorderedMultistate, missingWarning(0, 0, 0, 1)},
                      FixtureCase{"polymorphism", InputType::UnorderedMultistate, missingWarning(0, 3, 3, 1)},
                      FixtureCase{"gaps", InputType::DnaRna, missingWarning(8, 0, 2, 2)},
                      FixtureCase{"respectcase", InputType::Integer, missingWarning(0, 0, 0, 1)},
                      FixtureCase{"taxa_order", InputType::UnorderedMultistate, missingWarning(0, 0, 0, 1)},
                      FixtureCase{"mixed", InputType::DnaRna, missingWarning(1, 0, 1, 1)},
                      FixtureCase{"charstatelabels", InputType::UnorderedMultistate, missingWarning(1, 0, 0, 1)},
                      FixtureCase{"morphobank", InputType::UnorderedMultistate,
                                  missingWarning(1, 1, 1, 1) + kOrderedWarning}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return info.param.name; });

// With Binary or Integer, a cell's state is the position of its symbol in the SYMBOLS list.
// Without RESPECTCASE the capitals of t2 match the small declared letters, so "DCBA" reads as 3,
// 2, 1, 0.
TEST(NexusReader, NumericKindsTakeTheIndexInTheSymbolList) {
    // "b" is the second symbol declared, so state 1 whatever its spelling.
    const std::string file = dataBlock("NTAX=2 NCHAR=4", "SYMBOLS=\"a b c d\"", "t1 abcd\nt2 DCBA");
    // Both numeric kinds must give identical rows from the same file.
    for (InputType kind : {InputType::Binary, InputType::Integer}) {
        expectMatrix(readNexus(file, kind), {"t1", "t2"}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
    }
    // The molecular lists: A C G T, and protein A C D E ...
    expectMatrix(readNexus(dataBlock("NTAX=1 NCHAR=4", "DATATYPE=DNA", "s TGCA"), InputType::Integer), {"s"},
                 {{3, 2, 1, 0}});
    // Under the protein list A is position 0 and D is position 2. '*' sits at position 20, which
    // the Binary kind here takes as a plain index.
    expectMatrix(readNexus(dataBlock("NTAX=1 NCHAR=3", "DATATYPE=PROTEIN", "s AD*"), InputType::Binary), {"s"},
                 {{0, 2, 20}});
}

// The limit is on the index, not on the symbol itself. The test checks the index just under the
// limit, then the first one past it.
TEST(NexusReader, NumericKindsRejectAStateIndexAbove25) {
    // Twenty-eight symbols: the ten digits take indices 0 to 9, A is 10, P is 25, Q is 26 and R is
    // 27.
    const std::string symbols = "SYMBOLS=\"0 1 2 3 4 5 6 7 8 9 A B C D E F G H I J K L M N O P Q R\"";
    // "9P" gives 9 and 25, so index 25 is still accepted.
    expectMatrix(readNexus(dataBlock("NTAX=1 NCHAR=2", symbols, "t 9P"), InputType::Integer), {"t"}, {{9, 25}});
    NexusReading reading = readNexus(dataBlock("NTAX=2 NCHAR=3", symbols, "t 000\nu 0PQ"), InputType::Integer);
    expectFailure(reading, exit_code::kIllegalValue, "illegal value 'Q' (taxon 'u', character 3) (line 7, column 5)\n");
    // Without RESPECTCASE the message names the symbol as declared.
    reading = readNexus(dataBlock("NTAX=1 NCHAR=1", symbols, "t r"), InputType::Binary);
    expectFailure(reading, exit_code::kIllegalValue, "illegal value 'R' (taxon 't', character 1) (line 6, column 3)\n");
}

// The symbol kinds do not use the list index. Each declared symbol is looked up as text, so the
// same letter gives the same value whatever list it came from.
TEST(NexusReader, SymbolKindsDecodeTheDeclaredSymbolAsATextField) {
    // Lower-case DNA is read as the capitals of the predefined list.
    expectMatrix(readNexus(dataBlock("NTAX=1 NCHAR=4", "DATATYPE=DNA", "s acgT"), InputType::DnaRna), {"s"},
                 {{15, 17, 21, 34}});
    // OrderedMultistate decodes by symbol as well. RNA's U is read through the text decoder, like
    // the DNA letters above.
    expectMatrix(readNexus(dataBlock("NTAX=1 NCHAR=3", "DATATYPE=RNA", "s AuG"), InputType::OrderedMultistate),
                 {"s"}, {{15, 35, 21}});
    // Without RESPECTCASE a declared small letter is its capital; with it,
    // a symbol the text reader cannot decode either, named where it stands.
    expectMatrix(readNexus(dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"a b\"", "t ab\nu BA")), {"t", "u"},
                 {{15, 16}, {16, 15}});
    NexusReading reading = readNexus(dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"a b\" RESPECTCASE", "t ab\nu ba"));
    expectFailure(reading, exit_code::kUndecodableSymbol,
                  "cannot decode character 'a' (taxon 't', character 1) (line 6, column 3)\n");
    reading = readNexus(dataBlock("NTAX=2 NCHAR=3", "DATATYPE=PROTEIN", "t ACD\nu AC*"), InputType::Protein);
    expectFailure(reading, exit_code::kUndecodableSymbol,
                  "cannot decode character '*' (taxon 'u', character 3) (line 7, column 5)\n");
}

// In "ARYNXBAn" only the two A's decode. R, Y, N, X, B and the small n become -1, which makes the
// six uncertain cells counted in the warning.
TEST(NexusReader, AmbiguityCodesAreUncertainCells) {
    NexusReading reading = readNexus(dataBlock("NTAX=1 NCHAR=8", "DATATYPE=DNA", "s ARYNXBAn"), InputType::DnaRna);
    expectMatrix(reading, {"s"}, {{15, -1, -1, -1, -1, -1, 15, -1}});
    EXPECT_EQ(reading.err, missingWarning(0, 0, 6, 0));
    // Under Protein, B, Z and X are ambiguous: three uncertain cells and no other kind of missing
    // cell.
    reading = readNexus(dataBlock("NTAX=1 NCHAR=4", "DATATYPE=PROTEIN", "s ABZX"), InputType::Protein);
    expectMatrix(reading, {"s"}, {{15, -1, -1, -1}});
    EXPECT_EQ(reading.err, missingWarning(0, 0, 3, 0));
}

TEST(NexusReader, InterleaveLabelsAndSymbolsSpellings) {
    // Read across pages, a gives 0121 and b gives 2100.
    const Rows rows = {{0, 1, 2, 1}, {2, 1, 0, 0}};
    // Three spellings of the same format: quoted symbols with spaces, unspaced symbols in small
    // letters with "=yes", and an unquoted list with spaces around '=' plus a LABELS word.
    for (const std::string format :
         {"SYMBOLS=\"0 1 2\" INTERLEAVE", "symbols=\"012\" interleave=yes", "SYMBOLS=012 INTERLEAVE = YES LABELS"}) {
        SCOPED_TRACE(format);
        // A blank line separates the two pages, and each page gives both taxa two characters.
        expectMatrix(readNexus(dataBlock("NTAX=2 NCHAR=4", format, "a 01\nb 21\n\na 21\nb 00")), {"a", "b"}, rows);
    }
    // With INTERLEAVE=NO a row takes its NCHAR cells across line ends, so a's cells may continue
    // on the next line without a label.
    expectMatrix(readNexus(dataBlock("NTAX=2 NCHAR=4", "SYMBOLS=\"0 1 2\" INTERLEAVE=NO", "a 01\n21\nb 2100")),
                 {"a", "b"}, rows);
    // Line ends LF, CR LF and a lone CR end the lines of an interleaved page alike.
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        // No blank line separates the pages here. The third line starts the second page only
        // because a's first two cells are already filled.
        const std::string matrix = "a 01" + lineEnd + "b 21" + lineEnd + "a 21" + lineEnd + "b 00";
        // The same rows come out whichever line end is used.
        expectMatrix(readNexus(dataBlock("NTAX=2 NCHAR=4", "SYMBOLS=\"012\" INTERLEAVE", matrix)), {"a", "b"}, rows);
    }
}

// Matrix labels are matched to TAXA labels without regard to case and with underscores equal to
// spaces. For example, "third" finds Third and big_one finds 'Big one'.
TEST(NexusReader, RowsComeInTaxaOrderAndNamesMatchCaseAndUnderscores) {
    // The TAXA block fixes three names: a quoted name with a space, one with an underscore, and
    // one with a capital.
    const std::string taxa = "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=3; TAXLABELS 'Big one' small_one Third; END;\n";
    // Names as the TAXA block wrote them, rows in its order.
    expectMatrix(readNexus(taxa +
                           "BEGIN CHARACTERS; DIMENSIONS NCHAR=2; MATRIX third 00 'SMALL ONE' 01 big_one 11; END;"),
                 {"Big one", "small_one", "Third"}, {{1, 1}, {0, 1}, {0, 0}});
    // Without labels the rows are the TAXA block's, in order; with NTAX below
    // its count only the taxa named are rows.
    expectMatrix(readNexus(taxa + "BEGIN CHARACTERS; DIMENSIONS NCHAR=2; FORMAT NOLABELS; MATRIX 01 10 11; END;"),
                 {"Big one", "small_one", "Third"}, {{0, 1}, {1, 0}, {1, 1}});
    expectMatrix(readNexus(taxa + "BEGIN CHARACTERS; DIMENSIONS NCHAR=2; FORMAT LABELS=NO INTERLEAVE; MATRIX\n0\n1\n1\n1\n0\n1\n; END;"),
                 {"Big one", "small_one", "Third"}, {{0, 1}, {1, 0}, {1, 1}});
    // NTAX=2 of three taxa: only Third and Big one become rows, and they come in TAXA order, Big
    // one first.
    expectMatrix(readNexus(taxa + "BEGIN CHARACTERS; DIMENSIONS NTAX=2 NCHAR=1; MATRIX Third 1 'Big one' 0; END;"),
                 {"Big one", "Third"}, {{0}, {1}});
    // NEWTAXA: the matrix names taxa of its own, in its order.
    expectMatrix(readNexus(taxa + "BEGIN CHARACTERS; DIMENSIONS NEWTAXA NTAX=2 NCHAR=1; MATRIX zz 1 aa 0; END;"),
                 {"zz", "aa"}, {{1}, {0}});
}

// Only the first characters block is parsed. Later ones are stepped over even when they hold
// content that would be refused, such as continuous data.
TEST(NexusReader, OnlyTheFirstCharactersBlockIsRead) {
    const std::string first = dataBlock("NTAX=1 NCHAR=2", "SYMBOLS=\"01\"", "t 01");
    const NexusReading reading =
        readNexus(first + "BEGIN CHARACTERS; DIMENSIONS NEWTAXA NTAX=1 NCHAR=3; MATRIX u 111; END;\n" +
                  "BEGIN DATA; DIMENSIONS NTAX=1 NCHAR=1; FORMAT DATATYPE=CONTINUOUS; MATRIX u 1.5; END;\n");
    // The matrix comes from the first block alone.
    expectMatrix(reading, {"t"}, {{0, 1}});
    // There are two later blocks, yet the exact comparison shows the warning is given once.
    EXPECT_EQ(reading.err, "Warning: only the first characters block is read\n");
}

// The warning is tied to any ordered declaration, by CTYPE, TYPESET or DEFTYPE, in any of these
// blocks. Each file must yield the line exactly once.
TEST(NexusReader, OrderedCharacterDeclarationsAreReportedOnce) {
    const std::string matrix = dataBlock("NTAX=1 NCHAR=2", "SYMBOLS=\"01\"", "t 01");
    // The last file declares ordered characters in two blocks, and the PAUP one has two CTYPE
    // commands. Both still give the one warning.
    for (const std::string block :
         {"BEGIN ASSUMPTIONS; ctype ord: 1-2; END;", "BEGIN ASSUMPTIONS; TYPESET * default = ord: 2 5; END;",
          "BEGIN PAUP; ctype ordered:all; ctype ord:1; END;", "begin assumptions; options deftype=ord; end;",
          "BEGIN SETS; TYPESET x = unord: 1, ord: 2; END; BEGIN ASSUMPTIONS; CTYPE ord: 1; END;"}) {
        SCOPED_TRACE(block);
        // Before the matrix and after it.
        for (const std::string& file : {"#NEXUS\n" + block + "\n" + matrix.substr(7), matrix + block}) {
            const NexusReading reading = readNexus(file);
            ASSERT_TRUE(reading.matrix) << reading.err;
            EXPECT_EQ(reading.err, kOrderedWarning);
        }
    }
    // Unordered declarations give no warning. Neither does "ord" inside a quoted note, which shows
    // the text of notes is not searched.
    for (const std::string block : {"BEGIN ASSUMPTIONS; ctype unord: 1-2; END;",
                                     "BEGIN ASSUMPTIONS; TYPESET * default = unord: all; END;",
                                     "BEGIN NOTES; TEXT TAXON=1 TEXT='ord: 1'; END;"}) {
        SCOPED_TRACE(block);
        const NexusReading reading = readNexus(matrix + block);
        ASSERT_TRUE(reading.matrix) << reading.err;
        EXPECT_EQ(reading.err, "");
    }
}

// Semicolons inside quoted words must not end commands. Other blocks, including one closed by
// ENDBLOCK, are stepped over, and so are DATA commands that do not bear on the matrix.
TEST(NexusReader, OtherBlocksAndSkippedCommandsAreSteppedOver) {
    const std::string file =
        "#NEXUS\n"
        "BEGIN TREES; TRANSLATE 1 a, 2 'b;c'; TREE t = [&R] (1:0.1,(2,'x;y'):2); END;\n"
        "BEGIN MRBAYES; lset nst=6 rates=invgamma; mcmc ngen=100; ENDBLOCK;\n"
        "BEGIN DATA; TITLE 'my; title'; BLOCKID WM114c0e2b8b; DIMENSIONS NTAX=2 NCHAR=2; FORMAT SYMBOLS=\"01\";\n"
        "CHARLABELS one 'two;'; STATELABELS 1 absent present, 2 'x' y;\n"
        "MATRIX a 01 b 10; END;\n"
        "BEGIN SETS; CHARSET c = 1-2; END;\n";
    // The file must read with no warning at all.
    const NexusReading reading = readNexus(file);
    expectMatrix(reading, {"a", "b"}, {{0, 1}, {1, 0}});
    EXPECT_EQ(reading.err, "");
}

// What other readers of the format take: an unknown FORMAT word (a typo) is
// said and stepped over with its value; a block after the matrix that cannot
// be read ends the reading with a warning, unless it holds sets, types or
// exclusions the run uses.
TEST(NexusReader, AFormatTypoAndABrokenLaterBlockAreWarnings) {
    // 'data' and 'bogus' are not FORMAT words. The parenthesized value of bogus is stepped over as
    // one value, while missing=? and nointerleave are read normally.
    const std::string matrix = "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nFORMAT data=standard missing=? "
                               "bogus=(a b) nointerleave;\nMATRIX a 01 b 10; END;\n";
    const NexusReading typo = readNexus(matrix);
    expectMatrix(typo, {"a", "b"}, {{0, 1}, {1, 0}});
    // Columns count from the F of FORMAT: "data" starts at column 8, after "FORMAT ". "bogus"
    // starts at column 32, after "data=standard missing=? ".
    EXPECT_EQ(typo.err,
              "Warning: FORMAT 'data' is not a FORMAT word and is not used (line 3, column 8)\n"
              "Warning: FORMAT 'bogus' is not a FORMAT word and is not used (line 3, column 32)\n");
    // EQUATE is a known FORMAT word that the reader does not support. So it ends the reading,
    // unlike the unknown words above, which are only warned about.
    expectFailure(readNexus(dataBlock("NTAX=1 NCHAR=2", "EQUATE=\"X=(01)\"", "a 01")), exit_code::kCannotReadMatrixFile,
                  "Cannot read NEXUS file: FORMAT 'EQUATE' is not supported (line 4, column 8)\n");

    const std::string clean = dataBlock("NTAX=2 NCHAR=2", "", "a 01 b 10");
    // The NOTES block after the matrix opens a quote that never closes. Reading stops there with a
    // warning, and the matrix already read is kept.
    const NexusReading broken = readNexus(clean + "BEGIN NOTES;\nTEXT TAXON=a TEXT='never closed;\nEND;\n");
    expectMatrix(broken, {"a", "b"}, {{0, 1}, {1, 0}});
    EXPECT_EQ(broken.err, "Warning: the file is not read past line 10 (quoted word not closed); the matrix above is used\n");
    // A SETS block holds sets the run uses, so the same unclosed quote refuses the file. The quote
    // opens at column 15 of "CHARSET x = 1 'open;".
    expectFailure(readNexus(clean + "BEGIN SETS;\nCHARSET x = 1 'open;\nEND;\n"), exit_code::kCannotReadMatrixFile,
                  "Cannot read NEXUS file: quoted word not closed (line 10, column 15)\n");
}

// Outside the lists of names a quoted word may hold line ends (notes,
// titles), and so may a name of a matrix that reads in full: nothing is
// said of them, and a later failure is reported where it is (the refusals
// of such files are in the BadNexus table).
TEST(NexusReader, QuotedWordsOverLinesAreReadWhereTheyAreNoFault) {
    // A note's quoted text spans two lines before the data block, and this is no fault.
    const std::string notes = "#NEXUS\nBEGIN NOTES;\nTEXT TEXT='first line\nsecond line';\nEND;\n";
    // substr(7) drops the data block's own header, so the whole file has one "#NEXUS" line.
    const NexusReading afterNotes = readNexus(notes + dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"01\"", "a 01\nb 10").substr(7));
    expectMatrix(afterNotes, {"a", "b"}, {{0, 1}, {1, 0}});
    EXPECT_EQ(afterNotes.err, "");
    // A quoted taxon name may span a line end when the matrix reads in full. The line end is kept
    // inside the name, and a later SETS block still reads.
    const NexusReading nameOverLines =
        readNexus(dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"01\"", "'two\nlines' 01\nb 10") + "BEGIN SETS; CHARSET x = 2; END;\n");
    expectMatrix(nameOverLines, {"two\nlines", "b"}, {{0, 1}, {1, 0}});
    EXPECT_EQ(nameOverLines.err, "");
}

// The limits are checked as soon as DIMENSIONS is read, before any matrix text. Empty FORMAT and
// MATRIX texts are enough to reach them.
TEST(NexusReader, TaxonAndCharacterLimitsAreCheckedFromDimensions) {
    // 5001 is one taxon past the maximum of 5000.
    expectFailure(readNexus(dataBlock("NTAX=5001 NCHAR=2", "", "")), exit_code::kTooManyTaxa,
                  "Too many taxa: 5001\nMaximum number of taxa is 5000\n");
    // A TAXA block with no other content is checked against the limit too. A count too large for
    // any integer is printed digit for digit.
    expectFailure(readNexus("#NEXUS\nbegin taxa; dimensions ntax=123456789012345678901234567890;"),
                  exit_code::kTooManyTaxa, "Too many taxa: 123456789012345678901234567890\n");
    // Too many characters is reported under kLineTooLong, not under the taxon code.
    expectFailure(readNexus(dataBlock("NTAX=2 NCHAR=100001", "", "")), exit_code::kLineTooLong,
                  "Too many characters: 100001\nMaximum number of characters is 100000\n");
    // Counts past any integer are named as written; one too long to keep
    // whole is shown cut.
    expectFailure(readNexus(dataBlock("NTAX=2 NCHAR=9223372036854775808", "", "")), exit_code::kLineTooLong,
                  "Too many characters: 9223372036854775808\nMaximum number of characters is 100000\n");
    // Leading zeros are dropped from the printed count, so "0018446744073709551617" appears as
    // "18446744073709551617".
    expectFailure(readNexus(dataBlock("NTAX=0018446744073709551617 NCHAR=2", "", "")), exit_code::kTooManyTaxa,
                  "Too many taxa: 18446744073709551617\n");
    // A count one digit longer than kMaxKeptText is printed cut to kMaxKeptText digits, followed
    // by "...".
    const std::string digits(NexusTokenizer::kMaxKeptText + 1, '7');
    expectFailure(readNexus(dataBlock("NTAX=2 NCHAR=" + digits, "", "")), exit_code::kLineTooLong,
                  "Too many characters: " + digits.substr(0, NexusTokenizer::kMaxKeptText) + "...\n");
    // At the limits, a file far too short for them is rejected as such,
    // without setting aside room for 5000 x 100000 cells.
    const NexusReading reading = readNexus(dataBlock("NTAX=5000 NCHAR=100000", "", "t 0101"));
    expectFailure(reading, exit_code::kCannotReadMatrixFile, "Cannot read NEXUS file: MATRIX ends");
}

// Twelve rows of 100000 cells make more than 1048576 bytes of matrix text, so at least one refill
// of the reading buffer falls inside the matrix.
TEST(NexusReader, ReadsMatricesAcrossBufferRefills) {
    // Rows longer than the file's 1 MiB pieces, with comments, blanks and
    // polymorphic cells between plain runs, interleaved and not.
    constexpr int kTaxa = 12;
    constexpr int kCharacters = 100000;
    for (bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved ? "interleaved" : "sequential");
        Rows rows(kTaxa);
        std::vector<std::string> lines(kTaxa);
        for (int t = 0; t < kTaxa; ++t) {
            for (int c = 0; c < kCharacters; ++c) {
                // A state pattern that is not periodic in c. For example, t=1, c=1 gives
                // (7+13+0)%3 = 2.
                const int state = (t * 7 + c * 13 + c / 17) % 3;
                // Every 997th character, from the sixth, is a polymorphic group "(01)" and is
                // expected as -1.
                if (c % 997 == 5) {
                    lines[t] += "(01)";
                    rows[t].push_back(-1);
                } else {
                    lines[t] += static_cast<char>('0' + state);
                    rows[t].push_back(static_cast<std::int8_t>(state));
                }
                // A comment with blanks follows each character whose index is a multiple of 1231,
                // the first included, so comments fall between cells.
                if (c % 1231 == 0) lines[t] += " [c] ";
            }
        }
        std::string matrix;
        Names names;
        for (int t = 0; t < kTaxa; ++t) names.push_back("taxon_" + std::to_string(t));
        // The interleaved text has four pages of 30000 characters per taxon, starting at 0, 30000,
        // 60000 and 90000, and the last page is 10000 long.
        if (interleaved) {
            // Pages of 30000 cells of text (the comments and groups make the
            // cell count of a page vary, so split by characters counted).
            for (int from = 0; from < kCharacters; from += 30000) {
                for (int t = 0; t < kTaxa; ++t) {
                    std::string segment;
                    for (int c = from; c < std::min(kCharacters, from + 30000); ++c) {
                        // Pages write braced groups "{12}" at the same places as the parentheses,
                        // with no comments. Each page line gives the taxon name, a blank and its
                        // cells.
                        segment += c % 997 == 5 ? std::string("{12}") : std::string(1, static_cast<char>('0' + rows[t][c] ));
                    }
                    matrix += names[t] + " " + segment + "\n";
                }
            }
            // Cells at the group places are expected as -1.
            for (int t = 0; t < kTaxa; ++t) {
                for (int c = 5; c < kCharacters; c += 997) rows[t][c] = -1;
            }
        } else {
            // Sequential rows put the name on its own line and all the row's cells on the next
            // line.
            for (int t = 0; t < kTaxa; ++t) matrix += names[t] + "\n" + lines[t] + "\n";
        }
        const std::string format = interleaved ? "SYMBOLS=\"012\" INTERLEAVE" : "SYMBOLS=\"012\"";
        const NexusReading reading = readNexus(
            dataBlock("NTAX=" + std::to_string(kTaxa) + " NCHAR=" + std::to_string(kCharacters), format, matrix));
        // The names are taxon_0 to taxon_11, in file order.
        expectMatrix(reading, names, rows);
    }
}

// label names the test. bytes is the whole file. errPrefix is the expected start of err after
// "Cannot read NEXUS file: ".
struct BadFile {
    std::string label;
    std::string bytes;
    std::string errPrefix;
};

class BadNexus : public ::testing::TestWithParam<BadFile> {};

// Every file here is refused with one "Cannot read NEXUS file" line and -12,
// for every input kind.
TEST_P(BadNexus, IsRefusedWithItsReason) {
    // A refusal must not depend on the input kind. The three kinds span a numeric kind, a symbol
    // kind and the DNA kind.
    for (InputType kind : {InputType::Binary, InputType::UnorderedMultistate, InputType::DnaRna}) {
        const NexusReading reading = readNexus(GetParam().bytes, kind);
        expectFailure(reading, exit_code::kCannotReadMatrixFile, "Cannot read NEXUS file: " + GetParam().errPrefix);
        // Exactly one line end in err shows that no warning came before the refusal.
        EXPECT_EQ(std::count(reading.err.begin(), reading.err.end(), '\n'), 1) << reading.err;
    }
}

// Three taxa, a, b and c, shared by the cases that need a TAXA block.
const std::string kTaxa3 = "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=3; TAXLABELS a b c; END;\n";

// A quote left open in TAXLABELS that pairs with one 1200 lines later.
std::string quoteOpenFarAbove() {
    std::string file = "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2;\nTAXLABELS a 'b;\nEND;\n";
    for (int i = 0; i < 1200; ++i) file += "[ comment line ]\n";
    return file + "BEGIN DATA; DIMENSIONS NCHAR=1; MATRIX a 0 'b 1; END;\n";
}

// A stray apostrophe in an unquoted label: its quoted word runs on to line
// 8, whose closing quote opens a second that runs on to line 10.
const std::string kStrayApostropheInTaxlabels =
    "#NEXUS\nBEGIN TAXA;\nDIMENSIONS NTAX=6;\nTAXLABELS\nHomo\nSmith's_frog\nRana\n'Bufo marinus'\nHyla\n"
    "'Xenopus laevis'\n;\nEND;\n";
// A stray quote in a quoted state name pairs on its own line; the quote
// after it opens a word that runs on, and quotes pair wrongly down to the
// end of the file.
const std::string kStrayQuoteInCharstatelabels =
    "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=3 NCHAR=3;\nFORMAT SYMBOLS=\"01\";\nCHARSTATELABELS\n"
    "1 'Smith's organ' / absent present,\n2 size / small 'very large',\n3 colour / red blue;\n"
    "MATRIX\n'Homo sapiens' 010\n'Pan troglodytes' 011\nGorilla 111\n;\nEND;\n";

// Each refusal is named by its label. Where the file's layout sets the line and column, the whole
// message is given; elsewhere only its start.
INSTANTIATE_TEST_SUITE_P(
    Files, BadNexus,
    ::testing::Values(
        BadFile{"OnlyTheHeader", "#NEXUS\n", "no DATA or CHARACTERS block (line 2, column 1)\n"},
        BadFile{"HeaderWithBlanks", "  \n#nexus  ", "no DATA or CHARACTERS block (line 2, column 9)\n"},
        BadFile{"NoCharactersBlock", kTaxa3, "no DATA or CHARACTERS block"},
        BadFile{"NotNexus", "hello\n", "the file does not start with #NEXUS (line 1, column 1)\n"},
        BadFile{"UnclosedComment", "#NEXUS\n[ a [nested] comment\nBEGIN DATA;", "comment not closed (line 2, column 1)\n"},
        BadFile{"UnclosedCommentInMatrix", dataBlock("NTAX=1 NCHAR=2", "", "t 0 [ 1"), "comment not closed (line 6, column 5)\n"},
        BadFile{"UnclosedQuote", dataBlock("NTAX=1 NCHAR=2", "", "'t 01"), "quoted word not closed (line 6, column 1)\n"},
        BadFile{"NtaxLargerThanTheRows", dataBlock("NTAX=3 NCHAR=2", "", "a 01\nb 10"), "MATRIX ends after 2 of 3 rows"},
        BadFile{"RowShorterThanNchar", dataBlock("NTAX=1 NCHAR=3", "", "a 01"), "MATRIX ends before the row of taxon 'a'"},
        BadFile{"UndeclaredSymbol", dataBlock("NTAX=1 NCHAR=3", "", "a 01x"), "symbol 'x' is not declared (taxon 'a', character 3) (line 6, column 5)\n"},
        BadFile{"UndeclaredDnaSymbol", dataBlock("NTAX=1 NCHAR=3", "DATATYPE=DNA", "a AC1"), "symbol '1' is not declared"},
        BadFile{"CaseMattersWithRespectCase", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=DNA RESPECTCASE", "a Ac"), "symbol 'c' is not declared"},
        BadFile{"Transpose", dataBlock("NTAX=1 NCHAR=2", "TRANSPOSE", "a 01"), "FORMAT 'TRANSPOSE' is not supported"},
        BadFile{"MixedThenTranspose",
                "#NEXUS\nbegin data; dimensions ntax=1 nchar=3; format datatype=mixed(standard:1-2,dna:3);format transpose;matrix a 01A; end;",
                "FORMAT 'transpose' is not supported"},
        BadFile{"Tokens", dataBlock("NTAX=1 NCHAR=2", "TOKENS", "a 01"), "FORMAT 'TOKENS' is not supported"},
        BadFile{"Equate", dataBlock("NTAX=1 NCHAR=2", "EQUATE=\"X=(01)\"", "a 01"), "FORMAT 'EQUATE' is not supported"},
        BadFile{"Items", dataBlock("NTAX=1 NCHAR=2", "ITEMS=(MIN MAX)", "a 01"), "FORMAT 'ITEMS' is not supported"},
        BadFile{"StatesFormat", dataBlock("NTAX=1 NCHAR=2", "STATESFORMAT=COUNT", "a 01"), "FORMAT 'STATESFORMAT' is not supported"},
        BadFile{"Continuous", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=CONTINUOUS", "a 0.5 1"), "DATATYPE=CONTINUOUS is not supported"},
        BadFile{"UnknownDatatype", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=RESTRICTION", "a 01"), "DATATYPE=RESTRICTION is not supported"},
        BadFile{"Eliminate", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2; ELIMINATE 1; MATRIX a 01; END;", "command 'ELIMINATE' in a DATA block is not supported"},
        BadFile{"OtherCommandInCharacters", "#NEXUS\nBEGIN CHARACTERS; DIMENSIONS NEWTAXA NTAX=1 NCHAR=2; MATRIX a 01; CHARSET x=1; END;", "command 'CHARSET' in a CHARACTERS block is not supported"},
        BadFile{"BinaryGarbage", std::string("#NEXUS\n\x01\x02\xff\xfe", 11), "unexpected control character \\x01 (line 2, column 1)\n"},
        BadFile{"NulAfterHeader", std::string("#NEXUS\n\0\0\0", 10), "unexpected control character \\x00"},
        BadFile{"HighBytesAfterHeader", "#NEXUS\n\xff\xfe\xfd;", "expected BEGIN, found"},
        BadFile{"TopLevelCommand", "#NEXUS\nMATRIX a 01;", "expected BEGIN, found 'MATRIX'"},
        BadFile{"BlockWithoutEnd", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2; MATRIX a 01;", "block DATA has no END"},
        BadFile{"SkippedBlockWithoutEnd", "#NEXUS\nBEGIN TREES; TREE t=(a,b);", "block TREES has no END"},
        BadFile{"BlockWithoutMatrix", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2; END;", "block DATA has no MATRIX"},
        BadFile{"MatrixBeforeNchar", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1; MATRIX a 01; END;", "MATRIX before DIMENSIONS NCHAR"},
        BadFile{"MatrixBeforeNtax", "#NEXUS\nBEGIN DATA; DIMENSIONS NCHAR=2; MATRIX a 01; END;", "MATRIX before DIMENSIONS NTAX"},
        BadFile{"ZeroTaxa", dataBlock("NTAX=0 NCHAR=2", "", ""), "NTAX must be at least 1"},
        BadFile{"NumberWithLetters", dataBlock("NTAX=1 NCHAR=99999999999999999999x", "", ""), "expected a number for NCHAR, found '99999999999999999999x'"},
        BadFile{"NtaxNotANumber", dataBlock("NTAX=x NCHAR=2", "", ""), "expected a number for NTAX, found 'x'"},
        BadFile{"NoLabelsWithoutTaxa", dataBlock("NTAX=1 NCHAR=2", "NOLABELS", "01"), "a MATRIX without labels needs a TAXA block"},
        BadFile{"NameNotInTaxa", kTaxa3 + "BEGIN CHARACTERS; DIMENSIONS NCHAR=1; MATRIX a 0 b 1 d 1; END;", "taxon 'd' of MATRIX is not in the TAXA block"},
        BadFile{"NtaxAboveTaxaBlock", kTaxa3 + "BEGIN CHARACTERS; DIMENSIONS NTAX=4 NCHAR=1; MATRIX a 0; END;", "NTAX=4 is more than the 3 taxa"},
        BadFile{"TaxlabelsCount", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=3; TAXLABELS a b; END;", "TAXLABELS lists 2 labels, NTAX is 3"},
        BadFile{"TooManyTaxlabels", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=1; TAXLABELS a b; END;", "TAXLABELS lists more than NTAX labels"},
        BadFile{"DuplicateTaxlabel", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2; TAXLABELS a_b 'A B'; END;", "taxon label 'A B' is listed twice"},
        BadFile{"DuplicateRowName", dataBlock("NTAX=2 NCHAR=1", "", "a 0 A 1"), "taxon 'A' appears twice"},
        BadFile{"InterleavedRowTooLong", dataBlock("NTAX=2 NCHAR=2", "INTERLEAVE", "a 011\nb 01"), "taxon 'a' has more than 2 characters"},
        BadFile{"InterleavedUnknownName", dataBlock("NTAX=2 NCHAR=2", "INTERLEAVE", "a 0\nb 0\na 1\nc 1"), "taxon 'c' was not on the first page"},
        BadFile{"MoreRowsThanNtax", dataBlock("NTAX=1 NCHAR=1", "", "a 0 b 1"), "expected ';' after the last row of MATRIX, found 'b'"},
        BadFile{"MatchcharInFirstRow", dataBlock("NTAX=2 NCHAR=2", "MATCHCHAR=.", "a 0.\nb .."), "MATCHCHAR in the first row"},
        BadFile{"EmptyGroup", dataBlock("NTAX=1 NCHAR=2", "", "a 0()"), "empty '()'"},
        BadFile{"UnclosedGroup", dataBlock("NTAX=1 NCHAR=2", "", "a 0{01"), "unexpected ';' inside '{}'"},
        BadFile{"GroupAtEndOfFile", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2; MATRIX a 0(01", "'(' not closed"},
        BadFile{"SymbolIsMissing", dataBlock("NTAX=1 NCHAR=2", "SYMBOLS=\"01?\"", "a 01"), "symbol '?' is declared twice over"},
        BadFile{"GapIsMissing", dataBlock("NTAX=1 NCHAR=2", "GAP=?", "a 01"), "GAP '?' is declared twice over"},
        BadFile{"ReservedSymbol", dataBlock("NTAX=1 NCHAR=2", "SYMBOLS=\"0 1 (\"", "a 01"), "symbol '(' cannot be used in a matrix"},
        BadFile{"MissingOfTwoCharacters", dataBlock("NTAX=1 NCHAR=2", "MISSING=xy", "a 01"), "MISSING must be one character, found 'xy'"},
        BadFile{"MixedBeyondNchar", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=MIXED(STANDARD:1-3)", "a 01"), "MIXED range 1-3 is beyond NCHAR=2 (line 4, column 32)\n"},
        BadFile{"MixedGap", dataBlock("NTAX=1 NCHAR=3", "DATATYPE=MIXED(STANDARD:1, DNA:3)", "a 0AA"), "character 2 has no MIXED datatype"},
        BadFile{"MixedOverlap", dataBlock("NTAX=1 NCHAR=3", "DATATYPE=MIXED(STANDARD:1-2, DNA:2-3)", "a 0AA"), "character 2 has two MIXED datatypes"},
        BadFile{"MixedUnknownKind", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=MIXED(CONTINUOUS:1-2)", "a 01"), "MIXED datatype 'CONTINUOUS' is not supported"},
        BadFile{"UnclosedDoubleQuote", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2; FORMAT SYMBOLS=\"01;", "quoted symbols not closed"},
        BadFile{"FileEndsInMatrix", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=4; MATRIX a 01", "the file ends inside MATRIX"},
        BadFile{"SecondMatrix", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=1; MATRIX a 0; MATRIX a 1; END;", "a second MATRIX in one block"},
        BadFile{"DimensionsUnknown", dataBlock("NTAX=1 NCHAR=1 NSTATES=3", "", "a 0"), "DIMENSIONS 'NSTATES' is not supported"},
        // A quoted word of a list of names that runs on over a line end is
        // where the failure it leads to is reported: at the quote before it
        // on its line, or its own.
        BadFile{"QuoteOpenFarAbove", quoteOpenFarAbove(),
                "a quoted word runs on from line 3 to line 1205, then at line 1205: TAXLABELS lists more than NTAX "
                "labels; a quote may be unbalanced on line 3 (line 3, column 13)\n"},
        BadFile{"ClosingQuoteMissingInMatrix",
                dataBlock("NTAX=4 NCHAR=4", "SYMBOLS=\"01\"", "'Homo sapiens' 0101\n'Genus species 0110\nRana 0011\n'Bufo bufo' 0000"),
                "a quoted word runs on from line 7 to line 9, then at line 9: symbol 'B' is not declared (taxon "
                "'Genus species 0110\\x0ARana 0011\\x0A', character 1); a quote may be unbalanced on line 7 (line 7, column 1)\n"},
        BadFile{"StrayQuoteInCharstatelabels", kStrayQuoteInCharstatelabels,
                "a quoted word runs on from line 6 to line 7, then at line 11: quoted word not closed; a quote may be "
                "unbalanced on line 6 (line 6, column 9)\n"},
        BadFile{"MultilineNoteBeforeTheFault",
                "#NEXUS\nBEGIN NOTES;\nTEXT TEXT='first line\nsecond line';\nEND;\n" +
                    dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"01\"", "a 01\nb 0x").substr(7),
                "symbol 'x' is not declared (taxon 'b', character 2) (line 11, column 4)\n"},
        BadFile{"StrayApostropheInTaxlabels", kStrayApostropheInTaxlabels,
                "a quoted word runs on from line 6 to line 8, then at line 10: TAXLABELS lists more than NTAX labels; "
                "a quote may be unbalanced on line 6; a name with punctuation must be quoted ('Smith''s_frog') "
                "(line 6, column 6)\n"},
        BadFile{"MultilineNameOfAMatrixReadInFull",
                dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"01\"", "'two\nlines' 01\nb 10") + "BEGIN SETS; CHARSET x = (1); END;\n",
                "unexpected '(' in the list of CHARSET (line 11, column 25)\n"},
        // An unquoted name that punctuation cuts short: the failure at the
        // punctuation, or inside the group it opens, says to quote it.
        BadFile{"NameWithParentheses", dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"01\"", "Artibeus_(Artibeus) 01\nb 01"),
                "unexpected 'A' inside '()'; a name with punctuation must be quoted ('Artibeus_(Artibeus)') (line 6, column 11)\n"},
        BadFile{"NameWithApostrophe", dataBlock("NTAX=2 NCHAR=2", "SYMBOLS=\"01\"", "Smith's_frog 01\nb 01"),
                "symbol ''' is not declared (taxon 'Smith', character 1); a name with punctuation must be quoted "
                "('Smith''s_frog') (line 6, column 6)\n"},
        BadFile{"LabelWithParentheses", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2; TAXLABELS Artibeus_(Artibeus) b; END;",
                "expected a taxon label, found '('; a name with punctuation must be quoted ('Artibeus_(Artibeus)') "
                "(line 2, column 51)\n"},
        BadFile{"LabelWithHyphen", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2; TAXLABELS Homo-sapiens b; END;",
                "expected a taxon label, found '-'; a name with punctuation must be quoted ('Homo-sapiens') (line 2, column 46)\n"},
        BadFile{"FaultInACellAfterAGluedGroup", dataBlock("NTAX=1 NCHAR=3", "SYMBOLS=\"01\"", "a(01)1x"),
                "symbol 'x' is not declared (taxon 'a', character 3) (line 6, column 7)\n"},
        // A command stepped over that may be a slip for one the block reads
        // is named with the block's later failure, and not in the next block.
        BadFile{"SlipForDimensions", "#NEXUS\nBEGIN TAXA;\nDIMENSION NTAX=29;\nTAXLABELS a b;\nEND;\n",
                "TAXLABELS before DIMENSIONS NTAX; the block's unknown command 'DIMENSION' (line 3, column 1) may be "
                "DIMENSIONS (line 4, column 1)\n"},
        BadFile{"SlipForTaxlabels", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2; TAXLABEL a b; END;",
                "the TAXA block has no TAXLABELS; the block's unknown command 'TAXLABEL' (line 2, column 32) may be "
                "TAXLABELS (line 2, column 46)\n"},
        BadFile{"SlipInADataBlock", "#NEXUS\nBEGIN DATA; DIMENSION NTAX=1 NCHAR=1; MATRIX a 0; END;",
                "command 'DIMENSION' in a DATA block is not supported; it may be DIMENSIONS (line 2, column 13)\n"},
        BadFile{"SlipBeforeAnUnknownSet",
                dataBlock("NTAX=1 NCHAR=2", "SYMBOLS=\"01\"", "a 01") + "BEGIN SETS;\nCHARSETS x = 1;\nEXSET * e = x;\nEND;\n",
                "no character set named 'x'; the block's unknown command 'CHARSETS' (line 10, column 1) may be CHARSET "
                "(line 11, column 12)\n"},
        BadFile{"SlipBeforeABadList",
                dataBlock("NTAX=1 NCHAR=2", "SYMBOLS=\"01\"", "a 01") + "BEGIN SETS;\nCHRSET x = 1;\nCHARSET y = 1-;\nEND;\n",
                "expected the end of a range, found ';'; the block's unknown command 'CHRSET' (line 10, column 1) may be "
                "CHARSET (line 11, column 15)\n"},
        BadFile{"SlipInTheBlockBefore", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2; TAXLABEL x; TAXLABELS a b; END;\n"
                "BEGIN DATA; DIMENSIONS NCHAR=1; MATRIX a 0 c 1; END;\n",
                "taxon 'c' of MATRIX is not in the TAXA block (line 3, column 44)\n"},
        BadFile{"OtherCommandsOfTheFormatAreNoSlips",
                dataBlock("NTAX=1 NCHAR=2", "SYMBOLS=\"01\"", "a 01") +
                    "BEGIN MRBAYES;\nlset nst=6;\nprset ratepr=variable;\nset autoclose=yes;\nEND;\n"
                    "BEGIN SETS;\nTREESET t = 1;\nTAXSET s = 1;\nEXSET * e = x;\nEND;\n",
                "no character set named 'x' (line 17, column 12)\n"},
        // Numbers are named as written, however large.
        BadFile{"MixedRangeBeyondAnyNumber", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=MIXED(STANDARD:1-18446744073709551617)", "a 01"),
                "MIXED range 1-18446744073709551617 is beyond NCHAR=2 (line 4, column 32)\n"},
        BadFile{"MixedRangeFromZero", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=MIXED(STANDARD:0-2)", "a 01"),
                "MIXED range 0-2: characters are numbered from 1 (line 4, column 32)\n"},
        BadFile{"MixedRangeStepZero", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=MIXED(STANDARD:1-2\\0)", "a 01"),
                "MIXED range 1-2\\0: a range step must be at least 1 (line 4, column 32)\n"},
        BadFile{"MixedRangeBackwards", dataBlock("NTAX=1 NCHAR=2", "DATATYPE=MIXED(STANDARD:2-1)", "a 01"),
                "MIXED range 2-1 runs backwards (line 4, column 32)\n"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.label; });

}  // namespace
}  // namespace kelvoran::testing

namespace kelvoran::testing {
namespace {

// Each of the 300 characters is its own part under MIXED, so the part count passes 255.
TEST(NexusReaderLimits, AMixedMatrixOfManyPartsReadsEveryCharacter) {
    // 300 parts, one character each, alternating kinds: more parts than a
    // byte can number.
    constexpr int kCharacters = 300;
    std::string parts;
    std::string row;
    std::vector<std::int8_t> expected;
    for (int c = 1; c <= kCharacters; ++c) {
        // Parts are separated by commas, and each gives a single character number.
        if (c > 1) parts += ", ";
        // Odd characters are STANDARD and even ones are DNA.
        parts += std::string(c % 2 == 1 ? "STANDARD:" : "DNA:") + std::to_string(c);
        row += c % 2 == 1 ? '1' : 'C';
        // A STANDARD '1' is expected as 1, and a DNA 'C' as 17, the value the DNA tests above give
        // C.
        expected.push_back(c % 2 == 1 ? 1 : 17);
    }
    const NexusReading reading =
        readNexus(dataBlock("NTAX=1 NCHAR=" + std::to_string(kCharacters), "DATATYPE=MIXED(" + parts + ")", "t " + row),
                  InputType::UnorderedMultistate);
    expectMatrix(reading, {"t"}, {expected});
}

TEST(NexusReaderLimits, DeeplyNestedCommentsAreSkipped) {
    // The depth is counted in 64 bits, so no file can overflow it; a deep
    // nest here shows it is counted, not recursed.
    const std::string nest = std::string(200000, '[') + std::string(200000, ']');
    // A nest of 200000 brackets comes before the data block and another inside the row, between
    // the label and its cells.
    expectMatrix(readNexus("#NEXUS\n" + nest + dataBlock("NTAX=1 NCHAR=2", "", "t " + nest + "01").substr(7)), {"t"},
                 {{0, 1}});
    const NexusReading unclosed = readNexus("#NEXUS\n" + std::string(100000, '[') + std::string(99999, ']'));
    expectFailure(unclosed, exit_code::kCannotReadMatrixFile, "Cannot read NEXUS file: comment not closed (line 2, column 1)\n");
}

// Each file below must read with no warning.
TEST(NexusReaderLeniency, WhatPublishedFilesWriteIsRead) {
    struct Case {
        std::string label;
        std::string file;
        Rows rows;
    };
    // The cases are options set to their defaults, OPTIONS commands, small DNA symbols, and
    // control bytes that sit in comments or in quoted or skipped labels rather than where a
    // command starts.
    const std::vector<Case> cases = {
        {"digits without SYMBOLS", dataBlock("NTAX=1 NCHAR=4", "", "t 0259"), {{0, 2, 5, 9}}},
        {"FORMAT options at their default",
         dataBlock("NTAX=1 NCHAR=2", "TRANSPOSE=NO NOTRANSPOSE TOKENS=NO INTERLEAVE=NO LABELS=YES RESPECTCASE=NO "
                   "ITEMS=STATES STATESFORMAT=STATESPRESENT", "t 01"),
         {{0, 1}}},
        {"OPTIONS in the block",
         "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2; OPTIONS DEFTYPE=unord GAPMODE=missing; MATRIX t 01; END;",
         {{0, 1}}},
        {"DNA symbols in small letters",
         dataBlock("NTAX=1 NCHAR=4", "DATATYPE=DNA SYMBOLS=\"acgt\"", "t aCgT"), {{15, 17, 21, 34}}},
        {"control bytes in comments and skipped labels",
         std::string("#NEXUS\n[\x01\x7f]BEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2; CHARLABELS 'a\x7f' b\x02; MATRIX t 01; END;\n") +
             "BEGIN NOTES; TEXT SOURCE='x\x03';\nEND;",
         {{0, 1}}},
    };
    // Every case has a single taxon t, so only the rows differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const NexusReading reading = readNexus(c.file);
        expectMatrix(reading, {"t"}, c.rows);
        EXPECT_EQ(reading.err, "");
    }
    // A control byte where a command would start is still refused, and a
    // second characters block warns only when it holds a matrix.
    const std::string first = dataBlock("NTAX=1 NCHAR=1", "", "t 0");
    // A second characters block with no MATRIX gives no warning.
    EXPECT_EQ(readNexus(first + "BEGIN CHARACTERS; DIMENSIONS NCHAR=1; CHARLABELS x; END;").err, "");
    // Once the second block holds a matrix, the one warning appears.
    EXPECT_EQ(readNexus(first + "BEGIN CHARACTERS; DIMENSIONS NEWTAXA NTAX=1 NCHAR=1; MATRIX t 1; END;").err,
              "Warning: only the first characters block is read\n");
}

}  // namespace
}  // namespace kelvoran::testing

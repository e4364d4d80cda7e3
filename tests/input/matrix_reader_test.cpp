// The matrix file reader in-process: line ends, the line-length limit, fields,
// the end of the matrix, the outgroup line, names and the taxon limit, checked
// on the matrix the reader returns and on the exact messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input/matrix_reader.h"
#include "input/matrix_reading.h"

namespace kelvoran::testing {
namespace {

using namespace std::string_literals;
using Rows = std::vector<std::vector<int>>;

const std::string kTooFewLines = "Input file has too few lines\n";
const std::string kTooLong = "Taxon is longer than allowed maximum of 100000 symbols\n";
const std::string kNoTaxon = "Warning: no taxon was read: the matrix ended at line 1\n";

std::string joined(const std::vector<std::string>& lines, const std::string& lineEnd, bool lastLineEnd = true) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || lastLineEnd) text += lineEnd;
    }
    return text;
}

// A taxon line of exactly `length` characters (line end excluded) holding
// `characters` fields of `symbol`; the name takes up the rest.
std::string lineOfLength(std::size_t length, char symbol, std::size_t characters = 100000) {
    std::string line = std::string("t") + std::string(length - 1 - 2 * characters, 'n');
    for (std::size_t i = 0; i < characters; ++i) {
        line += ';';
        line += symbol;
    }
    return line;
}

void expectFailure(MatrixReading& reading, int code, const std::string& err) {
    EXPECT_EQ(reading.exitCode(), std::optional<int>(code));
    EXPECT_EQ(reading.err(), err);
}

void expectRead(MatrixReading& reading) {
    EXPECT_EQ(reading.exitCode(), std::nullopt) << reading.err();
    EXPECT_EQ(reading.err(), "");
}

TEST(MatrixReader, LineFeedCrLfAndLoneCarriageReturnReadTheSameMatrix) {
    const std::vector<std::string> lines = {"alpha;0;1;?", " beta ;1,0;1", "gamma;1;1;0"};
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        for (bool lastLineEnd : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(lineEnd) + (lastLineEnd ? " ended" : " unended"));
            MatrixReading reading(joined(lines, lineEnd, lastLineEnd));
            expectRead(reading);
            const Matrix& c = reading.matrix();
            EXPECT_EQ(c.characterCount, 3);
            EXPECT_EQ(c.taxonCount(), 3);
            EXPECT_EQ(reading.names().size(), 3u);
            EXPECT_EQ(reading.rows(), (Rows{{0, 1, -1}, {1, 0, 1}, {1, 1, 0}}));
            EXPECT_EQ(reading.names(), (std::vector<std::string>{padded("alpha"), padded(" beta "), padded("gamma")}));
            EXPECT_EQ(c.outgroupIndex, -1);
            EXPECT_EQ(reading.out(), "");
        }
    }
}

// The reader takes the file in pieces of 1 MiB; a CR LF pair or a lone CR
// that straddles the end of the first piece must still read as one line end.
// Each line ends in ";", so a stray CR would show as one field too many.
TEST(MatrixReader, LineEndsAtTheEndOfTheFirstPieceOfALargeFile) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    auto line = [](int index, std::size_t length) {
        std::string text = "t";
        text += std::to_string(index);
        const std::string body = ";0;1;1;0;?;1;0;1;0;0;1;1;0;0;1;1;0;?;1;0;";
        text += std::string(length - text.size() - body.size(), 'x');
        return text + body;
    };
    for (std::size_t carriageReturnAt : {kPiece - 2, kPiece - 1, kPiece}) {
        for (const std::string lineEnd : {"\r\n", "\r"}) {
            SCOPED_TRACE(::testing::PrintToString(lineEnd) + " at " + std::to_string(carriageReturnAt));
            std::vector<std::string> lines;
            std::size_t size = 0;
            while (size + 2 * 300 < carriageReturnAt) {
                lines.push_back(line(static_cast<int>(lines.size()), 250));
                size += 250 + lineEnd.size();
            }
            lines.push_back(line(static_cast<int>(lines.size()), carriageReturnAt - size));
            for (int i = 0; i < 20; ++i) lines.push_back(line(static_cast<int>(lines.size()), 250));
            const std::string bytes = joined(lines, lineEnd);
            ASSERT_EQ(bytes[carriageReturnAt], '\r');

            MatrixReading reading(bytes);
            MatrixReading reference(joined(lines, "\n"));
            expectRead(reading);
            ASSERT_EQ(reading.matrix().taxonCount(), static_cast<int>(lines.size()));
            EXPECT_EQ(reading.rows(), reference.rows());
            EXPECT_EQ(reading.names(), reference.names());
        }
    }
}

TEST(MatrixReader, TheOtherLineEndCharacterIsOrdinaryText) {
    // A line feed makes the line feed the line end; lone CRs belong to fields.
    MatrixReading crInField("a;0;1\rb;1;0\n");
    expectRead(crInField);
    EXPECT_EQ(crInField.rows(), (Rows{{0, 1, 1, 0}}));

    MatrixReading crInName("x\ry;0;1\nz;1;0\n");
    expectRead(crInName);
    EXPECT_EQ(crInName.names(), (std::vector<std::string>{padded("x\ry"), padded("z")}));
}

// Two lines of lone CRs (200004 characters), then a line whose name is
// followed by ";" and a field starting with a line feed. Only a line feed among
// the first 200075 characters makes the line feed the line end.
TEST(MatrixReader, CarriageReturnIsTheLineEndOnlyWithoutALineFeedInTheFirst200075Characters) {
    std::string prefix = lineOfLength(100001, '0', 50000) + "\r" + lineOfLength(100001, '1', 50000) + "\r";
    ASSERT_EQ(prefix.size(), 200004u);
    auto file = [&](std::size_t nameLength) {
        return prefix + "c" + std::string(nameLength - 1, 'x') + ";\n1" + lineOfLength(99999, '0', 49999).substr(1) +
               "\r";
    };
    {
        // Line feed at index 200073: it ends a first line of 200073 characters,
        // which swallows both CR lines; the remainder has another field count.
        MatrixReading reading(file(68));
        expectFailure(reading, -8, "Taxon lengths don't match: line 2\n");
    }
    {
        // Line feed at index 200074: still the line end, but the first line is
        // now one character too long.
        MatrixReading reading(file(69));
        expectFailure(reading, -5, kTooLong);
    }
    {
        // Line feed at index 200075: the carriage return ends the lines and the
        // line feed is the first character of a field.
        MatrixReading reading(file(70));
        expectRead(reading);
        EXPECT_EQ(reading.matrix().taxonCount(), 3);
        EXPECT_EQ(reading.matrix().characterCount, 50000);
        const Rows rows = reading.rows();
        EXPECT_EQ(rows.at(2).at(0), 1);
        EXPECT_EQ(rows.at(2).at(1), 0);
        EXPECT_EQ(reading.names().at(2), padded(std::string("c") + std::string(69, 'x')));
    }
}

TEST(MatrixReader, FirstLineDecidesWhetherALineEndExists) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<int> code;  // nullopt: read
        int taxa = 0;
    };
    const std::vector<Case> cases = {
        {"empty file", "", -4},
        {"one line without line end", "a;0;1", -4},
        {"one line of 200074 characters without line end", lineOfLength(200074, '1'), -4},
        {"first line of 200075 characters before its line feed", lineOfLength(200075, '1') + "\na;1\n", -4},
        {"first line far too long", lineOfLength(300000, '1') + "\n", -4},
        {"line feed as the 200075th character", lineOfLength(200074, '1') + "\n", -5},
        {"line feed as the 200074th character", lineOfLength(200073, '1') + "\n", std::nullopt, 1},
        {"CR LF reads as one character", lineOfLength(200073, '1') + "\r\n", std::nullopt, 1},
        {"CR LF after 200074 characters", lineOfLength(200074, '1') + "\r\n", -5},
        {"one taxon line with a line end", "a;0;1\n", std::nullopt, 1},
        // A lone CR early, a line feed only far behind it: the CR is the line
        // end and the long tail after the empty second line is never read.
        {"lone CR before a late line feed", std::string("a;1\r\r") + std::string(200100, 'x') + "\n", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixReading reading(c.bytes);
        if (c.code) {
            expectFailure(reading, *c.code, *c.code == -4 ? kTooFewLines : kTooLong);
        } else {
            expectRead(reading);
            EXPECT_EQ(reading.matrix().taxonCount(), c.taxa);
        }
    }
}

TEST(MatrixReader, LineLengthLimitCountsTheLineEndButNotTheDroppedCarriageReturn) {
    struct Case {
        std::string name;
        std::string lineEnd;
        std::string secondLine;
        bool secondLineEnded;
        bool accepted;
    };
    // 200073 characters with a NUL: refused for the NUL, unless the line is
    // too long anyway, which is found first.
    std::string cutByNul = lineOfLength(200001, '1') + "\0"s;
    cutByNul += std::string(200073 - cutByNul.size(), '#');
    const std::vector<Case> cases = {
        {"200073 + LF", "\n", lineOfLength(200073, '1'), true, true},
        {"200074 + LF", "\n", lineOfLength(200074, '1'), true, false},
        {"200073 + CR LF", "\r\n", lineOfLength(200073, '1'), true, true},
        {"200074 + CR LF", "\r\n", lineOfLength(200074, '1'), true, false},
        {"200073 + lone CR", "\r", lineOfLength(200073, '1'), true, true},
        {"200074 + lone CR", "\r", lineOfLength(200074, '1'), true, false},
        {"last line of 200074 without line end", "\n", lineOfLength(200074, '1'), false, true},
        {"last line of 200075 without line end", "\n", lineOfLength(200075, '1'), false, false},
        {"last line far too long", "\n", lineOfLength(400000, '1'), false, false},
        {"200073 with a NUL + LF", "\n", cutByNul, true, false},
        {"200074 with a NUL + LF", "\n", cutByNul + "#", true, false},
    };
    const std::string firstLine = lineOfLength(200001, '0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixReading reading(firstLine + c.lineEnd + c.secondLine + (c.secondLineEnded ? c.lineEnd : ""));
        if (c.secondLine.size() == 200073 && c.secondLine.find('\0') != std::string::npos) {
            expectFailure(reading, -13, "Cannot read input file: a NUL byte (line 2, column 200002)\n");
            continue;
        }
        if (!c.accepted) {
            expectFailure(reading, -5, kTooLong);
            continue;
        }
        expectRead(reading);
        ASSERT_EQ(reading.matrix().taxonCount(), 2);
        EXPECT_EQ(reading.matrix().characterCount, 100000);
        const std::string name = c.secondLine.substr(0, c.secondLine.find(';'));
        EXPECT_EQ(reading.names().at(1), padded(name.substr(0, 75)));
        const Rows rows = reading.rows();
        EXPECT_EQ(rows.at(1), std::vector<int>(100000, 1));
    }
}

// A NUL byte would cut its line short unseen: the file is refused, with the
// NUL's line and column (from 1, as the line is read).
TEST(MatrixReader, ANulByteInALineIsRefusedWithItsPlace) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a;0;1\nb;1;0\0;27;junk\nc;1;1\n"s, "line 2, column 6"},
        {"\0a;0;1\nb;1;0\n"s, "line 1, column 1"},
        {"a;0;1\r\nb;1;0\r\nc;1;1\0,\r\n"s, "line 3, column 6"},
        {"a;0;1\nb;1;0\n\0\n"s, "line 3, column 1"},
    };
    for (const auto& [bytes, place] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        MatrixReading reading(bytes);
        std::string message = "Cannot read input file: a NUL byte (";
        message.append(place).append(")\n");
        expectFailure(reading, -13, message);
    }
    // After the line that ends the matrix nothing is read.
    MatrixReading after("a;0;1\nb;1;0\n\nc\0\n"s);
    expectRead(after);
    EXPECT_EQ(after.matrix().taxonCount(), 2);
}

TEST(MatrixReader, SplitLineMakesOneFieldPerRunOfSeparators) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a;b,c", {"a", "b", "c"}},
        {";;a,;b;;,c;,", {"a", "b", "c"}},
        {" a ; \t,b ", {" a ", " \t", "b "}},
        {"a b\tc", {"a b\tc"}},
        {"", {}},
        {";,;", {}},
        {"Out", {"Out"}},
    };
    for (const auto& [line, expected] : cases) {
        std::vector<std::string_view> tokens = {"left over"};
        splitLine(line, tokens);
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), expected) << ::testing::PrintToString(line);
    }
}

TEST(MatrixReader, FieldsKeepBlanksAndEmptyFieldsDoNotExist) {
    MatrixReading reading("a;0,1;1\n;;b,;1;;0,,,1;,\n c \t;1;0; 1\n");
    expectRead(reading);
    EXPECT_EQ(reading.names(), (std::vector<std::string>{padded("a"), padded("b"), padded(" c \t")}));
    EXPECT_EQ(reading.rows(), (Rows{{0, 1, 1}, {1, 0, 1}, {1, 0, 1}}));

    // A missing value written as an empty field shifts the rest of the line.
    MatrixReading shifted("a;0;1;1\nb;1;;1\n");
    expectFailure(shifted, -8, "Taxon lengths don't match: line 2\n");
}

// A first line with text but no separator: no matrix of ours (fields
// separated by blanks, a web page, a FASTA file), refused rather than read as
// an empty matrix. A first line with a separator keeps the text rules.
TEST(MatrixReader, WithoutSeparatorsOnTheFirstLineWithTextThereIsNoMatrix) {
    struct Case {
        std::string bytes;
        std::string look;  // what the message says the line looks like
        std::string line;
    };
    const std::vector<Case> refused = {
        {"a 0 1\nb 1 0\n", " in fields separated by blanks", "line 1"},
        {"a\t0\t1\nb\t1\t0\n", " in fields separated by tabs", "line 1"},
        {"  a\t0 1 \t\nb\t1 0\n", " in fields separated by tabs", "line 1"},
        {"\n\nx\n", "", "line 3"},
        {"only a name\na;0;1\n", " in fields separated by blanks", "line 1"},
        {" \t\n>seq\nACGT", " in what looks like FASTA", "line 2"},
        {"<?xml version=\"1.0\"?>\n<nex:nexml>\n", " in what looks like HTML or XML", "line 1"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        MatrixReading reading(c.bytes);
        EXPECT_EQ(reading.exitCode(), -13);
        EXPECT_EQ(reading.err(), "Cannot read input file: no matrix found" + c.look +
                                     "; the formats read are NEXUS, TNT, PHYLIP and text with ';' or ',' between fields (" +
                                     c.line + ", column 1)\n");
    }
    MatrixReading emptyFirstLine("\na;0;1\n");
    EXPECT_EQ(emptyFirstLine.exitCode(), std::nullopt);
    EXPECT_EQ(emptyFirstLine.err(), kNoTaxon);
    const Matrix& c = emptyFirstLine.matrix();
    EXPECT_EQ(c.taxonCount(), 0);
    EXPECT_EQ(c.characterCount, 0);
    EXPECT_EQ(emptyFirstLine.names().size(), 0u);
    EXPECT_TRUE(c.names.empty());
}

// No taxon and nothing but blanks from the ending line on: an empty matrix,
// said nothing about; any text there means the file was not read as meant.
TEST(MatrixReader, NoTaxonIsReportedOnlyWhenTextFollowsTheEnd) {
    // Text far beyond the first piece of the file read.
    std::string farText = "\n";
    farText.resize(1 << 20, ' ');
    farText += "a;1\n";
    const std::vector<std::pair<std::string, bool>> cases = {
        {"\n", false},
        {"\n\n \t\r\n\n", false},
        {"  \n", false},
        {"\n\nx;\n", true},
        {";\n", true},
        {farText, true},
    };
    for (const auto& [bytes, warned] : cases) {
        SCOPED_TRACE(bytes.size());
        MatrixReading reading(bytes);
        EXPECT_EQ(reading.exitCode(), std::nullopt);
        EXPECT_EQ(reading.err(), warned ? kNoTaxon : "");
        EXPECT_EQ(reading.matrix().taxonCount(), 0);
    }
}

// Text whose ASCII would read as bytes with NULs between them is refused
// before anything is read, in either format.
TEST(MatrixReader, Utf16AndUtf32TextIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xFF\xFE" "a\0;\0" "1\0\n\0"s, "UTF-16 text"},
        {"\xFE\xFF" "\0a\0;\0" "1\0\n"s, "UTF-16 text"},
        {"\xFF\xFE\0\0" "a\0\0\0"s, "UTF-32 text"},
        {"\0\0\xFE\xFF" "\0\0\0a"s, "UTF-32 text"},
        {"\xFF\xFE#\0N\0E\0X\0U\0S\0"s, "UTF-16 text"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        MatrixReading reading(bytes);
        std::string message = "Cannot read input file: ";
        message.append(reason).append(" (line 1, column 1)\n");
        expectFailure(reading, -13, message);
    }
    // A UTF-8 mark is still skipped.
    MatrixReading utf8("\xEF\xBB\xBF" "a;1\nb;0\n");
    expectRead(utf8);
    EXPECT_EQ(utf8.matrix().taxonCount(), 2);
}

TEST(MatrixReader, NexusIsRecognisedAfterBlanksAndComments) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"#NEXUS", true},
        {" \r\n\t#nexus", true},
        {"[a comment]#NEXUS", true},
        {"[one] \n [two [nested [deeper]] ] \n#Nexus\n", true},
        {"[not closed #NEXUS", false},
        {"[one]] #NEXUS", false},
        {"x [c] #NEXUS", false},
        {"[c] a;1\n#NEXUS", false},
    };
    for (const auto& [text, nexus] : cases) EXPECT_EQ(startsAsNexus(text), nexus) << text;

    MatrixReading reading("[written by a tool]\n#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=3 NCHAR=2; FORMAT SYMBOLS=\"01\";\n"
                          "MATRIX a 01 b 11 c 10; END;\n");
    expectRead(reading);
    EXPECT_EQ(reading.rows(), (Rows{{0, 1}, {1, 1}, {1, 0}}));
}

TEST(MatrixReader, MatrixEndsAtAShortLineTheOutgroupLineOrTheEndOfTheFile) {
    struct Case {
        std::string bytes;
        int taxa;
        int outgroupIndex;
    };
    // Every line after the end would stop the run if it were read.
    const std::vector<Case> cases = {
        {"a;0;1\nb;1;0\n\nc;27;x;y\n", 2, -1},
        {"a;0;1\nb;1;0\nname only\nc;27\n", 2, -1},
        {"a;0;1\nb;1;0\n;,;\nc;27\n", 2, -1},
        {"a;0;1\nb;1;0\nOut\nc;27\n", 2, -1},
        {std::string("a;0;1\nb;1;0\nOut;a;junk;;\nc;27\n") + std::string(300000, 'x') + "\n", 2, 0},
        {"a;0;1\nb;1;0", 2, -1},
        {"a;0;1\nout;1;1\n", 2, -1},
        {"a;0\nOut ;a\n", 2, -1},
        {" Out;a\n", 1, -1},
        {"only a name,\na;0;1\n", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
        MatrixReading reading(c.bytes);
        EXPECT_EQ(reading.exitCode(), std::nullopt);
        EXPECT_EQ(reading.err(), c.taxa == 0 ? kNoTaxon : "");
        EXPECT_EQ(reading.matrix().taxonCount(), c.taxa);
        EXPECT_EQ(reading.matrix().outgroupIndex, c.outgroupIndex);
        if (c.outgroupIndex == -1) {
            EXPECT_EQ(reading.out(), "");
        }
    }
}

TEST(MatrixReader, OutgroupLineNamesTheLastEarlierTaxonOfThatName) {
    const std::string kOnly = "Only characters with valid \"Out\" taxon will be printed.\n";
    MatrixReading reading("a;0;1\nb;1;0\nc;1;1\nOut;b\n");
    expectRead(reading);
    EXPECT_EQ(reading.matrix().outgroupIndex, 1);
    EXPECT_EQ(reading.out(), "\"Out\" taxon specified: b, number: 2\n" + kOnly);

    MatrixReading twice("x;0;1\ny;1;0\nx;1;1\nz;0;0\nOut;x\n");
    expectRead(twice);
    EXPECT_EQ(twice.matrix().outgroupIndex, 2);
    EXPECT_EQ(twice.out(), "\"Out\" taxon specified: x, number: 3\n" + kOnly);

    // Matched against the name as written, before it is cut to 75.
    const std::string longName(80, 'L');
    MatrixReading full(longName + ";0;1\nb;1;0\nOut;" + longName + "\n");
    expectRead(full);
    EXPECT_EQ(full.matrix().outgroupIndex, 0);
    EXPECT_EQ(full.names().at(0), std::string(75, 'L'));
}

TEST(MatrixReader, OutgroupLineNamingNoEarlierTaxonStops) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Out;a\na;0;1\n", "a"},
        {"a;0;1\nOut; a\n", " a"},
        {"a;0;1\nOut;A\n", "A"},
        {"a ;0;1\nOut;a\n", "a"},
        {"a;0;1\nOut;b\nb;1;0\n", "b"},
        {std::string(80, 'L') + ";0;1\nOut;" + std::string(75, 'L') + "\n", std::string(75, 'L')},
    };
    for (const auto& [bytes, name] : cases) {
        SCOPED_TRACE(bytes);
        MatrixReading reading(bytes);
        expectFailure(reading, -7, "\"Out\" taxon specified by user: " + name + " not found in the input file.\n");
        EXPECT_EQ(reading.out(), "");
    }
}

TEST(MatrixReader, NamesAreWidenedOrCutTo75AndTheOutRowFollowsWithMinusOg) {
    const std::vector<std::string> names = {"a", " a b ", std::string(74, 'p'), std::string(75, 'q'),
                                            std::string(76, 'r'), std::string(200, 's')};
    std::string bytes;
    for (const std::string& name : names) bytes += name + ";1\n";
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back(padded(name.substr(0, 75)));

    MatrixReading plain(bytes);
    expectRead(plain);
    EXPECT_EQ(plain.names(), expected);
    EXPECT_EQ(plain.names().size(), names.size());

    MatrixReading withOutRow(bytes, {"-og"});
    expectRead(withOutRow);
    EXPECT_EQ(withOutRow.matrix().taxonCount(), 6);
    EXPECT_EQ(withOutRow.names().size(), 7u);
    expected.push_back(std::string("Out") + std::string(72, ' '));
    EXPECT_EQ(withOutRow.names(), expected);
}

std::string fiveThousandTaxa() {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += 't';
        bytes += std::to_string(i);
        bytes += i % 2 == 0 ? ";0;1\n" : ";1;1\n";
    }
    return bytes;
}

TEST(MatrixReader, FiveThousandTaxaAreAccepted) {
    const std::string bytes = fiveThousandTaxa();
    MatrixReading reading(bytes + "end\n" + "t;1;1\n");
    expectRead(reading);
    const Matrix& c = reading.matrix();
    EXPECT_EQ(c.taxonCount(), 5000);
    EXPECT_EQ(reading.names().size(), 5000u);
    EXPECT_EQ(reading.names().at(4999), padded("t4999"));
    EXPECT_EQ(reading.rows().at(4999), (std::vector<int>{1, 1}));

    MatrixReading withOutRow(bytes, {"-og"});
    expectRead(withOutRow);
    EXPECT_EQ(withOutRow.names().size(), 5001u);
    EXPECT_EQ(withOutRow.names().at(5000), padded("Out"));

    MatrixReading outgroup(bytes + "Out;t4999\n");
    expectRead(outgroup);
    EXPECT_EQ(outgroup.matrix().outgroupIndex, 4999);
    EXPECT_EQ(outgroup.out(),
              "\"Out\" taxon specified: t4999, number: 5000\nOnly characters with valid \"Out\" taxon will be printed.\n");
}

TEST(MatrixReader, The5001stTaxonLineIsCheckedBeforeTheTaxonLimit) {
    const std::string kTooMany = "Too many taxa: 5002\nMaximum number of taxa is 5000\n";
    struct Case {
        std::string extraLine;
        int code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"x;1;1\n", -9, kTooMany},
        {"x;1;1", -9, kTooMany},
        {"x;?;-3\n", -9, kTooMany},
        {"x;1;26\n", -7, "illegal value '26', line: 5000 position: 2\n"},
        {"x;1\n", -8, "Taxon lengths don't match: line 5001\n"},
        {"x;1;1;1\n", -8, "Taxon lengths don't match: line 5001\n"},
    };
    const std::string bytes = fiveThousandTaxa();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraLine);
        MatrixReading reading(bytes + c.extraLine);
        expectFailure(reading, c.code, c.err);
    }
    MatrixReading symbols(bytes + "x;1;a\n", {"-ium"});
    expectFailure(symbols, -6, "cannot decode character 'a', line: 5000 position: 2\n");
}

TEST(MatrixReader, DecodingErrorComesBeforeTheFieldCountError) {
    struct Case {
        std::string bytes;
        std::vector<std::string> options;
        int code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"a;0;26\n", {}, -7, "illegal value '26', line: 0 position: 2\n"},
        {"a;0;1\nb;1;27;0\n", {}, -7, "illegal value '27', line: 1 position: 2\n"},
        {"a;0;1\nb;1;0;99\n", {}, -7, "illegal value '99', line: 1 position: 3\n"},
        {"a;0;1\nb;1;0;x\n", {}, -8, "Taxon lengths don't match: line 2\n"},
        {"a;0;1\nb;1\n", {}, -8, "Taxon lengths don't match: line 2\n"},
        {"a;0;1\nb;1;0\nc;0;1;0\n", {}, -8, "Taxon lengths don't match: line 3\n"},
        {"a;0;1\nb;x\n", {"-ium"}, -6, "cannot decode character 'x', line: 1 position: 1\n"},
        {"a;0;1;1\nb;1;0;x;y\n", {"-idna"}, -6, "cannot decode character 'x', line: 1 position: 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        MatrixReading reading(c.bytes, c.options);
        expectFailure(reading, c.code, c.err);
        EXPECT_EQ(reading.out(), "");
    }
}

TEST(MatrixReader, InputThatCannotBeOpened) {
    TemporaryFolder folder;
    const std::pair<std::string, std::string> cases[] = {{folder.path(), "Is a directory"},
                                                         {folder.file("missing.txt"), "No such file or directory"}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        MatrixReading reading(MatrixReading::AtPath{path});
        expectFailure(reading, -3, "Cannot open input file: " + path + "\nReason: " + reason + "\n");
        EXPECT_EQ(reading.out(), "");
    }
}

}  // namespace
}  // namespace kelvoran::testing

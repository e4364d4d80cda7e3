// Decoding one character field: the "%d"-like scan of the numeric kinds, the
// symbol table of the symbol kinds, and the reader's shortcut for
// one-character fields agreeing with decodeState on every byte.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "input/matrix_reading.h"
#include "input/state_decoding.h"
#include "cli/command_line.h"
#include "core/failure.h"

namespace kelvoran::testing {
namespace {

// INT_MIN and INT_MAX cannot be a decoded state or a code, so in the case tables below they stand
// for whole outcomes rather than exact values.
constexpr int kAnyNegative = INT_MIN;  // stored value must be a missing value
constexpr int kIllegal = INT_MAX;      // "illegal value" (-7)

// The decoded value of `field` as the only character of a one-taxon file, or
// nullopt with the message checked when the reader stopped.
struct Decoded {
    // Set only when the reader stopped without a code and built exactly one taxon with one
    // character; otherwise `code` and `err` say what happened.
    std::optional<int> value;
    std::optional<int> code;
    std::string err;
};

// Wraps the field as the single cell of a one-line semicolon matrix ("t;" + field), so the field
// travels the reader's whole path, including its one-character shortcut.
Decoded decodeThroughReader(const std::string& field, const std::string& kind) {
    MatrixReading reading("t;" + field + "\n", {kind});
    Decoded result;
    result.code = reading.exitCode();
    result.err = reading.err();
    // A field that the reader splits into more cells, or reads as no cell, leaves `value` empty,
    // and the test then fails on the value rather than on a stray cell.
    if (!result.code && reading.matrix().taxonCount() == 1 && reading.matrix().characterCount == 1) {
        result.value = reading.rows()[0][0];
    }
    return result;
}

// Gets the same input kind from a real command line, then calls decodeState itself, so it bypasses
// the reader and its shortcut.
Decoded decodeDirectly(const std::string& field, const std::string& kind) {
    std::ostringstream out;
    std::ostringstream err;
    const char* argv[] = {"kelvoran", "m.txt", kind.c_str()};
    StreamReport report(out, err);
    ConvertOptions options;
    // The flag must parse; otherwise options.input() would keep its default kind and the
    // comparison would test the wrong kind.
    EXPECT_TRUE(parseCommandLine(3, argv, options, report).ok());
    Decoded result;
    try {
        result.value = decodeState(field, options.input(), buildSymbolValues(kStateSymbols), 1, 0);
    } catch (const Failure& failure) {
        result.code = failure.code;
        // The message is written as the reader writes it, one line ending in a newline, so that
        // `err` strings from both paths can be compared exactly.
        err << failure.message << '\n';
    }
    result.err = err.str();
    return result;
}

// Blanks are skipped, then an optional sign, then the digits up to the first other character. With
// no digit the field is missing (-1), and above 25 it is refused with code -7. For example "25.9"
// reads 25, "0026" is refused, and "+-3" is missing.
TEST(StateDecoding, NumericFieldsReadLikeADecimalScan) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0},
        {"25", 25},
        {"26", kIllegal},
        {"2", 2},
        {"10", 10},
        {"+7", 7},
        {" 3", 3},
        {"\t7", 7},
        {"\f 4", 4},
        {"1.5", 1},
        {"25.9", 25},
        {"3abc", 3},
        {"1e3", 1},
        {"0x1A", 0},
        {"007", 7},
        {"0025", 25},
        {"0026", kIllegal},
        {"-0", 0},
        {"+0", 0},
        {"-3", -3},
        {"-1", -1},
        {"-128", -128},
        {"-3abc", -3},
        {"?", -1},
        {".", -1},
        {"-", -1},
        {"+", -1},
        {"+-3", -1},
        {"- 3", -1},
        {"+ 3", -1},
        {"a", -1},
        {"N", -1},
        {"abc12", -1},
        {" ", -1},
        {"   ", -1},
        {"\t", -1},
        {"26abc", kIllegal},
        {" 26 ", kIllegal},
        // Numbers that do not fit 8, 32 or 64 bits: no wrap-around may turn them
        // into a state (4294967299 is 3 modulo 2^32, 18446744073709551619 is 3
        // modulo 2^64) or a negative number into one.
        {"2147483648", kIllegal},
        {"4294967296", kIllegal},
        {"4294967299", kIllegal},
        {"18446744073709551619", kIllegal},
        {std::string("1") + std::string(60, '0'), kIllegal},
        {"-129", kAnyNegative},
        {"-256", kAnyNegative},
        {"-2147483648", kAnyNegative},
        {"-4294967295", kAnyNegative},
        {"-18446744073709551615", kAnyNegative},
        {std::string("-1") + std::string(60, '0'), kAnyNegative},
    };
    for (const std::string kind : {"-ib", "-iint"}) {
        for (const auto& [field, expected] : cases) {
            SCOPED_TRACE(kind + " " + ::testing::PrintToString(field));
            const Decoded decoded = decodeThroughReader(field, kind);
            // Refused fields are checked only for code -7 and a message quoting the whole field,
            // not just its first character.
            if (expected == kIllegal) {
                EXPECT_EQ(decoded.code, std::optional<int>(-7));
                EXPECT_EQ(decoded.err, "illegal value '" + field + "', line: 0 position: 1\n");
                continue;
            }
            ASSERT_EQ(decoded.code, std::nullopt) << decoded.err;
            ASSERT_TRUE(decoded.value.has_value());
            // Negatives below -128 do not fit an int8_t, so the test asks only that they stay
            // negative and never wrap into a state.
            if (expected == kAnyNegative) {
                EXPECT_LT(*decoded.value, 0);
            } else {
                EXPECT_EQ(*decoded.value, expected);
            }
            EXPECT_EQ(decoded.err, "");
        }
    }
}

// Only the first byte is looked up and the rest of the field is ignored. So "AC" gives 15 and "A?"
// gives 15, while "?A" is missing.
TEST(StateDecoding, SymbolKindsLookUpTheFirstCharacter) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"?", -1},  {".", -1},  {"0", 0},   {"9", 9},   {":", 10},  {"<", 11},   {"=", 12},
        {">", 13},  {"@", 14},  {"A", 15},  {"C", 17},  {"G", 21},  {"K", 25},   {"N", 28},
        {"R", 32},  {"T", 34},  {"U", 35},  {"Y", 39},  {"Z", 40},  {"12", 1},   {"AC", 15},
        {"?A", -1}, {"A?", 15}, {"Z-", 40}, {".5", -1},
    };
    const std::vector<std::string> undecodable = {"a", "n", "z", "-", " A", "\tA", "-A", "/", "[",
                                                  "!", "_", "*", "\x7f", "\xc3\xa9"};
    for (const std::string kind : {"-iom", "-ium", "-idna", "-ip"}) {
        for (const auto& [field, expected] : cases) {
            SCOPED_TRACE(kind + " " + field);
            const Decoded decoded = decodeThroughReader(field, kind);
            ASSERT_EQ(decoded.code, std::nullopt) << decoded.err;
            EXPECT_EQ(decoded.value, std::optional<int>(expected));
        }
        for (const std::string& field : undecodable) {
            SCOPED_TRACE(kind + " " + ::testing::PrintToString(field));
            const Decoded decoded = decodeThroughReader(field, kind);
            EXPECT_EQ(decoded.code, std::optional<int>(-6));
            // Undecodable fields fail with code -6, and the message quotes only the first byte.
            // For "\xc3\xa9" that is a lone lead byte.
            EXPECT_EQ(decoded.err, "cannot decode character '" + field.substr(0, 1) + "', line: 0 position: 1\n");
        }
    }
}

TEST(StateDecoding, SymbolValuesIsTheInverseOfTheStateSymbolsPlusTwoMissingMarks) {
    const SymbolValues table = buildSymbolValues(kStateSymbols);
    for (int byte = 0; byte < 256; ++byte) {
        const char symbol = static_cast<char>(byte);
        int expected = SymbolValues::kAbsent;
        if (symbol >= '0' && symbol <= '9') expected = symbol - '0';
        if (symbol == ':') expected = 10;
        if (symbol == '<') expected = 11;
        if (symbol == '=') expected = 12;
        if (symbol == '>') expected = 13;
        if (symbol == '@') expected = 14;
        // The capital letters follow the five punctuation states. For example 'N' is 15 + 13 = 28,
        // as in the case table above.
        if (symbol >= 'A' && symbol <= 'Z') expected = 15 + (symbol - 'A');
        if (symbol == '?' || symbol == '.') expected = -1;
        EXPECT_EQ(table[symbol], expected) << "byte " << byte;
    }

    // A symbol already in the table keeps its first value.
    const SymbolValues custom = buildSymbolValues("?.x?");
    // '?' and '.' keep their places 0 and 1 in this list rather than reading as missing. The later
    // duplicate '?' at index 3 changes nothing.
    EXPECT_EQ(custom['?'], 0);
    EXPECT_EQ(custom['.'], 1);
    EXPECT_EQ(custom['x'], 2);
}

// The reader decodes one-character fields itself; it must agree with
// decodeState on every byte a field can hold, value or message alike.
TEST(StateDecoding, ReaderShortcutAgreesWithDecodeStateOnEveryByte) {
    for (const std::string kind : {"-ib", "-iint", "-iom", "-ium", "-idna", "-ip"}) {
        // Byte 0 is not tried. Semicolons, commas and line ends are skipped because they would
        // split the line or the field, so the reader would never see them as a one-character
        // field.
        for (int byte = 1; byte < 256; ++byte) {
            const char symbol = static_cast<char>(byte);
            if (symbol == ';' || symbol == ',' || symbol == '\n' || symbol == '\r') continue;
            const std::string field(1, symbol);
            SCOPED_TRACE(kind + " byte " + std::to_string(byte));
            const Decoded read = decodeThroughReader(field, kind);
            const Decoded direct = decodeDirectly(field, kind);
            // The shortcut must match decodeState in all three outcomes, so a difference in exit
            // code or in the text of the message fails as surely as a different value.
            EXPECT_EQ(read.value, direct.value);
            EXPECT_EQ(read.code, direct.code);
            EXPECT_EQ(read.err, direct.err);
        }
    }
}

}  // namespace
}  // namespace kelvoran::testing

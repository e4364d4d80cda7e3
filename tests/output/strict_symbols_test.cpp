// The symbols of files for strict readers: the letters that stand for states
// beyond 9, the declared data type and symbol list, and the states they
// cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "core/row_source.h"
#include "output/strict_symbols.h"
#include "output/translated_rows.h"

namespace kelvoran {
namespace {

// Builds the state set that strictFormatFor takes: bit v is set for the symbol at position v of
// kStateSymbols. The cases below show the positions they rely on: '<' is state 11, 'V' state 36
// and 'Z' state 40. Each symbol given must be in kStateSymbols, and its state must be below 64 to
// fit the 64-bit mask.
std::uint64_t statesOf(const std::string& symbols) {
    std::uint64_t states = 0;
    for (char symbol : symbols) states |= 1ull << kStateSymbols.find(symbol);
    return states;
}

// States 0 to 9 keep their digits, and states from ':' up to 'U' become the letters A to Z in
// turn. 'V' and above have no letter and give 0, as do characters that are not our symbols at all.
// '?' passes through as it is.
TEST(StrictSymbols, StatesBeyondNineAreLettersAsTntWritesThem) {
    const std::vector<std::pair<char, char>> cases = {
        {'0', '0'}, {'9', '9'}, {':', 'A'}, {'<', 'B'}, {'@', 'E'}, {'A', 'F'},
        {'U', 'Z'}, {'V', 0},   {'Z', 0},   {'?', '?'}, {'x', 0},   {'-', 0},
    };
    for (const auto& [ours, strict] : cases) EXPECT_EQ(strictSymbol(ours), strict) << ours;
}

// The symbol list declares every state from 0 up to the highest one written. For example, "37"
// gives "01234567", and an empty or one-state set still gives "01". Binary output is always
// STANDARD "01" and is never translated. DNA, RNA and protein declare no list; a U without a T
// makes the datatype RNA.
TEST(StrictSymbols, FormatFollowsTheOutputKindAndTheWrittenStates) {
    struct Case {
        OutputType type;
        std::string states;
        std::string datatype, symbols;
        bool translated;
    };
    const std::vector<Case> cases = {
        {OutputType::Binary, "01", "STANDARD", "01", false},
        {OutputType::Multistate, "", "STANDARD", "01", true},
        {OutputType::Multistate, "0", "STANDARD", "01", true},
        {OutputType::Multistate, "37", "STANDARD", "01234567", true},
        // Every state up to the highest is declared, so a state keeps its number.
        {OutputType::Multistate, "0<", "STANDARD", "0123456789AB", true},
        {OutputType::Multistate, "U", "STANDARD", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
        {OutputType::DnaRna, "ACGT", "DNA", "", false},
        {OutputType::DnaRna, "ACGTNRY", "DNA", "", false},
        {OutputType::DnaRna, "ACGU", "RNA", "", false},
        {OutputType::DnaRna, "", "DNA", "", false},
        {OutputType::Protein, "ACDEWY", "PROTEIN", "", false},
        {OutputType::Protein, "BZX", "PROTEIN", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        const StrictFormat format = strictFormatFor(c.type, statesOf(c.states));
        EXPECT_EQ(format.datatype, c.datatype);
        EXPECT_EQ(format.symbols, c.symbols);
        EXPECT_EQ(format.translated, c.translated);
    }
}

// The count in each message is the highest state plus one, not the number of states written. For
// example, "0V" holds states 0 and 36, which gives 37.
TEST(StrictSymbols, StatesNoStrictReaderTakesEndTheRun) {
    struct Case {
        OutputType type;
        std::string states;
        std::string message;
    };
    const std::vector<Case> cases = {
        {OutputType::Multistate, "0V", "Error: -strict files hold at most 36 states (0-9, A-Z); the statements hold 37"},
        {OutputType::Multistate, "Z", "Error: -strict files hold at most 36 states (0-9, A-Z); the statements hold 41"},
        {OutputType::DnaRna, "AC01E",
         "Error: -strict DNA/RNA output cannot hold the symbols 0 1 E (DNA and RNA readers take the nucleotide codes only)"},
        {OutputType::DnaRna, "ATU", "Error: -strict DNA/RNA output cannot hold both T and U"},
        {OutputType::Protein, "AJOU",
         "Error: -strict protein output cannot hold the symbols J O U (protein readers take the amino acid codes only)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        try {
            strictFormatFor(c.type, statesOf(c.states));
            // Reached only when no Failure is thrown, so a set that should have been refused fails
            // the test here.
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, exit_code::kRunError);
            EXPECT_EQ(failure.message, c.message);
        }
    }
}

// Rows that, after the first, rewrite only the cells that changed.
class ChangedCellRows : public RowSource {
public:
    explicit ChangedCellRows(std::vector<std::string> rows) : rows_(std::move(rows)) {}
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    // The width comes from the first row, so the source needs at least one row and rows of equal
    // length.
    std::int64_t columnCount() const override { return static_cast<std::int64_t>(rows_[0].size()); }
    void beginPass() override {}
    void fillRow(int r, char* destination) override { rows_[static_cast<std::size_t>(r)].copy(destination, rows_[0].size()); }
    // This relies on the buffer still holding row r-1 exactly as this source wrote it. Only the
    // cells that differ are rewritten, so anything a wrapper changed in place stays in the buffer
    // for the next row.
    void refillRow(int r, char* destination) override {
        const std::string& previous = rows_[static_cast<std::size_t>(r - 1)];
        const std::string& row = rows_[static_cast<std::size_t>(r)];
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (row[j] != previous[j]) destination[j] = row[j];
        }
    }

private:
    std::vector<std::string> rows_;
};

// The fourth row equals the third, so refillRow writes nothing for it. The expected "E1F"
// therefore shows that the wrapper did not translate the already translated "E1F" a second time,
// which would turn F into something else.
TEST(StrictSymbols, TranslatedRowsTranslateEveryCellOnceWhateverTheSourceRewrites) {
    // A cell the source leaves alone must not be translated twice: our ":" is
    // "A", and our "A" would be "F".
    ChangedCellRows source({":0?", ":1?", "@1A", "@1A"});
    TranslatedRows rows(source, strictSymbolTable());
    std::string destination(3, ' ');
    std::vector<std::string> seen;
    rows.beginPass();
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Row 0 is filled whole and each later row is patched, the same order the writers use.
        if (r == 0) {
            rows.fillRow(r, destination.data());
        } else {
            rows.refillRow(r, destination.data());
        }
        seen.push_back(destination);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A0?", "A1?", "E1F", "E1F"}));
}

}  // namespace
}  // namespace kelvoran

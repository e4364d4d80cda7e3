/*
 * Reads the rows of a TNT xread matrix once its dimensions are known, storing each taxon's cells
 * together with runs that record the character where each stretch of cells begins. TntRowReader
 * takes either sequential rows or '&' blocks. In sequential rows each taxon gives its name and
 * then its NCHAR cells over any number of lines. Each '&' block adds a column range in which every
 * listed taxon gives one line of equal width. A per-kind CellTable turns each byte into a state, a
 * missing code or a failure, and missing cells are counted by reason. assembleRows then places
 * each taxon's runs into a full row, leaving as missing any cell that no block gave.
 */
#include "input/tnt_matrix.h"

#include <bitset>

#include "core/failure.h"
#include "core/ascii_case.h"
#include "core/limits.h"

namespace kelvoran {
namespace {

// State v is written as the v-th symbol here, and numericTable maps both the capital and the
// lower-case letter to it.
constexpr std::string_view kTntSymbols = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
// A numeric state at or beyond the count "nstates" declared.
constexpr std::int16_t kBeyondDeclaredStates = -20;
// Cells the blocks may leave out whatever they hold, and beyond that how
// many per cell they hold.
constexpr std::int64_t kFreeLeftOutCells = std::int64_t{1} << 26;
// countLeftOut fails only when both limits are passed. Take 5000 taxa by 100000 characters with
// one million cells held: 499 million are left out, above 67108864 and above 255 million, so the
// file is refused. With two million held, the 498 million left out are under 510 million and pass.
constexpr std::int64_t kLeftOutPerHeldCell = 255;

// Only blanks within a line count; line ends are not spaces here, so the row readers can tell
// where a line stops.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view kindName(TntBlockKind kind) {
    switch (kind) {
        case TntBlockKind::Numeric: return "num";
        case TntBlockKind::Dna: return "dna";
        case TntBlockKind::Protein: return "prot";
        case TntBlockKind::Continuous: return "cont";
    }
    return "";
}

// Case does not matter; any other word gives nullopt, which readBlockKind turns into a failure.
std::optional<TntBlockKind> kindNamed(std::string_view word) {
    const std::string lower = foldedCase(word);
    if (lower == "num" || lower == "numeric") return TntBlockKind::Numeric;
    if (lower == "dna" || lower == "nucleotides") return TntBlockKind::Dna;
    if (lower == "prot" || lower == "protein" || lower == "proteins") return TntBlockKind::Protein;
    if (lower == "cont" || lower == "continuous") return TntBlockKind::Continuous;
    return std::nullopt;
}

// TNT's state v is our state value v: its order is the order ordered
// characters are recoded in. The numeric kinds end at 25.
CellTable numericTable(int declaredStates, InputType kind) {
    CellTable table;
    table.code.fill(CellTable::kUndeclared);
    table.declared.fill('\0');
    for (int v = 0; v < kTntStates; ++v) {
        const char symbol = kTntSymbols[static_cast<std::size_t>(v)];
        std::int16_t code = static_cast<std::int16_t>(v);
        // The nstates limit is checked first, so a symbol past both limits gets the nstates
        // message: with nstates 8, 'A' (state 10) gets kBeyondDeclaredStates.
        if (v >= declaredStates) {
            code = kBeyondDeclaredStates;
        } else if (isNumericInput(kind) && v > kLargestNumericState) {
            code = CellTable::kIllegal;
        }
        for (char c : {symbol, asciiLower(symbol)}) {
            table.code[static_cast<unsigned char>(c)] = code;
            // declared keeps the capital symbol for messages, and it lets readGroup count "a" and
            // "A" as one state.
            table.declared[static_cast<unsigned char>(c)] = symbol;
        }
    }
    table.code[static_cast<unsigned char>('?')] = CellTable::kMissing;
    table.code[static_cast<unsigned char>('-')] = CellTable::kGap;
    return table;
}

CellTable tableFor(TntBlockKind block, const TntStateSettings& states, InputType kind) {
    // DNA and protein tables follow the NEXUS rules with '-' as the gap; only numeric tables
    // depend on nstates.
    if (block == TntBlockKind::Numeric) return numericTable(states.states, kind);
    NexusSymbolSettings settings;
    settings.gap = '-';
    const NexusDatatype datatype = block == TntBlockKind::Dna ? NexusDatatype::Dna : NexusDatatype::Protein;
    return buildCellTable(datatype, settings, kind, false).table;
}

// Reads one matrix from the tokenizer's current byte. result_, rowOfName_ and missing_ grow as
// rows are read, and read() moves the result out, so read() is called once per reader.
class TntRowReader {
public:
    TntRowReader(NexusTokenizer& bytes, std::int32_t characterCount, std::int32_t taxonCount,
                 const TntStateSettings& states, InputType kind)
        : bytes_(bytes), characterCount_(characterCount), taxonCount_(taxonCount), states_(states), kind_(kind) {}

    TntMatrix read() {
        skipSpaceAndLineEnds();
        // After blanks and line ends, '&' selects the block form. Anything else is the first taxon
        // name of sequential rows, which are read as one block of the default kind.
        if (bytes_.peekChar() == '&') {
            readBlocks();
        } else {
            useKind(states_.defaultKind, bytes_.position());
            readSequentialRows();
        }
        result_.missing = missing_;
        return std::move(result_);
    }

private:
    void skipSpaceAndLineEnds() {
        while (NexusTokenizer::isBlank(bytes_.peekChar())) bytes_.skipChar();
    }

    // One kind for the whole matrix, as a NEXUS matrix has one DATATYPE.
    void useKind(TntBlockKind kind, NexusPosition at) {
        // The count goes up before the checks, so messages number blocks from 1.
        ++blocks_;
        if (kind == TntBlockKind::Continuous) {
            bytes_.fail("block " + std::to_string(blocks_) + " (&[cont]) holds continuous characters, which are not read", at);
        }
        // The first block fixes the matrix's kind, and each later block must match it.
        if (blocks_ > 1 && kind != result_.kind) {
            bytes_.fail("block " + std::to_string(blocks_) + " (&[" + std::string(kindName(kind)) +
                            "]) is of another kind than the blocks before it (&[" + std::string(kindName(result_.kind)) +
                            "]); the matrix must be of one kind",
                        at);
        }
        result_.kind = kind;
        // The table is rebuilt for each block, because it depends on the block kind, nstates and
        // the input kind.
        table_ = tableFor(kind, states_, kind_);
    }

    void readSequentialRows() {
        for (std::int32_t r = 0; r < taxonCount_; ++r) {
            skipSpaceAndLineEnds();
            // A ';' or the end of input (a negative peek) before all NTAX rows have started means
            // the matrix is short.
            if (bytes_.peekChar() == ';' || bytes_.peekChar() < 0) {
                bytes_.fail("the matrix ends after " + std::to_string(r) + " of " + std::to_string(taxonCount_) +
                            " taxa (NTAX)");
            }
            const std::size_t row = startRow(true);
            // Each taxon gets one run starting at character 0, so charactersOf counts straight
            // toward NCHAR.
            result_.runs[row].push_back({0, 0});
            const NexusPosition rowAt = bytes_.position();
            readCells(row, false);
            // Cells beyond NCHAR on the row's last line: the dimensions
            // disagree with the rows. A row that ran on over lines most
            // likely took the next taxon's name as cells: name its own line.
            while (isSpace(bytes_.peekChar())) bytes_.skipChar();
            const int c = bytes_.peekChar();
            if (c >= 0 && c != ';' && !NexusTokenizer::isLineEnd(c)) {
                if (bytes_.position().line != rowAt.line) {
                    bytes_.fail("taxon " + describeRow(row) + " has fewer than " + std::to_string(characterCount_) +
                                    " characters (NCHAR) on its line",
                                rowAt);
                }
                bytes_.fail("taxon " + describeRow(row) + " has more than " + std::to_string(characterCount_) +
                            " characters (NCHAR)");
            }
        }
        expectMatrixEnd();
    }

    void expectMatrixEnd() {
        skipSpaceAndLineEnds();
        // Only blanks and line ends may separate the last row from ';', which is consumed.
        if (bytes_.peekChar() != ';') {
            const NexusPosition at = bytes_.position();
            const int c = bytes_.peekChar();
            bytes_.fail("expected ';' after the " + std::to_string(taxonCount_) + " taxa (NTAX), found " +
                            describeFound(c),
                        at);
        }
        bytes_.skipChar();
    }

    void readBlocks() {
        // filled is the first character of the next block: blocks of widths 3 and 5 start at 0 and
        // 3 and leave filled at 8, which must equal NCHAR.
        std::int32_t filled = 0;
        while (bytes_.peekChar() == '&') {
            const NexusPosition at = bytes_.position();
            bytes_.skipChar();
            useKind(readBlockKind(at), at);
            filled += readBlock(filled, at);
            skipSpaceAndLineEnds();
        }
        const NexusPosition end = bytes_.position();
        if (bytes_.peekChar() != ';') {
            const int c = bytes_.peekChar();
            bytes_.fail("expected '&' or ';' after a block, found " +
                            describeFound(c),
                        end);
        }
        bytes_.skipChar();
        if (filled != characterCount_) {
            bytes_.fail("the blocks hold " + std::to_string(filled) + " characters, NCHAR is " +
                            std::to_string(characterCount_),
                        end);
        }
        // startRow refuses more than NTAX names, so a count below NTAX here means some taxon
        // appears in no block.
        if (static_cast<std::int32_t>(result_.names.size()) != taxonCount_) {
            bytes_.fail("the blocks name " + std::to_string(result_.names.size()) + " taxa, NTAX is " +
                            std::to_string(taxonCount_),
                        end);
        }
        countLeftOut(end);
    }

    // Cells the blocks leave out are missing once the matrix is assembled.
    // A file names a taxon in few blocks at little cost (one taxon per block
    // fills 5000 by 100000 cells from some 150 KB), so beyond a size any
    // real matrix fits, it may leave out at most so many times what it holds.
    void countLeftOut(NexusPosition end) {
        std::int64_t held = 0;
        for (const std::vector<std::int8_t>& cells : result_.cells) held += static_cast<std::int64_t>(cells.size());
        // Each taxon holds at most NCHAR cells, so this is never below zero; the product is taken
        // in 64 bits.
        const std::int64_t leftOut = std::int64_t{taxonCount_} * characterCount_ - held;
        if (leftOut > kFreeLeftOutCells && leftOut > kLeftOutPerHeldCell * held) {
            bytes_.fail("the blocks leave out " + std::to_string(leftOut) + " cells of " + std::to_string(taxonCount_) +
                            " taxa by " + std::to_string(characterCount_) + " characters, more than " +
                            std::to_string(kLeftOutPerHeldCell) + " times the " + std::to_string(held) + " they hold",
                        end);
        }
        // Left-out cells are counted as missing, as assembleRows fills them with -1.
        missing_.missing += leftOut;
    }

    // "[dna]" after "&", or nothing: the kind nstates gave.
    TntBlockKind readBlockKind(NexusPosition at) {
        while (isSpace(bytes_.peekChar())) bytes_.skipChar();
        // A '&' with no '[' after it uses the default kind from nstates.
        if (bytes_.peekChar() != '[') return states_.defaultKind;
        bytes_.skipChar();
        std::string words;
        for (int c = bytes_.peekChar(); c != ']'; c = bytes_.peekChar()) {
            // The kind's brackets must close on the same line.
            if (c < 0 || c == ';' || NexusTokenizer::isLineEnd(c)) bytes_.fail("'&[' not closed", at);
            words += static_cast<char>(c);
            bytes_.skipChar();
        }
        bytes_.skipChar();
        // Only the first word names the kind: "&[dna nogaps]" reads as dna and the rest is
        // ignored.
        const std::string first = words.substr(0, words.find(' '));
        const std::optional<TntBlockKind> kind = kindNamed(first);
        if (!kind) bytes_.fail("unknown block kind '&[" + words + "]'", at);
        return *kind;
    }

    // The rows of one block; taxa it leaves out are missing there, and not
    // stored. Its width.
    std::int32_t readBlock(std::int32_t filled, NexusPosition at) {
        // The first row sets the width that every other row of the block must have.
        std::int32_t width = -1;
        std::vector<bool> inBlock(result_.names.size(), false);
        for (;;) {
            skipSpaceAndLineEnds();
            const int c = bytes_.peekChar();
            if (c < 0 || c == '&' || c == ';') break;
            const NexusPosition rowAt = bytes_.position();
            // A name seen before reuses its row; a new name adds a taxon, even inside a block.
            const std::size_t row = startRow(false);
            // startRow may have added a taxon, so the flags must grow with the names before row is
            // used as an index.
            inBlock.resize(result_.names.size(), false);
            if (inBlock[row]) bytes_.fail("taxon " + describeRow(row) + " appears twice in one block", rowAt);
            inBlock[row] = true;
            // Each appearance in a block opens a run at the block's first character, so this
            // block's cells for the taxon land from filled onward.
            result_.runs[row].push_back({filled, 0});
            readCells(row, true);
            const std::int32_t got = result_.runs[row].back().length;
            if (width < 0) width = got;
            if (got != width) {
                bytes_.fail("taxon " + describeRow(row) + " has " + std::to_string(got) + " characters in block " +
                                std::to_string(blocks_) + ", its first taxon " + std::to_string(width),
                            rowAt);
            }
        }
        // A '&' followed directly by another '&', a ';' or the end holds no rows.
        if (width < 0) bytes_.fail("block " + std::to_string(blocks_) + " has no taxa", at);
        return width;
    }

    // A taxon name: TNT's have no blanks, and are kept as written.
    std::size_t startRow(bool sequential) {
        const NexusPosition at = bytes_.position();
        std::string name;
        // The name runs to the first byte that isBlank accepts, or to the end of input, and is
        // stored without folding case.
        for (int c = bytes_.peekChar(); c >= 0 && !NexusTokenizer::isBlank(c); c = bytes_.peekChar()) {
            if (name.size() == NexusTokenizer::kMaxKeptText) bytes_.fail("taxon name too long", at);
            name += static_cast<char>(c);
            bytes_.skipChar();
        }
        // Sequential rows must each name a new taxon; in blocks a known name returns its row and
        // takes no new slot.
        const auto [found, added] = rowOfName_.emplace(name, result_.names.size());
        if (!added && sequential) bytes_.fail("taxon '" + name + "' appears twice", at);
        if (!added) return found->second;
        // Only new names count against NTAX.
        if (static_cast<std::int32_t>(result_.names.size()) == taxonCount_) {
            bytes_.fail("more taxa than NTAX=" + std::to_string(taxonCount_) + ": '" + name + "'", at);
        }
        result_.names.push_back(std::move(name));
        // names, cells and runs stay index-aligned: row r is the r-th name in order of first
        // appearance.
        result_.cells.emplace_back();
        result_.runs.emplace_back();
        return result_.cells.size() - 1;
    }

    // Cells of a row up to NCHAR, or (in a block) to the end of the line
    // that holds its first cell.
    void readCells(std::size_t row, bool untilLineEnd) {
        // onThisLine is set after the first cell, so in a block the line ends before it are
        // skipped and the first line end after it ends the row.
        bool onThisLine = false;
        for (;;) {
            if (!untilLineEnd && charactersOf(row) == characterCount_) return;
            const int c = bytes_.peekChar();
            if (c < 0) bytes_.fail("the file ends inside the matrix");
            // Sequential rows skip line ends freely and take cells until NCHAR.
            if (isSpace(c) || (NexusTokenizer::isLineEnd(c) && !(untilLineEnd && onThisLine))) {
                bytes_.skipChar();
                continue;
            }
            // In a block, after at least one cell, a line end (consumed) or a ';' or '&' (left for
            // readBlock) ends the row.
            if (NexusTokenizer::isLineEnd(c) || ((c == ';' || c == '&') && untilLineEnd && onThisLine)) {
                if (NexusTokenizer::isLineEnd(c)) bytes_.skipChar();
                return;
            }
            // This is reached in sequential rows, or before a block row's first cell, and means
            // the row stops short.
            if (c == ';' || c == '&') {
                bytes_.fail("taxon " + describeRow(row) + " has " + std::to_string(charactersOf(row)) +
                            " characters, NCHAR is " + std::to_string(characterCount_));
            }
            // The count runs from the block's first character, so a block starting at 8 with NCHAR
            // 10 fails on its third cell.
            if (charactersOf(row) == characterCount_) {
                bytes_.fail("taxon " + describeRow(row) + " has more than " + std::to_string(characterCount_) +
                            " characters (NCHAR)");
            }
            if (c == '[') {
                readGroup(row);
            } else {
                const NexusPosition at = bytes_.position();
                bytes_.skipChar();
                addCell(row, static_cast<char>(c), at);
            }
            onThisLine = true;
        }
    }

    // The characters of the row up to its last cell read.
    std::int32_t charactersOf(std::size_t row) const {
        const TntCellRun& run = result_.runs[row].back();
        return run.firstCharacter + run.length;
    }

    // The cells and the last run's length grow together; assembleRows relies on the run lengths
    // adding up to the cells stored.
    void pushCell(std::size_t row, std::int8_t value) {
        result_.cells[row].push_back(value);
        ++result_.runs[row].back().length;
    }

    void addCell(std::size_t row, char byte, NexusPosition at) {
        // Non-negative codes are states and are stored as they are; codes below zero go to the
        // switch.
        const std::int16_t code = table_[byte];
        if (code >= 0) return pushCell(row, static_cast<std::int8_t>(code));
        const std::string where =
            " (taxon " + describeRow(row) + ", character " + std::to_string(charactersOf(row) + 1) + ")";
        const std::string symbol(1, table_.declared[static_cast<unsigned char>(byte)]);
        const std::string position = " (line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ")";
        switch (code) {
            case CellTable::kMissing: ++missing_.missing; break;
            case CellTable::kGap: ++missing_.gaps; break;
            case CellTable::kAmbiguity: ++missing_.uncertain; break;
            case kBeyondDeclaredStates:
                bytes_.fail("state '" + symbol + "' is beyond nstates " + std::to_string(states_.states) + where, at);
            case CellTable::kIllegal: fail(exit_code::kIllegalValue, "illegal value '" + symbol + "'" + where + position);
            case CellTable::kUndecodable:
                fail(exit_code::kUndecodableSymbol, "cannot decode character '" + symbol + "'" + where + position);
            default:
                if (code < 0) bytes_.fail("'" + describeByte(static_cast<unsigned char>(byte)) + "' is not a state" + where, at);
        }
        pushCell(row, -1);
    }

    // "[01]": one state alone is that state; more make a polymorphic cell,
    // read as missing.
    void readGroup(std::size_t row) {
        const NexusPosition start = bytes_.position();
        bytes_.skipChar();
        std::bitset<256> states;
        char firstState = 0;
        bool missingInside = false;
        for (int c = bytes_.peekChar(); c != ']'; c = bytes_.peekChar()) {
            if (c < 0 || c == ';') bytes_.fail("'[' not closed", start);
            bytes_.skipChar();
            if (NexusTokenizer::isBlank(c)) continue;
            const std::int16_t code = table_[static_cast<char>(c)];
            if (code == CellTable::kMissing || code == CellTable::kGap || code == CellTable::kAmbiguity) {
                missingInside = true;
            } else if (code >= 0 || code == CellTable::kIllegal || code == CellTable::kUndecodable ||
                       code == kBeyondDeclaredStates) {
                // States are keyed by their declared capital, so "[aA]" is one state. States that
                // would fail alone are still collected, so only a group holding just one of them
                // reaches addCell's failure.
                if (states.none()) firstState = static_cast<char>(c);
                states.set(static_cast<unsigned char>(table_.declared[static_cast<unsigned>(c)]));
            } else {
                bytes_.fail("unexpected '" + describeByte(c) + "' inside '[]'");
            }
        }
        bytes_.skipChar();
        // Blanks alone, as in "[ ]", also count as empty.
        if (states.none() && !missingInside) bytes_.fail("empty '[]'", start);
        // One state with nothing missing reads as that state, so "[1 1]" gives 1; "[01]", "[0?]"
        // and "[?]" each give a polymorphic missing cell.
        if (states.count() == 1 && !missingInside) return addCell(row, firstState, start);
        ++missing_.polymorphic;
        pushCell(row, -1);
    }

    std::string describeRow(std::size_t row) const { return "'" + result_.names[row] + "'"; }

    NexusTokenizer& bytes_;
    const std::int32_t characterCount_;
    const std::int32_t taxonCount_;
    const TntStateSettings states_;
    const InputType kind_;
    CellTable table_{};
    int blocks_ = 0;
    TntMatrix result_;
    // Maps each taxon name to its row index, to catch duplicates and to find taxa repeated across
    // blocks.
    std::unordered_map<std::string, std::size_t> rowOfName_;
    // Holds the missing-cell counts by reason; read() copies them into the result.
    MissingCellCounts missing_;
};

}  // namespace

// Each call uses a fresh reader; both forms consume the matrix's closing ';'.
TntMatrix readTntMatrixRows(NexusTokenizer& bytes, std::int32_t characterCount, std::int32_t taxonCount,
                            const TntStateSettings& states, InputType kind) {
    return TntRowReader(bytes, characterCount, taxonCount, states, kind).read();
}

std::vector<std::vector<std::int8_t>> assembleRows(TntMatrix& read, std::int32_t characterCount) {
    std::vector<std::vector<std::int8_t>> rows(read.cells.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::int8_t>& cells = read.cells[r];
        // A full count means every block was seen in order, since blocks take rising character
        // ranges and each taxon appears at most once per block.
        if (cells.size() == static_cast<std::size_t>(characterCount)) {
            rows[r] = std::move(cells);  // every character read, in order
            continue;
        }
        // Characters in no run stay -1: with NCHAR 8 and one run of 5 cells from character 3, the
        // row is three -1s followed by those cells.
        rows[r].assign(static_cast<std::size_t>(characterCount), -1);
        auto from = cells.begin();
        for (const TntCellRun& run : read.runs[r]) {
            std::copy(from, from + run.length, rows[r].begin() + run.firstCharacter);
            from += run.length;
        }
        // Frees each taxon's read cells as soon as its row is assembled.
        std::vector<std::int8_t>().swap(cells);
    }
    // The runs no longer match the emptied cells, so they are dropped.
    read.runs.clear();
    return rows;
}

}  // namespace kelvoran

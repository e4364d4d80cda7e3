/*
 * Reads the cells of a NEXUS MATRIX command into one row of small state codes per taxon. Missing,
 * gap, polymorphic and uncertain cells are stored as -1, and for each character the reader counts
 * how many cells were missing and of which kind. `MatrixCellReader` drives this work. `read` picks
 * sequential or interleaved pages, and `startRow` maps each row's name to a slot, either by TAXA
 * block order or by order of first appearance. `readCells` decodes runs straight from the
 * tokenizer's buffer and hands each other byte to comments, line ends, groups or `addSingle`.
 * `finish` then collects the rows that were started, in slot order.
 */
#include "input/nexus_matrix.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <unordered_map>

#include "core/failure.h"
#include "core/ascii_case.h"

namespace kelvoran {

// Names are compared case-insensitively in ASCII, with '_' read as a blank. For example,
// "Homo_Sapiens" and "homo sapiens" both give the key "homo sapiens".
std::string nexusNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        c = asciiLower(c);
        if (c == '_') c = ' ';
    }
    return key;
}

void warnMissingCells(const MissingCellCounts& missing, std::ostream& err) {
    // Nothing is printed when no cell was read as missing.
    if (missing.total() == 0) return;
    err << "Warning: " << missing.total() << " cells read as missing: " << missing.gaps << " gaps, "
        << missing.polymorphic << " polymorphic, " << missing.uncertain << " uncertain, " << missing.missing
        << " others" << std::endl;
}

namespace {

// The smallest step by which a row's storage grows, used for `room` in `readCells`.
constexpr std::size_t kFirstRoom = 4096;

// The tight loop over the buffer: states are stored, blanks skipped, missing
// and gap cells stored as -1 and counted (unless their kind must be kept, in
// the first row of a matrix with MATCHCHAR); it stops at any other byte or
// when `room` cells are written.
void decodePlainCells(const CellTable& table, std::string_view buffered, std::size_t room, bool keepKinds,
                      std::int8_t* out, std::size_t& i, std::size_t& written, MissingCellCounts* missing) {
    // `i` and `written` are in/out: the caller resumes from them. `missing` is already offset to
    // the character of `out[0]`, so `missing[written]` counts the cell being written.
    const std::size_t size = buffered.size();
    const char* bytes = buffered.data();
    while (i < size && written < room) {
        const std::int16_t code = table[bytes[i]];
        if (code >= 0) {
            out[written++] = static_cast<std::int8_t>(code);
        } else if (code == CellTable::kBlank) {
            // nothing to store
        } else if (code == CellTable::kMissing && !keepKinds) {
            ++missing[written].missing;
            out[written++] = -1;
        } else if (code == CellTable::kGap && !keepKinds) {
            ++missing[written].gaps;
            out[written++] = -1;
        } else {
            // Returns without advancing `i`, so the stopping byte is left for the caller to handle
            // one by one.
            return;
        }
        ++i;
    }
}

// What a cell held, kept for the first row so that MATCHCHAR cells copy it.
enum class CellKind : std::uint8_t { State, Missing, Gap, Polymorphic, Uncertain };

class MatrixCellReader {
public:
    MatrixCellReader(NexusTokenizer& tokenizer, const NexusMatrixLayout& layout, const CellDecoder& decoder)
        : tokenizer_(tokenizer), layout_(layout), decoder_(decoder) {
        // With a TAXA block there is one slot per taxon in its order; without one there is one
        // slot per NTAX row.
        const std::size_t slots = layout.taxonKeys ? layout.taxonKeys->size() : static_cast<std::size_t>(layout.rowCount);
        rows_.resize(slots);
        names_.resize(slots);
        quoted_.resize(slots);
        // One count entry per character (NCHAR), shared by all rows.
        missing_.resize(static_cast<std::size_t>(layout.characterCount));
        started_.assign(slots, false);
        if (layout.taxonKeys) {
            // TAXA keys map to their index, so matrix rows land in TAXA order whatever order the
            // file gives them.
            for (std::size_t i = 0; i < slots; ++i) taxonSlot_.emplace((*layout.taxonKeys)[i], static_cast<std::int32_t>(i));
        }
    }

    NexusMatrixCells read() {
        const QuotedNamesWatched watched(tokenizer_);
        if (layout_.interleaved) {
            readInterleaved();
        } else {
            // Sequential layout: each row is read complete before the next name.
            for (std::int32_t r = 0; r < layout_.rowCount; ++r) {
                const std::int32_t slot = startRow(r, true);
                readCells(slot, false);
            }
        }
        // After every row the command must end with ';'; anything else fails.
        const NexusToken& end = tokenizer_.next();
        if (!end.isPunctuation(';')) {
            tokenizer_.fail("expected ';' after the last row of MATRIX, found " + end.quotedForMessage(), end.position);
        }
        return finish();
    }

private:
    std::int32_t characterCount() const { return layout_.characterCount; }

    void readInterleaved() {
        // Each pass of the outer loop reads one page; only the first pass may introduce names.
        for (bool firstPage = true;; firstPage = false) {
            bool complete = true;
            for (std::int32_t r = 0; r < layout_.rowCount; ++r) {
                const std::int32_t slot = startRow(r, firstPage);
                readCells(slot, true);
                // True only if every row read on this page is now full.
                complete = complete && rows_[static_cast<std::size_t>(slot)].size() ==
                                           static_cast<std::size_t>(characterCount());
            }
            // Every row is read in full once a page completes them all; rows
            // are checked one by one, in case a page skipped one.
            if (complete) {
                for (std::size_t slot = 0; slot < rows_.size(); ++slot) {
                    if (started_[slot] && rows_[slot].size() != static_cast<std::size_t>(characterCount())) {
                        complete = false;
                    }
                }
            }
            if (complete) return;
        }
    }

    // The slot of the r-th row of a page: read its name (with labels) and
    // find or make its row.
    std::int32_t startRow(std::int32_t r, bool firstPage) {
        // Without labels, rows are known only by position, so the r-th row of a page is slot r.
        if (!layout_.labels) {
            const std::int32_t slot = r;
            started_[static_cast<std::size_t>(slot)] = true;
            // The first started slot is the row that MATCHCHAR cells copy.
            if (firstRow_ < 0) firstRow_ = slot;
            return slot;
        }
        NexusToken name = tokenizer_.readName();
        if (name.atEnd) tokenizer_.fail("the file ends inside MATRIX", name.position);
        if (name.punctuation) {
            // A ';' where a name is expected means the matrix ended early; the message gives how
            // many rows were started.
            if (name.text == ";") {
                tokenizer_.fail("MATRIX ends after " + std::to_string(rowsStarted_) + " of " +
                                    std::to_string(layout_.rowCount) + " rows (NTAX) or before the last row is complete",
                                name.position);
            }
            tokenizer_.fail("expected a taxon name in MATRIX, found " + name.quotedForMessage(), name.position);
        }
        if (name.truncated) tokenizer_.fail("taxon name too long", name.position);
        if (!name.quoted) tokenizer_.noteGluedName(name.text);
        const std::string key = nexusNameKey(name.text);
        std::int32_t slot;
        // With a TAXA block an unknown name fails. Without one, a name not yet seen gets slot -1
        // and is given a slot below.
        if (layout_.taxonKeys) {
            const auto found = taxonSlot_.find(key);
            if (found == taxonSlot_.end()) {
                tokenizer_.fail("taxon " + name.quotedForMessage() + " of MATRIX is not in the TAXA block", name.position);
            }
            slot = found->second;
        } else {
            const auto found = matrixSlot_.find(key);
            slot = found == matrixSlot_.end() ? -1 : found->second;
        }
        // Known means that this name's row was already started.
        const bool known = slot >= 0 && started_[static_cast<std::size_t>(slot)];
        // On the first page every name must be new; on later pages every name must come from the
        // first page.
        if (firstPage && known) tokenizer_.fail("taxon " + name.quotedForMessage() + " appears twice in MATRIX", name.position);
        if (!firstPage && !known) {
            tokenizer_.fail("taxon " + name.quotedForMessage() + " was not on the first page of the interleaved MATRIX",
                            name.position);
        }
        if (firstPage) {
            // The first page may start at most NTAX rows.
            if (rowsStarted_ == layout_.rowCount) tokenizer_.fail("MATRIX has more rows than NTAX", name.position);
            if (slot < 0) {
                // New names take slots in order of appearance: the first is 0, the next 1, and so
                // on.
                slot = rowsStarted_;
                matrixSlot_.emplace(key, slot);
            }
            started_[static_cast<std::size_t>(slot)] = true;
            // Names and quoting are recorded only on the first page, where the row is started.
            names_[static_cast<std::size_t>(slot)] = std::move(name.text);
            quoted_[static_cast<std::size_t>(slot)] = name.quoted;
            ++rowsStarted_;
            if (firstRow_ < 0) firstRow_ = slot;
        }
        return slot;
    }

    // Reads cells of a row until it is complete, or (interleaved) until the
    // line ends after at least one cell.
    void readCells(std::int32_t slot, bool untilLineEnd) {
        std::vector<std::int8_t>& cells = rows_[static_cast<std::size_t>(slot)];
        const std::size_t wanted = static_cast<std::size_t>(characterCount());
        bool cellOnThisLine = false;
        for (;;) {
            // A full row returns at once. In interleaved pages, only blanks and comments may then
            // follow on its line.
            if (cells.size() == wanted) {
                if (untilLineEnd) checkRestOfLineEmpty(slot);
                return;
            }
            // Plain single-state cells, decoded straight from the buffer.
            const std::string_view buffered = tokenizer_.buffered();
            // An empty buffer here means the file ended before the row was full.
            if (buffered.empty()) tokenizer_.fail("the file ends inside MATRIX");
            const std::size_t before = cells.size();
            // Room for at most as many cells again as the row holds: a row
            // takes memory in proportion to the cells the file gives it, not
            // to NCHAR or to the bytes buffered.
            const std::size_t room = std::min({wanted - before, buffered.size(), std::max(before, kFirstRoom)});
            // The room is allocated first, written through `out`, then trimmed to what was
            // written.
            cells.resize(before + room);
            std::int8_t* out = cells.data() + before;
            std::size_t written = 0;
            std::size_t i = 0;
            // The fast path applies when one table serves every character. The first row keeps
            // kinds so that its missing and gap cells go through `addMissing`, which records them
            // for MATCHCHAR.
            if (const CellTable* table = decoder_.uniformTable()) {
                decodePlainCells(*table, buffered, room, slot == firstRow_, out, i, written, missing_.data() + before);
            } else {
                // With per-character tables only states and blanks are decoded here; any other
                // code stops the run.
                while (i < buffered.size() && written < room) {
                    const std::int16_t code = decoder_.forCharacter(static_cast<std::int32_t>(before + written))[buffered[i]];
                    if (code >= 0) {
                        out[written++] = static_cast<std::int8_t>(code);
                    } else if (code != CellTable::kBlank) {
                        break;
                    }
                    ++i;
                }
            }
            cells.resize(before + written);
            // Advances the tokenizer past the `i` bytes consumed, so its buffer and the local
            // index stay in step.
            tokenizer_.skipBufferedWithoutLineEnds(i);
            if (written > 0) cellOnThisLine = true;
            // If the row is full or the buffer is used up, the loop starts over to return or
            // refill.
            if (cells.size() == wanted || i == buffered.size()) continue;

            // The byte that stopped the run is judged by the table of the character it would fill.
            const std::int32_t character = static_cast<std::int32_t>(cells.size());
            const CellTable& table = decoder_.forCharacter(character);
            const char byte = buffered[i];
            switch (table[byte]) {
                case CellTable::kLineEnd:
                    tokenizer_.skipChar();
                    // In an interleaved page a line end ends this row's share only after a cell on
                    // this line, so blank lines before the cells are skipped.
                    if (untilLineEnd && cellOnThisLine) return;
                    continue;
                case CellTable::kCommentOpen: tokenizer_.skipComment(); continue;
                // A matrix end before the row is full fails, naming the taxon and NCHAR.
                case CellTable::kMatrixEnd:
                    tokenizer_.fail("MATRIX ends before the row of taxon " + describeRow(slot) + " has " +
                                    std::to_string(characterCount()) + " characters (NCHAR)");
                case CellTable::kPolymorphicOpen:
                case CellTable::kUncertainOpen: readGroup(slot, cells, table, byte); break;
                default: {
                    const NexusPosition at = tokenizer_.position();
                    tokenizer_.skipChar();
                    addSingle(slot, cells, table, byte, at);
                    break;
                }
            }
            // A group or single cell was added, so a later line end may end the row's share of the
            // page.
            cellOnThisLine = true;
        }
    }

    void addSingle(std::int32_t slot, std::vector<std::int8_t>& cells, const CellTable& table, char byte,
                   NexusPosition at) {
        // Missing, gap and ambiguity codes become -1 with their kind, and a match copies the first
        // row. Undecodable and illegal symbols end the run with their own exit codes. Any other
        // negative code is an undeclared symbol.
        const std::int16_t code = table[byte];
        const std::int32_t character = static_cast<std::int32_t>(cells.size());
        switch (code) {
            case CellTable::kMissing: return addMissing(slot, cells, CellKind::Missing);
            case CellTable::kGap: return addMissing(slot, cells, CellKind::Gap);
            case CellTable::kAmbiguity: return addMissing(slot, cells, CellKind::Uncertain);
            case CellTable::kMatch: return addMatch(slot, cells, at);
            // Where the cell is in the file: a row's index says little when
            // rows are interleaved or follow a TAXA block.
            case CellTable::kUndecodable:
                fail(exit_code::kUndecodableSymbol,
                     "cannot decode character '" + std::string(1, table.declared[static_cast<unsigned char>(byte)]) +
                         "' (taxon " + describeRow(slot) + ", character " + std::to_string(character + 1) + ") (line " +
                         std::to_string(at.line) + ", column " + std::to_string(at.column) + ")");
            case CellTable::kIllegal:
                fail(exit_code::kIllegalValue,
                     "illegal value '" + std::string(1, table.declared[static_cast<unsigned char>(byte)]) + "' (taxon " +
                         describeRow(slot) + ", character " + std::to_string(character + 1) + ") (line " +
                         std::to_string(at.line) + ", column " + std::to_string(at.column) + ")");
            default:
                // A non-negative code is a state and is stored as it is.
                if (code >= 0) {
                    cells.push_back(static_cast<std::int8_t>(code));
                    return;
                }
                tokenizer_.fail("symbol '" + describeByte(static_cast<unsigned char>(byte)) + "' is not declared (taxon " +
                                    describeRow(slot) + ", character " + std::to_string(character + 1) + ")",
                                at);
        }
    }

    void addMissing(std::int32_t slot, std::vector<std::int8_t>& cells, CellKind kind) {
        // The cell about to be pushed is character `cells.size()`, so its counts are updated
        // before the push.
        MissingCellCounts& missing = missing_[cells.size()];
        switch (kind) {
            case CellKind::Missing: ++missing.missing; break;
            case CellKind::Gap: ++missing.gaps; break;
            case CellKind::Polymorphic: ++missing.polymorphic; break;
            case CellKind::Uncertain: ++missing.uncertain; break;
            case CellKind::State: break;
        }
        if (slot == firstRow_) {
            // Only non-state kinds are written, and the resize fills skipped positions with State.
            // For example, a first row "0?" gives kinds [State, Missing].
            firstRowKinds_.resize(cells.size() + 1, CellKind::State);
            firstRowKinds_[cells.size()] = kind;
        }
        cells.push_back(-1);
    }

    void addMatch(std::int32_t slot, std::vector<std::int8_t>& cells, NexusPosition at) {
        const std::size_t character = cells.size();
        // MATCHCHAR needs an earlier row to copy. In an interleaved page the first row must
        // already hold this character, or the cell fails.
        if (slot == firstRow_) tokenizer_.fail("MATCHCHAR in the first row of MATRIX", at);
        const auto& first = rows_[static_cast<std::size_t>(firstRow_)];
        if (character >= first.size()) {
            tokenizer_.fail("MATCHCHAR where the first row has no cell yet (character " + std::to_string(character + 1) + ")",
                            at);
        }
        // Positions past the recorded kinds were states in the first row.
        const CellKind kind = character < firstRowKinds_.size() ? firstRowKinds_[character] : CellKind::State;
        if (kind == CellKind::State) {
            cells.push_back(first[character]);
        } else {
            // A copied missing cell is counted again, under this row's kind.
            addMissing(slot, cells, kind);
        }
    }

    // A "(...)" polymorphic or "{...}" uncertain cell. One state alone is
    // that state; more make the cell missing.
    void readGroup(std::int32_t slot, std::vector<std::int8_t>& cells, const CellTable& table, char open) {
        const NexusPosition start = tokenizer_.position();
        // Only '(' and '{' reach here, so any open other than '(' closes with '}'.
        const char close = open == '(' ? ')' : '}';
        tokenizer_.skipChar();
        std::bitset<256> symbols;
        char firstSymbol = 0;
        bool setOfStates = false;  // an ambiguity code, missing or gap inside
        for (;;) {
            const int c = tokenizer_.peekChar();
            if (c < 0) tokenizer_.fail(std::string("'") + open + "' not closed", start);
            if (c == close) {
                tokenizer_.skipChar();
                break;
            }
            if (c == '[') {
                tokenizer_.skipComment();
                continue;
            }
            const std::int16_t code = table[static_cast<char>(c)];
            // A ',' separates symbols only when ',' is not itself declared.
            if (NexusTokenizer::isBlank(c) || (c == ',' && code == CellTable::kUndeclared)) {
                tokenizer_.skipChar();
                continue;
            }
            // Undecodable and illegal symbols are collected too. They fail only if the group
            // reduces to that one symbol and goes through `addSingle`.
            if (code >= 0 || code == CellTable::kUndecodable || code == CellTable::kIllegal) {
                const char declared = table.declared[static_cast<unsigned>(c)];
                if (symbols.none()) firstSymbol = static_cast<char>(c);
                // Symbols are keyed by their declared symbol, so the same symbol written twice
                // counts once: "(AA)" is read as A.
                symbols.set(static_cast<unsigned char>(declared));
            } else if (code == CellTable::kAmbiguity || code == CellTable::kMissing || code == CellTable::kGap) {
                setOfStates = true;
            } else {
                tokenizer_.fail("unexpected '" + describeByte(c) + "' inside '" + open + close + "'");
            }
            tokenizer_.skipChar();
        }
        if (symbols.none() && !setOfStates) tokenizer_.fail(std::string("empty '") + open + close + "'", start);
        // For example, "(A)" is A, "(A C)" is a missing polymorphic cell, and "{A ?}" is a missing
        // uncertain cell because '?' makes a set of states.
        if (symbols.count() == 1 && !setOfStates) {
            // The first byte is decoded again by `addSingle`, which stores it or reports it as
            // undecodable or illegal.
            addSingle(slot, cells, table, firstSymbol, start);
        } else {
            addMissing(slot, cells, open == '(' ? CellKind::Polymorphic : CellKind::Uncertain);
        }
    }

    // After the last cell of a row in an interleaved page only blanks and
    // comments may follow on the line.
    void checkRestOfLineEmpty(std::int32_t slot) {
        tokenizer_.skipBlanksAndComments(true);
        const int c = tokenizer_.peekChar();
        // An end of file or a ';' is left for the caller, which checks it after the last row.
        if (c < 0 || c == ';') return;
        if (NexusTokenizer::isLineEnd(c)) {
            tokenizer_.skipChar();
            return;
        }
        tokenizer_.fail("taxon " + describeRow(slot) + " has more than " + std::to_string(characterCount()) +
                        " characters (NCHAR)");
    }

    // A name may hold line ends and any byte when quoted: shown as the
    // reader's other messages show words, the message stays one line.
    std::string describeRow(std::int32_t slot) const {
        const std::string& name = names_[static_cast<std::size_t>(slot)];
        // Rows without a name (no labels) are shown by their 1-based slot.
        return name.empty() ? std::to_string(slot + 1) : quotedForMessage(name);
    }

    NexusMatrixCells finish() {
        NexusMatrixCells result;
        // Only started slots are returned, in slot order; `taxonIndices` gives each row's slot,
        // which is its TAXA index when a TAXA block is used.
        result.missingByCharacter = std::move(missing_);
        for (std::size_t slot = 0; slot < rows_.size(); ++slot) {
            if (!started_[slot]) continue;
            result.taxonIndices.push_back(static_cast<std::int32_t>(slot));
            result.names.push_back(std::move(names_[slot]));
            result.quotedNames.push_back(quoted_[slot]);
            result.rows.push_back(std::move(rows_[slot]));
        }
        return result;
    }

    NexusTokenizer& tokenizer_;
    const NexusMatrixLayout& layout_;
    const CellDecoder& decoder_;
    std::vector<std::vector<std::int8_t>> rows_;
    std::vector<std::string> names_;
    std::vector<bool> quoted_;
    std::vector<bool> started_;
    // Slots of TAXA keys, filled once in the constructor.
    std::unordered_map<std::string, std::int32_t> taxonSlot_;
    // Slots of names first met in MATRIX when there is no TAXA block.
    std::unordered_map<std::string, std::int32_t> matrixSlot_;
    // Rows started on the first page; it gives new names their slots and caps them at NTAX.
    std::int32_t rowsStarted_ = 0;
    // The first started slot, or -1 before any row starts.
    std::int32_t firstRow_ = -1;
    // Kinds of the first row's cells, recorded only up to its last non-state cell.
    std::vector<CellKind> firstRowKinds_;
    std::vector<MissingCellCounts> missing_;  // per character
};

}  // namespace

// Builds one reader for a single MATRIX command; the stream argument is not used.
NexusMatrixCells readNexusMatrixCells(NexusTokenizer& tokenizer, const NexusMatrixLayout& layout,
                                      const CellDecoder& decoder, std::ostream& /* the cells give no warning */) {
    return MatrixCellReader(tokenizer, layout, decoder).read();
}

}  // namespace kelvoran

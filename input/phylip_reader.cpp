/*
 * Reads a PHYLIP matrix held whole in memory and split into lines. The first line gives the counts
 * of taxa and sites. splitLines keeps the non-blank lines and notes whether a blank line closes
 * the first block of one line per taxon. chooseReading tries the interleaved and the sequential
 * layout, each with strict 10-character names and with relaxed names that run up to a blank, and
 * keeps a reading in which every row has the declared count of cells. decode then settles the
 * datatype, from the cells unless a kind was given, and maps each cell through a cell table into a
 * Matrix row.
 */
#include "input/phylip_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/character_list.h"
#include "core/failure.h"
#include "core/ascii_case.h"
#include "input/matrix_limits.h"
#include "input/nexus_matrix.h"
#include "input/nexus_symbols.h"

namespace kelvoran {
namespace {

constexpr std::size_t kStrictNameLength = 10;
constexpr std::string_view kNucleotideSymbols = "ACGTURYMKSWHBVDNX";
constexpr std::string_view kProteinSymbols = "ACDEFGHIKLMNPQRSTVWYBZXUO*";
// These cells are skipped when the datatype is guessed, so "?", "-" and "." never decide between
// nucleotides and amino acids.
constexpr std::string_view kUnknownCells = "?-.";

// Line ends are not blanks here, because the text is already split into lines at them.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A place of column 0 is a whole line.
[[noreturn]] void failAt(const std::string& reason, NexusPosition at) {
    // Column 0 leaves the column out of the message, for problems that concern a whole line.
    const std::string column = at.column > 0 ? ", column " + std::to_string(at.column) : "";
    fail(exit_code::kCannotReadMatrixFile,
         "Cannot read PHYLIP file: " + reason + " (line " + std::to_string(at.line) + column + ")");
}

struct Line {
    std::string_view text;
    std::int64_t number;
};

// Part of a line that holds cells of one taxon (blanks among them).
struct Segment {
    std::string_view text;
    NexusPosition at;
};

struct Row {
    std::string name;
    std::vector<Segment> segments;
    // Counts the non-blank bytes over all segments. Each byte is one cell.
    std::int64_t cells = 0;
};

// One way of reading the lines; problem empty when every row fits.
struct Reading {
    std::vector<Row> rows;
    std::string problem;
    NexusPosition at;
    // Every taxon has its sites and lines are left over.
    bool leftover = false;
    bool fits() const { return problem.empty(); }
};

struct Dimensions {
    std::int64_t taxa = 0;
    std::int64_t characters = 0;
};

// Every non-blank byte counts as one cell, so states are always single characters.
std::int64_t countCells(std::string_view text) {
    std::int64_t count = 0;
    for (char c : text) count += isSpace(c) ? 0 : 1;
    return count;
}

void addCells(Row& row, std::string_view text, NexusPosition at) {
    row.segments.push_back({text, at});
    row.cells += countCells(text);
}

std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A row's first line: strict names are its first 10 characters, relaxed
// ones run to the first blank.
Row startRow(const Line& line, bool strict) {
    Row row;
    std::size_t cellsFrom;
    if (strict) {
        // A strict name is the first 10 bytes with trailing blanks trimmed. "Homo  sap ACGT" gives
        // the name "Homo  sap", and the cells start at column 11. A line shorter than 10 bytes is
        // a name with no cells.
        cellsFrom = std::min(line.text.size(), kStrictNameLength);
        row.name = trimmedEnd(line.text.substr(0, cellsFrom));
    } else {
        // A relaxed name runs to the first blank. The cells begin at that blank, and their column
        // counts from 1.
        cellsFrom = 0;
        while (cellsFrom < line.text.size() && !isSpace(line.text[cellsFrom])) ++cellsFrom;
        row.name = line.text.substr(0, cellsFrom);
    }
    addCells(row, line.text.substr(cellsFrom), {line.number, static_cast<std::int64_t>(cellsFrom) + 1});
    return row;
}

// The lines from the given one on are left once every taxon has its sites:
// the first line names fewer taxa or sites than the file holds.
void leaveOver(Reading& reading, const Line& line) {
    // The leftover flag tells chooseReading not to fall back on strict names for this layout.
    reading.problem = "text after the last site of the last taxon";
    reading.at = {line.number, 0};
    reading.leftover = true;
}

void checkRow(Reading& reading, const Row& row, const Dimensions& size, NexusPosition at) {
    // Only the first mismatched row is reported; later rows do not overwrite the problem.
    if (!reading.fits() || row.cells == size.characters) return;
    reading.problem = "taxon '" + row.name + "' has " + std::to_string(row.cells) + " characters, the first line says " +
                      std::to_string(size.characters);
    reading.at = at;
}

// Each taxon's name and cells, its cells running on over lines until it has
// all of them.
Reading readSequential(const std::vector<Line>& lines, const Dimensions& size, bool strict) {
    Reading reading;
    std::size_t i = 0;
    for (std::int64_t t = 0; t < size.taxa && reading.fits(); ++t) {
        if (i == lines.size()) {
            reading.problem = "the file ends after " + std::to_string(t) + " of " + std::to_string(size.taxa) + " taxa";
            // A missing taxon is placed on the line after the last one read.
            reading.at = {lines.empty() ? 1 : lines.back().number + 1, 1};
            break;
        }
        const NexusPosition at{lines[i].number, 1};
        Row row = startRow(lines[i++], strict);
        // A row takes whole following lines until it has the declared count, so a line is never
        // shared between taxa. A line that pushes the row past the count is caught by checkRow.
        for (; row.cells < size.characters && i < lines.size(); ++i) addCells(row, lines[i].text, {lines[i].number, 1});
        checkRow(reading, row, size, at);
        reading.rows.push_back(std::move(row));
    }
    if (reading.fits() && i < lines.size()) leaveOver(reading, lines[i]);
    return reading;
}

// Names and the first cells on the first lines, then blocks of one line per
// taxon in the same order.
Reading readInterleaved(const std::vector<Line>& lines, const Dimensions& size, bool strict) {
    Reading reading;
    const auto taxa = static_cast<std::size_t>(size.taxa);
    if (lines.size() < taxa) {
        reading.problem = "the file ends after " + std::to_string(lines.size()) + " of " + std::to_string(taxa) + " taxa";
        reading.at = {lines.empty() ? 1 : lines.back().number + 1, 1};
        return reading;
    }
    // The first block holds one line per taxon, and each of these lines starts a row with its
    // name.
    for (std::size_t t = 0; t < taxa; ++t) reading.rows.push_back(startRow(lines[t], strict));
    for (std::size_t i = taxa; i < lines.size(); ++i) {
        // A later block is sites while some taxon still lacks them.
        const auto full = [&size](const Row& row) { return row.cells == size.characters; };
        if (i % taxa == 0 && std::all_of(reading.rows.begin(), reading.rows.end(), full)) {
            leaveOver(reading, lines[i]);
            return reading;
        }
        // Later blocks carry no names: line i goes to taxon i % taxa by its place alone.
        addCells(reading.rows[i % taxa], lines[i].text, {lines[i].number, 1});
    }
    // Lines that do not fill the last block show that the counts in the first line do not match
    // the file.
    if (lines.size() % taxa != 0) {
        reading.problem = "the last block has " + std::to_string(lines.size() % taxa) + " of " + std::to_string(taxa) +
                          " lines";
        reading.at = {lines.back().number, 1};
        return reading;
    }
    for (std::size_t t = 0; t < taxa; ++t) checkRow(reading, reading.rows[t], size, {lines[t].number, 1});
    return reading;
}

// Compares only the row count and the names. chooseReading uses it to tell whether strict and
// relaxed names read the file differently.
bool sameReading(const Reading& a, const Reading& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        if (a.rows[r].name != b.rows[r].name) return false;
    }
    return true;  // the same names leave the same cells
}

class PhylipFileReader {
public:
    PhylipFileReader(TextModeFile& file, InputType kind, bool kindGiven, Report& report)
        : file_(file), kind_(kind == InputType::Mixed ? InputType::UnorderedMultistate : kind), kindGiven_(kindGiven),
          report_(report) {}

    NexusFile read() {
        // The whole file is gathered in text_. The lines are views into it, so text_ must not
        // change after splitLines.
        for (std::string_view chunk = file_.readChunk(); !chunk.empty(); chunk = file_.readChunk()) text_ += chunk;
        splitLines();
        Reading reading = chooseReading();
        return decode(reading);
    }

private:
    void splitLines() {
        std::int64_t number = 0;
        std::size_t start = 0;
        bool header = true;
        // The condition uses <= so that a last line with no line end is read as well. A file that
        // ends in a line end yields one empty last line, which counts as blank.
        while (start <= text_.size()) {
            std::size_t end = text_.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text_.size();
            const std::string_view line(text_.data() + start, end - start);
            ++number;
            if (header) {
                // The first line is always the header, even when it is blank.
                readHeader(line);
                header = false;
            } else if (countCells(line) > 0) {
                // blankAfterFirstBlock_ stays 0 while undecided. It becomes -1 when a non-blank
                // line directly follows the first block, and it holds the blank line's number when
                // a blank line follows the block.
                if (lines_.size() == static_cast<std::size_t>(size_.taxa) && blankAfterFirstBlock_ == 0) {
                    blankAfterFirstBlock_ = -1;  // no blank line closes the first block
                }
                lines_.push_back({line, number});
            } else if (lines_.size() == static_cast<std::size_t>(size_.taxa) && blankAfterFirstBlock_ == 0) {
                blankAfterFirstBlock_ = number;
            }
            start = end + 1;
        }
    }

    void readHeader(std::string_view line) {
        std::size_t i = 0;
        // Takes the first two blank-separated words; a word that is absent stays empty.
        std::string words[2];
        for (std::string& word : words) {
            while (i < line.size() && isSpace(line[i])) ++i;
            while (i < line.size() && !isSpace(line[i])) word += line[i++];
        }
        size_.taxa = saturatingNumber(words[0]);
        size_.characters = saturatingNumber(words[1]);
        if (size_.taxa > kMaxTaxa) failTooManyTaxa(words[0]);
        if (size_.characters > kMaxCharacters) failTooManyDeclaredCharacters(words[1]);
    }

    // Interleaved first when a blank line ends the first block of one line
    // per taxon, else sequential; strict names when both kinds of names fit
    // and read differently.
    Reading chooseReading() {
        const bool blocks = blankAfterFirstBlock_ > 0;
        std::optional<Reading> firstProblem;
        for (bool interleaved : {blocks, !blocks}) {
            Reading strict = interleaved ? readInterleaved(lines_, size_, true) : readSequential(lines_, size_, true);
            Reading relaxed = interleaved ? readInterleaved(lines_, size_, false) : readSequential(lines_, size_, false);
            // When both kinds of names fit but give different names, strict names win, and the
            // report says that relaxed names would also have fit.
            if (relaxed.fits() && strict.fits() && !sameReading(strict, relaxed)) {
                report_.out() << "PHYLIP names read as strict ones (10 characters); relaxed names (up to a blank) fit the "
                                 "file as well"
                              << std::endl;
                return strict;
            }
            if (relaxed.fits()) return relaxed;
            // Relaxed names give every taxon its sites with text left over: the
            // first line lies, and strict names that fit it by taking whole
            // lines are no way out.
            if (strict.fits() && !relaxed.leftover) return strict;
            // The reported problem is the relaxed reading of the first layout tried, which is the
            // likeliest one.
            if (!firstProblem) firstProblem = std::move(relaxed);
        }
        // This point is reached only when neither layout fits with either kind of name.
        failAt(firstProblem->problem, firstProblem->at);
    }

    // The kind the cells show: nucleotides, else amino acids, else digits.
    NexusDatatype datatypeOfCells(const Reading& reading) const {
        // A given kind decides alone. Mixed, already mapped to unordered multistate, gives
        // Standard.
        if (kindGiven_) {
            if (kind_ == InputType::DnaRna) return NexusDatatype::Dna;
            if (kind_ == InputType::Protein) return NexusDatatype::Protein;
            return NexusDatatype::Standard;
        }
        bool nucleotides = true;
        bool aminoAcids = true;
        for (const Row& row : reading.rows) {
            for (const Segment& segment : row.segments) {
                for (char c : segment.text) {
                    if (isSpace(c) || kUnknownCells.find(c) != std::string_view::npos) continue;
                    // One byte outside a set rules that set out. In "ACGTE", the E is not a
                    // nucleotide but is an amino acid, so the cells read as Protein.
                    nucleotides = nucleotides && kNucleotideSymbols.find(asciiUpper(c)) != std::string_view::npos;
                    aminoAcids = aminoAcids && kProteinSymbols.find(asciiUpper(c)) != std::string_view::npos;
                }
            }
        }
        // When every cell is unknown, both flags stay set and the datatype is Dna.
        return nucleotides ? NexusDatatype::Dna : aminoAcids ? NexusDatatype::Protein : NexusDatatype::Standard;
    }

    NexusFile decode(const Reading& reading) {
        NexusSymbolSettings settings;
        // PHYLIP has no format line, so gap and match characters are fixed here.
        settings.gap = '-';
        settings.matchChar = '.';
        const NexusDatatype datatype = datatypeOfCells(reading);
        const CellTable table = buildCellTable(datatype, settings, kind_, false).table;
        NexusFile file;
        Matrix& m = file.matrix;
        // The header's count holds for every row, since the chosen reading passed checkRow.
        m.characterCount = static_cast<std::int32_t>(size_.characters);
        MissingCellCounts missing;
        for (const Row& row : reading.rows) {
            m.names.push_back(row.name);
            m.rows.push_back(decodeRow(row, table, m, missing));
        }
        warnMissingCells(missing, report_.err());
        file.characters.datatypes = {datatype};
        file.characters.ordered.assign(static_cast<std::size_t>(size_.characters), false);
        file.characters.excluded.assign(static_cast<std::size_t>(size_.characters), false);
        return file;
    }

    std::vector<std::int8_t> decodeRow(const Row& row, const CellTable& table, const Matrix& m, MissingCellCounts& missing) {
        std::vector<std::int8_t> cells;
        cells.reserve(static_cast<std::size_t>(row.cells));
        for (const Segment& segment : row.segments) {
            for (std::size_t i = 0; i < segment.text.size(); ++i) {
                const char c = segment.text[i];
                if (isSpace(c)) continue;
                const std::int16_t code = table[c];
                if (code >= 0) {
                    cells.push_back(static_cast<std::int8_t>(code));
                    continue;
                }
                // The column is the segment's start column plus the byte's offset within it, with
                // blanks counted.
                const NexusPosition at{segment.at.line, segment.at.column + static_cast<std::int64_t>(i)};
                // cells.size() is the index, counting from 0, of the character this cell fills.
                cells.push_back(missingOrMatch(code, c, row, cells.size(), m, missing, at));
            }
        }
        return cells;
    }

    std::int8_t missingOrMatch(std::int16_t code, char c, const Row& row, std::size_t character, const Matrix& m,
                               MissingCellCounts& missing, NexusPosition at) const {
        const std::string where = " (taxon '" + row.name + "', character " + std::to_string(character + 1) + ")";
        const std::string position = " (line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ")";
        switch (code) {
            // Missing, gap and ambiguous cells become -1 and are counted for one summary warning.
            case CellTable::kMissing: ++missing.missing; return -1;
            case CellTable::kGap: ++missing.gaps; return -1;
            case CellTable::kAmbiguity: ++missing.uncertain; return -1;
            case CellTable::kMatch:
                // "." copies the first taxon's state, so it cannot occur in the first row. A
                // copied -1 counts as missing.
                if (m.rows.empty()) failAt("'.' (the first taxon's state) in the first taxon", at);
                if (m.rows.front()[character] < 0) ++missing.missing;
                return m.rows.front()[character];
            // Illegal and undecodable symbols end the run with their own exit codes rather than
            // the file-reading one.
            case CellTable::kIllegal: fail(exit_code::kIllegalValue, "illegal value '" + std::string(1, c) + "'" + where + position);
            case CellTable::kUndecodable:
                fail(exit_code::kUndecodableSymbol, "cannot decode character '" + std::string(1, c) + "'" + where + position);
            default: failAt("'" + describeByte(static_cast<unsigned char>(c)) + "' is not a state" + where, at);
        }
    }

    TextModeFile& file_;
    const InputType kind_;
    const bool kindGiven_;
    Report& report_;
    std::string text_;
    Dimensions size_;
    std::vector<Line> lines_;
    std::int64_t blankAfterFirstBlock_ = 0;
};

}  // namespace

bool startsAsPhylip(std::string_view text) {
    // Only the first line is examined.
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    std::size_t i = 0;
    for (int number = 0; number < 2; ++number) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        // Both words must be digit runs with a nonzero value. No digits or a value of 0 rejects
        // the text.
        if (i == start || saturatingNumber(line.substr(start, i - start)) == 0) return false;
    }
    while (i < line.size() && isSpace(line[i])) ++i;
    // The whole first line must be in view: a line end follows it.
    return i == line.size() && line.size() < text.size();
}

NexusFile readPhylipFile(TextModeFile& file, InputType kind, bool kindGiven, Report& report) {
    // The reader lives only for this call and reads the whole file in it.
    return PhylipFileReader(file, kind, kindGiven, report).read();
}

}  // namespace kelvoran

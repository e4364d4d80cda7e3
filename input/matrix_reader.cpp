#include "input/matrix_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>
#include <string>

#include "core/failure.h"
#include "input/outgroup.h"
#include "input/state_decoding.h"
#include "input/text_mode_file.h"

namespace kelvoran {

void splitLine(std::string_view line, std::vector<std::string_view>& tokens) {
    static constexpr auto kSeparator = [] {
        std::array<bool, 256> table{};
        table[static_cast<unsigned char>(';')] = true;
        table[static_cast<unsigned char>(',')] = true;
        return table;
    }();
    auto separator = [](char c) { return kSeparator[static_cast<unsigned char>(c)]; };
    tokens.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        while (p < end && separator(*p)) ++p;
        if (p == end) break;
        const char* start = p;
        while (p < end && !separator(*p)) ++p;
        tokens.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

// The line end is the line feed when one occurs among the first kLineLimit
// characters, else the carriage return when one does. Decided on the bytes
// ahead without consuming them, so the file is read only once.
char chooseLineEnd(TextModeFile& file) {
    const std::string_view ahead = file.peek(kLineLimit);
    for (char candidate : {'\n', '\r'}) {
        if (ahead.find(candidate) != std::string_view::npos) return candidate;
    }
    fail(exit_code::kTooFewLines, "Input file has too few lines");
}

// Decodes the character fields of a line. One-character fields, by far the
// most common, are decoded here directly; everything else, errors included,
// goes through decodeState.
void decodeRow(const std::vector<std::string_view>& fields, InputType kind, const SymbolValues& symbolValues,
               int rowIndex, std::vector<std::int8_t>& row, KindEvidence& evidence) {
    const bool numeric = isNumericInput(kind);
    for (std::size_t j = 1; j < fields.size(); ++j) {
        const std::string_view field = fields[j];
        std::int8_t value;
        if (field.size() == 1 && numeric) {
            value = field[0] >= '0' && field[0] <= '9' ? static_cast<std::int8_t>(field[0] - '0') : -1;
        } else if (!numeric && symbolValues[field[0]] != SymbolValues::kAbsent) {
            value = static_cast<std::int8_t>(symbolValues[field[0]]);
        } else {
            value = decodeState(field, kind, symbolValues, static_cast<int>(j), rowIndex);
        }
        row[j - 1] = value;
        evidence.note(field, value, rowIndex, static_cast<std::int32_t>(j));
    }
}

// Whether the line that ended the matrix, or anything after it, holds more
// than blanks: a file whose matrix ends before its first taxon then has been
// misread rather than being empty. Reads only as far as the first such byte.
bool textFollows(std::string_view endingLine, TextModeFile& file) {
    auto holdsText = [](std::string_view bytes) {
        for (char c : bytes) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return true;
        }
        return false;
    };
    if (holdsText(endingLine)) return true;
    for (std::string_view chunk = file.readChunk(); !chunk.empty(); chunk = file.readChunk()) {
        if (holdsText(chunk)) return true;
    }
    return false;
}

// The first line with text, when it holds no field separator: no matrix of
// ours (a web page, a FASTA file, fields between blanks): reading it would
// give no taxon and an empty result that looks like success.
struct LineWithoutSeparators {
    std::int64_t number;
    std::string_view text;
};

std::optional<LineWithoutSeparators> lineWithoutSeparators(std::string_view ahead, char lineEnd) {
    std::int64_t number = 1;
    for (std::size_t start = 0; start < ahead.size(); ++number) {
        const std::size_t end = std::min(ahead.find(lineEnd, start), ahead.size());
        const std::string_view line = ahead.substr(start, end - start);
        if (line.find_first_not_of(kBlanks) != std::string_view::npos) {
            // The line is all in view when a line end or the file's end follows it.
            const bool whole = end < ahead.size() || ahead.size() < kLineLimit;
            if (whole && line.find_first_of(";,") == std::string_view::npos && line.find('\0') == std::string_view::npos) {
                return LineWithoutSeparators{number, line};
            }
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// What the line looks like, when that says why it is no matrix of ours.
std::string_view lookOf(std::string_view line) {
    const std::size_t first = line.find_first_not_of(kBlanks);
    const std::string_view text = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
    if (text[0] == '>') return " in what looks like FASTA";
    if (text[0] == '<') return " in what looks like HTML or XML";
    if (text.find('\t') != std::string_view::npos) return " in fields separated by tabs";
    if (text.find(' ') != std::string_view::npos) return " in fields separated by blanks";
    return "";
}

[[noreturn]] void failNoMatrix(const LineWithoutSeparators& line) {
    fail(exit_code::kCannotReadInput, "Cannot read input file: no matrix found" + std::string(lookOf(line.text)) +
                                          "; the formats read are NEXUS, TNT, PHYLIP and text with ';' or ',' "
                                          "between fields (line " +
                                          std::to_string(line.number) + ", column 1)");
}

}  // namespace

Matrix readTextMatrix(TextModeFile& file, InputType kind, Report& report, std::optional<WordWithoutState>* noState) {
    const SymbolValues symbolValues = buildSymbolValues(kStateSymbols);
    const char lineEnd = chooseLineEnd(file);
    if (const std::optional<LineWithoutSeparators> line = lineWithoutSeparators(file.peek(kLineLimit), lineEnd)) {
        failNoMatrix(*line);
    }
    Matrix m;
    KindEvidence evidence;
    std::vector<std::string_view> fields;
    for (;;) {
        TextModeFile::Line line = file.readLine(lineEnd, kLineLimit);
        if (line.text.size() + (line.endedByDelimiter ? 1 : 0) >= kLineLimit) {
            fail(exit_code::kLineTooLong,
                 "Taxon is longer than allowed maximum of " + std::to_string(kLongestTaxonLine) + " symbols");
        }
        const std::string_view text = line.text;
        // A NUL byte is no text: the rest of its line would be lost unseen.
        if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
            fail(exit_code::kCannotReadInput,
                 "Cannot read input file: a NUL byte (line " + std::to_string(m.taxonCount() + 1) + ", column " +
                     std::to_string(static_cast<const char*>(nul) - text.data() + 1) + ")");
        }
        splitLine(text, fields);
        const int fieldCount = static_cast<int>(fields.size());
        if (fieldCount < 2) {
            if (m.taxonCount() == 0 && textFollows(text, file)) {
                report.err() << "Warning: no taxon was read: the matrix ended at line 1" << std::endl;
            }
            break;
        }
        if (fields[0] == "Out") {
            nameOutgroup(m, fields[1], report);
            break;
        }
        const int k = m.taxonCount();
        std::vector<std::int8_t> row(static_cast<std::size_t>(fieldCount - 1));
        // Decoding errors come before the check of the field count.
        decodeRow(fields, kind, symbolValues, k, row, evidence);
        if (m.characterCount == 0) m.characterCount = fieldCount - 1;
        if (m.characterCount != fieldCount - 1) {
            fail(exit_code::kLengthMismatch, "Taxon lengths don't match: line " + std::to_string(k + 1));
        }
        if (k + 1 > kMaxTaxa) {
            fail(exit_code::kTooManyTaxa, "Too many taxa: " + std::to_string(k + 2) + "\nMaximum number of taxa is " + std::to_string(kMaxTaxa));
        }
        m.names.emplace_back(fields[0]);
        m.rows.push_back(std::move(row));
        if (!line.endedByDelimiter) break;  // a last line without a line end
    }
    if (noState != nullptr) *noState = evidence.wordWithoutState();
    return m;
}

}  // namespace kelvoran

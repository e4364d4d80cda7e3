#include "input/matrix_reader.h"

#include <array>
#include <cstring>
#include <string>

#include "converter/converter.h"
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

void openOrFail(Converter& c, TextModeFile& file) {
    if (!file.open(c.inputPath)) {
        failWith(c.err(), "Cannot open input file: " + c.inputPath, exit_code::kCannotOpenInput);
    }
}

// The line end is the line feed when one occurs among the first kLineLimit
// characters, else the carriage return when one does.
char chooseLineEnd(Converter& c, TextModeFile& file) {
    for (char candidate : {'\n', '\r'}) {
        openOrFail(c, file);
        if (file.readLine(candidate, kLineLimit - 1).endedByDelimiter) return candidate;
    }
    failWith(c.err(), "Input file has too few lines", exit_code::kTooFewLines);
}

void readOutgroupLine(Converter& c, int taxaRead) {
    std::string_view wanted = c.lineTokens[1];
    for (int i = 0; i < taxaRead; ++i) {
        if (c.taxonNames[static_cast<std::size_t>(i)] == wanted) c.outgroupIndex = i;
    }
    if (c.outgroupIndex == -1) {
        failWith(c.err(),
                 "\"Out\" taxon specified by user: " + std::string(wanted) + " not found in the input file.",
                 exit_code::kIllegalValue);
    }
    c.out() << "\"Out\" taxon specified: " << wanted << ", number: " << (c.outgroupIndex + 1) << std::endl;
    c.out() << "Only characters with valid \"Out\" taxon will be printed." << std::endl;
}

// Decodes the character fields of the line last split. One-character fields,
// by far the most common, are decoded here directly; everything else, errors
// included, goes through decodeState.
void decodeRow(const Converter& c, const SymbolValues& symbolValues, int rowIndex, std::vector<std::int8_t>& row) {
    const bool numeric = static_cast<std::int32_t>(c.inputType) <= 1;
    const std::size_t fields = c.lineTokens.size();
    for (std::size_t j = 1; j < fields; ++j) {
        const std::string_view field = c.lineTokens[j];
        std::int8_t value;
        if (field.size() == 1 && numeric) {
            value = field[0] >= '0' && field[0] <= '9' ? static_cast<std::int8_t>(field[0] - '0') : -1;
        } else if (!numeric && symbolValues[field[0]] != SymbolValues::kAbsent) {
            value = static_cast<std::int8_t>(symbolValues[field[0]]);
        } else {
            value = decodeState(c, static_cast<int>(j), symbolValues, rowIndex);
        }
        row[j - 1] = value;
    }
}

}  // namespace

void readMatrix(Converter& c) {
    TextModeFile file;
    const SymbolValues symbolValues = buildSymbolValues(kStateSymbols);
    const char lineEnd = chooseLineEnd(c, file);
    openOrFail(c, file);

    int taxaRead = 0;
    for (;;) {
        TextModeFile::Line line = file.readLine(lineEnd, kLineLimit);
        if (line.text.size() + (line.endedByDelimiter ? 1 : 0) >= kLineLimit) {
            failWith(c.err(), "Taxon is longer than allowed maximum of 100000 symbols", exit_code::kLineTooLong);
        }
        std::string_view text = line.text;
        if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
            text = text.substr(0, static_cast<const char*>(nul) - text.data());
        }
        splitLine(text, c.lineTokens);
        const int fields = static_cast<int>(c.lineTokens.size());
        if (fields < 2) break;
        if (c.lineTokens[0] == "Out") {
            readOutgroupLine(c, taxaRead);
            break;
        }
        const int k = taxaRead;
        c.taxonNames[static_cast<std::size_t>(k)] = std::string(c.lineTokens[0]);
        std::vector<std::int8_t> row(static_cast<std::size_t>(fields - 1));
        if (c.statementEnd.empty()) {
            std::size_t entries = static_cast<std::size_t>(fields - 1);
            if (entries < static_cast<std::size_t>(c.orderedCharacterCount)) {
                entries = static_cast<std::size_t>(c.orderedCharacterCount);
            }
            c.statementEnd.assign(entries, -1);
        }
        decodeRow(c, symbolValues, k, row);
        if (c.characterCount == 0) c.characterCount = fields - 1;
        if (c.characterCount != fields - 1) {
            failWith(c.err(), "Taxon lengths don't match: line " + std::to_string(k + 1), exit_code::kLengthMismatch);
        }
        c.sourceRows[static_cast<std::size_t>(k)] = std::move(row);
        taxaRead = k + 1;
        if (taxaRead > kMaxTaxa) {
            failWith(c.err(),
                     "Too many taxa: " + std::to_string(taxaRead + 1) + "\nMaximum number of taxa is " +
                         std::to_string(kMaxTaxa),
                     exit_code::kTooManyTaxa);
        }
        if (!line.endedByDelimiter) break;  // a last line without a line end
    }

    c.taxonCount = taxaRead;
    c.outputTaxonCount = taxaRead + (c.printOutgroup ? 1 : 0);
    c.taxonNames[static_cast<std::size_t>(taxaRead)] = "Out";
    file.close();
    // The fields point into the file's line buffer, which goes with the file:
    // leave none behind to be read later.
    c.lineTokens.clear();
    for (int i = 0; i < c.outputTaxonCount; ++i) c.taxonNames[static_cast<std::size_t>(i)].resize(kNameWidth, ' ');
}

}  // namespace kelvoran

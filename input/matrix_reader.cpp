#include "input/matrix_reader.h"

#include <cstring>
#include <string>

#include "converter/converter.h"
#include "input/state_decoding.h"
#include "input/text_mode_file.h"

namespace kelvoran {

void splitLine(std::string_view line, std::vector<std::string_view>& tokens) {
    tokens.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ';' || line[i] == ',')) ++i;
        if (i == n) break;
        std::size_t start = i;
        while (i < n && line[i] != ';' && line[i] != ',') ++i;
        tokens.push_back(line.substr(start, i - start));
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
        for (int j = 1; j < fields; ++j) row[static_cast<std::size_t>(j - 1)] = decodeState(c, j, symbolValues, k);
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
    for (int i = 0; i < c.outputTaxonCount; ++i) c.taxonNames[static_cast<std::size_t>(i)].resize(kNameWidth, ' ');
}

}  // namespace kelvoran

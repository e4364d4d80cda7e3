#include <charconv>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "output/column_walk.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/row_source.h"
#include "output/row_writer.h"
#include "output/weight_format.h"

namespace kelvoran {
namespace {

std::string_view symbolListOf(OutputType type) {
    switch (type) {
        case OutputType::Binary: return kBinarySymbolList;
        case OutputType::Multistate: return kMultistateSymbolList;
        case OutputType::DnaRna: return kDnaSymbolList;
        case OutputType::Protein: return kProteinSymbolList;
    }
    return kBinarySymbolList;
}

// "weights w: 1, w: 2, ...;" with every column weighted by the character
// whose block holds it in the full statement matrix.
void writeWeights(const Converter& converter, OutputFile& file, std::int64_t columnCount) {
    file.write("Begin paup;\r\nweights ");
    ColumnWalk walk(converter.statementEnd);
    std::vector<std::string> formatted(converter.characterWeights.size());
    static const std::string kNoWeight = "0";
    // A wide matrix has millions of entries here: append in place, with no
    // temporary text per entry.
    std::string chunk;
    char number[24];
    for (std::int64_t j = 0; j < columnCount; ++j) {
        std::size_t k = walk.characterNumberOf(j);
        // k is at least 1 once the walk has found a block; guard the
        // impossible case instead of reading before the array.
        std::size_t index = k == 0 ? 0 : k - 1;
        const std::string* text = &kNoWeight;
        if (index < formatted.size()) {
            if (formatted[index].empty()) formatted[index] = formatWeight(converter.characterWeights[index]);
            text = &formatted[index];
        }
        chunk += *text;
        chunk += ": ";
        chunk.append(number, std::to_chars(number, number + sizeof number, j + 1).ptr);
        if (j + 1 < columnCount) chunk += ", ";
        if (chunk.size() >= (1u << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    chunk += ";\r\nEnd;\r\n";
    file.write(chunk);
}

}  // namespace

void writeNexus(const Converter& converter, RowSource& rows, const std::vector<std::string>& names,
                const std::string& fileName) {
    OutputFile file(converter, fileName);
    std::string head = "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=" + std::to_string(rows.rowCount()) +
                       " nchar=" + std::to_string(rows.columnCount()) + ";\r\nFORMAT SYMBOLS=\"" +
                       std::string(symbolListOf(converter.outputType)) + "\" MISSING=? GAP=-;\r\nMatrix\r\n";
    file.write(head);
    writeNamedRows(file, rows, names, rows.rowCount(), ' ', converter.rowBuffers.line);
    file.write(";\r\nEnd;\r\n");
    if (converter.fractionalWeights) writeWeights(converter, file, rows.columnCount());
    file.close();
}

}  // namespace kelvoran

#include <charconv>
#include <string>
#include <vector>

#include "output/chunked_text.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "core/row_source.h"
#include "output/row_writer.h"
#include "output/strict_symbols.h"
#include "output/symbol_lists.h"
#include "output/weight_format.h"

namespace kelvoran {
namespace {

// "weights w: 1, w: 2, ...;" with every column weighted as the column map says.
void writeWeights(const WriteJob& job) {
    job.file.write("Begin paup;\r\nweights ");
    const ColumnMap& columns = job.columns;
    const std::int64_t columnCount = job.rows.columnCount();
    ColumnCursor cursor(columns);
    // Fractional weights are the same for every column of a character: format
    // each once.
    std::vector<std::string> byCharacter;
    if (columns.weights == ColumnMap::Weights::PerCharacter) byCharacter.resize(columns.characterWeights.size());
    // A wide matrix has millions of entries here: append in place, with no
    // temporary text per entry.
    ChunkedText weights(job.file);
    std::string& chunk = weights.text();
    char number[24];
    for (std::int64_t j = 0; j < columnCount; ++j) {
        const std::int32_t character = cursor.sourceCharacterOf(j);
        if (!byCharacter.empty()) {
            std::string& formatted = byCharacter[static_cast<std::size_t>(character)];
            if (formatted.empty()) formatted = weightText(columns, j, character);
            chunk += formatted;
        } else {
            chunk += weightText(columns, j, character);
        }
        chunk += ": ";
        chunk.append(number, std::to_chars(number, number + sizeof number, j + 1).ptr);
        if (j + 1 < columnCount) chunk += ", ";
        weights.writeIfFull();
    }
    chunk += ";\r\nEnd;\r\n";
    weights.finish();
}

// The FORMAT command's settings before MISSING.
std::string formatSettings(const WriteJob& job) {
    if (job.strict == nullptr) return "SYMBOLS=\"" + declaredSymbols(job.outputType, job.writtenStates) + "\"";
    std::string settings = "DATATYPE=" + std::string(job.strict->datatype);
    if (!job.strict->symbols.empty()) settings += " SYMBOLS=\"" + job.strict->symbols + "\"";
    return settings;
}

}  // namespace

void writeNexus(const WriteJob& job) {
    std::string head = "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=" + std::to_string(job.rows.rowCount()) +
                       " nchar=" + std::to_string(job.rows.columnCount()) + ";\r\nFORMAT " + formatSettings(job) +
                       " MISSING=? GAP=-;\r\nMatrix\r\n";
    job.file.write(head);
    writeNamedRows(job.file, job.rows, job.names, job.rows.rowCount(), ' ', job.buffers.line);
    job.file.write(";\r\nEnd;\r\n");
    if (job.columns.weights != ColumnMap::Weights::None) writeWeights(job);
}

}  // namespace kelvoran

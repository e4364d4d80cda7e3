/*
 * Writes the NEXUS file: head() gives the DATA block's Dimensions and FORMAT lines, writeNamedRows
 * adds the rows, kMatrixEnd closes the block, and a PAUP weights block follows only when the
 * column map has weights. nexusBytes counts the same output from the file shape alone, reusing
 * head() and the same constants. A change to any text writeNexus or writeWeights writes must
 * therefore be mirrored in nexusBytes. Lines end in CR LF throughout.
 */
#include <charconv>
#include <string>
#include <vector>

#include "output/chunked_text.h"
#include "output/decimal_width.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "core/row_source.h"
#include "output/row_writer.h"
#include "output/strict_symbols.h"
#include "output/symbol_lists.h"
#include "output/weight_format.h"

namespace kelvoran {
namespace {

// Shared by writeNexus and nexusBytes, so the counted size matches what is written.
constexpr std::string_view kMatrixEnd = ";\r\nEnd;\r\n";
constexpr std::string_view kWeightsStart = "Begin paup;\r\nweights ";
constexpr std::string_view kWeightsEnd = ";\r\nEnd;\r\n";

// "weights w: 1, w: 2, ...;" with every column weighted as the column map says.
void writeWeights(const WriteJob& job) {
    job.file.write(kWeightsStart);
    const ColumnMap& columns = job.columns;
    const std::int64_t columnCount = job.rows.columnCount();
    ColumnCursor cursor(columns);
    // Fractional weights are the same for every column of a character: format
    // each once.
    std::vector<std::string> byCharacter;
    // Only per-character weights get a cache; otherwise byCharacter stays empty and each column is
    // formatted on its own below.
    if (columns.weights == ColumnMap::Weights::PerCharacter) byCharacter.resize(columns.characterWeights.size());
    // A wide matrix has millions of entries here: append in place, with no
    // temporary text per entry.
    ChunkedText weights(job.file);
    std::string& chunk = weights.text();
    // Large enough for any int64 in decimal, so to_chars cannot run out of room.
    char number[24];
    for (std::int64_t j = 0; j < columnCount; ++j) {
        const std::int32_t character = cursor.sourceCharacterOf(j);
        if (!byCharacter.empty()) {
            std::string& formatted = byCharacter[static_cast<std::size_t>(character)];
            // An empty slot means that character has not been formatted yet; later columns of the
            // same character reuse the text.
            if (formatted.empty()) formatted = columnWeightText(columns, j, character);
            chunk += formatted;
        } else {
            chunk += columnWeightText(columns, j, character);
        }
        chunk += ": ";
        // Columns are numbered from 1, so index 0 is written as "1".
        chunk.append(number, std::to_chars(number, number + sizeof number, j + 1).ptr);
        // The separator goes only between entries. With 3 columns that is two ", ", matching the 2
        // * (columns - 1) in nexusBytes.
        if (j + 1 < columnCount) chunk += ", ";
        weights.writeIfFull();
    }
    chunk += kWeightsEnd;
    weights.finish();
}

// The FORMAT command's settings before MISSING.
std::string formatSettings(OutputType outputType, std::uint64_t writtenStates, const StrictFormat* strict) {
    // Without a strict format only SYMBOLS is declared. With one, DATATYPE is always given, and
    // SYMBOLS only when the strict format lists symbols.
    if (strict == nullptr) return "SYMBOLS=\"" + declaredSymbols(outputType, writtenStates) + "\"";
    std::string settings = "DATATYPE=" + std::string(strict->datatype);
    if (!strict->symbols.empty()) settings += " SYMBOLS=\"" + strict->symbols + "\"";
    return settings;
}

// Everything before the rows.
std::string head(int rowCount, std::int64_t columnCount, OutputType outputType, std::uint64_t writtenStates,
                 const StrictFormat* strict) {
    return "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=" + std::to_string(rowCount) +
           " nchar=" + std::to_string(columnCount) + ";\r\nFORMAT " +
           formatSettings(outputType, writtenStates, strict) + " MISSING=? GAP=-;\r\nMatrix\r\n";
}

}  // namespace

void writeNexus(const WriteJob& job) {
    job.file.write(head(job.rows.rowCount(), job.rows.columnCount(), job.outputType, job.writtenStates, job.strict));
    writeNamedRows(job.file, job.rows, job.names, job.rows.rowCount(), ' ', job.buffers.line);
    job.file.write(kMatrixEnd);
    if (job.columns.weights != ColumnMap::Weights::None) writeWeights(job);
}

std::uint64_t nexusBytes(const FileShape& shape) {
    std::uint64_t bytes =
        head(shape.rowCount, shape.columnCount, shape.outputType, shape.writtenStates, shape.strict).size() +
        namedRowsBytes(shape.names, shape.rowCount, shape.columnCount) + kMatrixEnd.size();
    // Without weights the file ends after the matrix, as writeNexus does.
    if (shape.columns.weights == ColumnMap::Weights::None) return bytes;
    // "w: j" for every column, ", " between them.
    const std::uint64_t columns = static_cast<std::uint64_t>(shape.columnCount);
    // This mirrors writeWeights term by term. For 3 columns: the weight texts, plus ": " three
    // times (6), plus the digits of 1, 2 and 3 (3), plus ", " twice (4), plus the start and end
    // text.
    bytes += kWeightsStart.size() + columnWeightTextBytes(shape.columns) + 2 * columns + decimalWidthOfOneTo(columns) +
             (columns > 0 ? 2 * (columns - 1) : 0) + kWeightsEnd.size();
    return bytes;
}

}  // namespace kelvoran

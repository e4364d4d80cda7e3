/*
 * Keeps one table row per output file: its suffix, name rule, line buffer, when a run writes it,
 * its writer, and its size count. filesToWrite walks the rows in table order and keeps those whose
 * chosen function accepts the options. outputFilePath looks a row up by the enum value of its
 * format, so each row must sit at the index of its OutputFormat.
 */
#include "output/output_formats.h"

#include "output/matrix_writers.h"

namespace kelvoran {
namespace {

// One instantiation per format gives a plain function that fits the chosen pointer. It selects the
// format exactly when the options ask for it.
template <OutputFormat format>
bool asked(const ConvertOptions& o) {
    return o.writes(format);
}

// A reduced matrix has no CSV file.
bool csvChosen(const ConvertOptions& o) { return o.writes(OutputFormat::Csv) && !o.uniquePerStatement; }

// The pooled columns' weights, unless only the recoded matrix is asked for.
bool weightsChosen(const ConvertOptions& o) { return o.pool && !o.recodedMatrixOnly; }

}  // namespace

const std::array<OutputFormatRow, kOutputFormatCount>& outputFormats() {
    // Built once, on the first call, and shared by all callers.
    static const std::array<OutputFormatRow, kOutputFormatCount> kFormats = {{
        {OutputFormat::Phylip, ".phy", NameRule::Phylip, RowBuffer::Named, asked<OutputFormat::Phylip>, writePhylip,
         phylipBytes},
        {OutputFormat::Nexus, ".nex", NameRule::Nexus, RowBuffer::Named, asked<OutputFormat::Nexus>, writeNexus,
         nexusBytes},
        {OutputFormat::Csv, ".result.csv", NameRule::Csv, RowBuffer::Comma, csvChosen, writeCsv, csvBytes},
        {OutputFormat::Tnt, ".tnt", NameRule::Tnt, RowBuffer::None, asked<OutputFormat::Tnt>, writeTntFile,
         tntFileBytes},
        {OutputFormat::Weights, ".weights", NameRule::None, RowBuffer::None, weightsChosen, writeWeightsFile,
         weightsFileBytes},
    }};
    return kFormats;
}

std::vector<OutputFormat> filesToWrite(const ConvertOptions& options) {
    std::vector<OutputFormat> files;
    for (const OutputFormatRow& row : outputFormats()) {
        if (row.chosen(options)) files.push_back(row.format);
    }
    return files;
}

std::string outputFilePath(const std::string& basePath, OutputFormat format) {
    // For example, base "data" with Csv gives "data.result.csv".
    return basePath + std::string(outputFormats()[static_cast<std::size_t>(format)].suffix);
}

}  // namespace kelvoran

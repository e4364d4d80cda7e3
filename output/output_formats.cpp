#include "output/output_formats.h"

#include "output/matrix_writers.h"

namespace kelvoran {

const std::array<OutputFormatRow, kOutputFormatCount>& outputFormats() {
    static const std::array<OutputFormatRow, kOutputFormatCount> kFormats = {{
        {OutputFormat::Phylip, "-phy", ".phy", NameRule::Phylip, RowBuffer::Named, writePhylip},
        {OutputFormat::Nexus, "-nex", ".nex", NameRule::Phylip, RowBuffer::Named, writeNexus},
        {OutputFormat::Csv, "-csv", ".result.csv", NameRule::CommaFile, RowBuffer::Comma, writeCsv},
        {OutputFormat::Tnt, "-tnt", ".tnt", NameRule::Tnt, RowBuffer::None, writeTntFile},
        {OutputFormat::Weights, "", ".weights", NameRule::None, RowBuffer::None, writeWeightsFile},
    }};
    return kFormats;
}

std::optional<OutputFormat> formatOfOption(std::string_view option) {
    for (const OutputFormatRow& row : outputFormats()) {
        if (!row.option.empty() && row.option == option) return row.format;
    }
    return std::nullopt;
}

}  // namespace kelvoran

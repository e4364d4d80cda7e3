#include "output/output_formats.h"

#include "output/matrix_writers.h"

namespace kelvoran {

const std::array<OutputFormatRow, kOutputFormatCount>& outputFormats() {
    static const std::array<OutputFormatRow, kOutputFormatCount> kFormats = {{
        {OutputFormat::Phylip, "-phy", ".phy", NameRule::Phylip, false, writePhylip},
        {OutputFormat::Nexus, "-nex", ".nex", NameRule::Phylip, false, writeNexus},
        {OutputFormat::Csv, "-csv", ".result.csv", NameRule::CommaFile, true, writeCsv},
        {OutputFormat::Tnt, "-tnt", ".tnt", NameRule::Tnt, false, writeTntFile},
        {OutputFormat::Weights, "", ".weights", NameRule::Phylip, false, writeWeightsFile},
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

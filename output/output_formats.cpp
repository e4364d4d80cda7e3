#include "output/output_formats.h"

#include "output/matrix_writers.h"

namespace kelvoran {

const std::array<OutputFormatRow, kOutputFormatCount>& outputFormats() {
    static const std::array<OutputFormatRow, kOutputFormatCount> kFormats = {{
        {OutputFormat::Phylip, ".phy", NameRule::Phylip, RowBuffer::Named, writePhylip, phylipBytes},
        {OutputFormat::Nexus, ".nex", NameRule::Nexus, RowBuffer::Named, writeNexus, nexusBytes},
        {OutputFormat::Csv, ".result.csv", NameRule::CommaFile, RowBuffer::Comma, writeCsv, csvBytes},
        {OutputFormat::Tnt, ".tnt", NameRule::Tnt, RowBuffer::None, writeTntFile, tntFileBytes},
        {OutputFormat::Weights, ".weights", NameRule::None, RowBuffer::None, writeWeightsFile, weightsFileBytes},
    }};
    return kFormats;
}

std::string outputFilePath(const std::string& basePath, OutputFormat format) {
    return basePath + std::string(outputFormats()[static_cast<std::size_t>(format)].suffix);
}

}  // namespace kelvoran

#include "output/output_stage.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/output_formats.h"
#include "core/row_source.h"
#include "output/strict_symbols.h"
#include "output/translated_rows.h"

namespace kelvoran {
namespace {

// "short<TAB>name" per row: the names a strict PHYLIP file cut, mapped back
// to the names the strict NEXUS file writes.
void writeNamesFile(OutputFile& file, const std::vector<std::string>& shortNames,
                    const std::vector<std::string>& longNames) {
    std::string text;
    for (std::size_t r = 0; r < shortNames.size(); ++r) {
        text += unpaddedName(shortNames[r]);
        text += '\t';
        text += unpaddedName(longNames[r]);
        text += "\r\n";
    }
    file.write(text);
}

}  // namespace

OutputStage::OutputStage(std::vector<OutputFormat> formats, std::int64_t columnCount, WarningsOnce& warnings,
                         bool recodedMatrix, const std::atomic<bool>* cancel)
    : formats_(std::move(formats)), warnings_(warnings), cancel_(cancel) {
    const std::size_t columns = static_cast<std::size_t>(columnCount);
    const std::size_t nameAndLineEnd = kNameWidth + 3;
    if (recodedMatrix) {
        commaRows_.line.reserve(nameAndLineEnd + 2 * columns);
        commaRows_.symbols.reserve(columns + 1);
    }
    for (OutputFormat format : formats_) {
        switch (outputFormats()[static_cast<std::size_t>(format)].buffer) {
            case RowBuffer::None:
                break;
            case RowBuffer::Named:
                namedRows_.line.reserve(nameAndLineEnd + columns);
                break;
            case RowBuffer::Comma:
                commaRows_.line.reserve(nameAndLineEnd + 2 * columns);
                commaRows_.symbols.reserve(columns + 1);
                break;
        }
    }
}

std::vector<std::string> OutputStage::writeAll(const std::string& basePath, const WrittenMatrix& matrix, Report& report) {
    const RowNames rowNames{matrix.names, matrix.nexusNames};
    std::optional<StrictFormat> strictFormat;
    std::optional<TranslatedRows> strictRows;
    const bool strictFiles = matrix.strict && std::any_of(formats_.begin(), formats_.end(), [](OutputFormat format) {
        return format == OutputFormat::Phylip || format == OutputFormat::Nexus;
    });
    if (strictFiles) {
        strictFormat = strictFormatFor(matrix.outputType, matrix.writtenStates);
        if (strictFormat->translated) strictRows.emplace(matrix.rows, strictSymbolTable());
    }
    std::vector<std::string> written;
    for (OutputFormat format : formats_) {
        const OutputFormatRow& row = outputFormats()[static_cast<std::size_t>(format)];
        const std::string path = outputFilePath(basePath, format);
        const bool strictFile = matrix.strict && (row.names == NameRule::Phylip || row.names == NameRule::Nexus);
        // Each file's names are made, with their warnings, before it is written.
        std::ostringstream warnings;
        std::vector<std::string> names;
        std::vector<std::string> strictLongNames;
        switch (row.names) {
            case NameRule::None:
                break;
            case NameRule::Phylip:
                if (matrix.strict) {
                    strictLongNames = namesForFile(NameStyle::StrictNexus, rowNames,
                                                   basePath + std::string(kNamesFileSuffix), warnings);
                    names = strictPhylipNames(strictLongNames);
                } else {
                    names = namesForFile(NameStyle::Phylip, rowNames, path, warnings);
                }
                break;
            case NameRule::Nexus:
                names = namesForFile(matrix.strict ? NameStyle::StrictNexus : NameStyle::Nexus, rowNames, path, warnings);
                break;
            case NameRule::CommaFile:
                names = namesForFile(NameStyle::CommaFile, rowNames, path, warnings);
                break;
            case NameRule::Tnt:
                names = namesForFile(NameStyle::Tnt, rowNames, path, warnings);
                break;
        }
        warnings_.print(warnings.str(), report);
        RowSource& rows = strictFile && strictRows ? static_cast<RowSource&>(*strictRows) : matrix.rows;
        OutputFile file(report, path, cancel_);
        row.write(WriteJob{file, rows, row.names == NameRule::None ? matrix.names : names, matrix.columns,
                           matrix.outputType, matrix.writtenStates,
                           row.buffer == RowBuffer::Comma ? commaRows_ : namedRows_, report,
                           strictFile ? &*strictFormat : nullptr});
        file.close();
        written.push_back(path);
        if (format == OutputFormat::Phylip && matrix.strict) {
            const std::string namesPath = basePath + std::string(kNamesFileSuffix);
            OutputFile namesFile(report, namesPath, cancel_);
            writeNamesFile(namesFile, names, strictLongNames);
            namesFile.close();
            written.push_back(namesPath);
        }
    }
    return written;
}

void OutputStage::writeRecoded(const std::string& path, RowSource& rows, const std::vector<std::string>& names,
                               bool nexusNames, Report& report) {
    std::ostringstream warnings;
    const std::vector<std::string> written = namesForFile(NameStyle::CommaFile, RowNames{names, nexusNames}, path, warnings);
    warnings_.print(warnings.str(), report);
    const ColumnMap none;
    OutputFile file(report, path, cancel_);
    writeRecodedMatrix(WriteJob{file, rows, written, none, OutputType::Binary, 0, commaRows_, report, nullptr});
    file.close();
}

}  // namespace kelvoran

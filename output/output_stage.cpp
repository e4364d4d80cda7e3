#include "output/output_stage.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <sstream>

#include "core/failure.h"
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

// The names a file of this row writes, with their warnings; for the strict
// PHYLIP file also the long names its names file maps them to.
struct FileNames {
    std::vector<std::string> names;
    std::vector<std::string> strictLongNames;
};

FileNames namesForRow(const OutputFormatRow& row, const RowNames& rowNames, bool strict, const std::string& basePath,
                      const std::string& path, std::ostream& warnings) {
    FileNames file;
    switch (row.names) {
        case NameRule::None:
            file.names = rowNames.names;
            break;
        case NameRule::Phylip:
            if (strict) {
                file.strictLongNames = namesForFile(NameStyle::StrictNexus, rowNames,
                                                    basePath + std::string(kNamesFileSuffix), warnings);
                file.names = strictPhylipNames(file.strictLongNames);
            } else {
                file.names = namesForFile(NameStyle::Phylip, rowNames, path, warnings);
            }
            break;
        case NameRule::Nexus:
            file.names = namesForFile(strict ? NameStyle::StrictNexus : NameStyle::Nexus, rowNames, path, warnings);
            break;
        case NameRule::Csv:
            file.names = namesForFile(NameStyle::Csv, rowNames, path, warnings);
            break;
        case NameRule::Tnt:
            file.names = namesForFile(NameStyle::Tnt, rowNames, path, warnings);
            break;
    }
    return file;
}

bool writesStrictFiles(const std::vector<OutputFormat>& formats, bool strict) {
    return strict && std::any_of(formats.begin(), formats.end(), [](OutputFormat format) {
        return format == OutputFormat::Phylip || format == OutputFormat::Nexus;
    });
}

std::uint64_t namesFileBytes(const std::vector<std::string>& shortNames, const std::vector<std::string>& longNames) {
    std::uint64_t bytes = 0;
    for (std::size_t r = 0; r < shortNames.size(); ++r) {
        bytes += unpaddedName(shortNames[r]).size() + 1 + unpaddedName(longNames[r]).size() + 2;
    }
    return bytes;
}

}  // namespace

std::vector<PlannedFile> outputFileSizes(const std::vector<OutputFormat>& formats, const std::string& basePath,
                                         const MatrixShape& shape) {
    const RowNames rowNames{shape.names, shape.nexusNames, shape.quotedNames};
    std::optional<StrictFormat> strictFormat;
    if (writesStrictFiles(formats, shape.strict)) {
        // States no strict file holds end the run later, at their own check;
        // until then the files are sized as they would be written.
        try {
            strictFormat = strictFormatFor(shape.outputType, shape.writtenStates);
        } catch (const Failure&) {
        }
    }
    std::vector<PlannedFile> files;
    std::ostringstream unused;  // the writers give the names' warnings
    for (OutputFormat format : formats) {
        const OutputFormatRow& row = outputFormats()[static_cast<std::size_t>(format)];
        const std::string path = outputFilePath(basePath, format);
        const bool strictFile = shape.strict && (row.names == NameRule::Phylip || row.names == NameRule::Nexus);
        const FileNames names = namesForRow(row, rowNames, shape.strict, basePath, path, unused);
        files.push_back({path, row.bytes(FileShape{static_cast<int>(shape.names.size()), shape.columns.columnCount,
                                                   names.names, shape.columns, shape.outputType, shape.writtenStates,
                                                   strictFile && strictFormat ? &*strictFormat : nullptr})});
        if (format == OutputFormat::Phylip && shape.strict) {
            files.push_back({basePath + std::string(kNamesFileSuffix), namesFileBytes(names.names, names.strictLongNames)});
        }
    }
    return files;
}

std::uint64_t recodedFileBytes(const std::string& path, const std::vector<std::string>& names, bool nexusNames,
                               std::int64_t columnCount) {
    std::ostringstream unused;
    const std::vector<std::string> written = namesForFile(NameStyle::CommaFile, RowNames{names, nexusNames}, path, unused);
    const ColumnMap none;
    return recodedMatrixBytes(FileShape{static_cast<int>(written.size()), columnCount, written, none, OutputType::Binary, 0});
}

OutputStage::OutputStage(std::vector<OutputFormat> formats, std::int64_t columnCount, WarningsOnce& warnings,
                         RecodedMatrixBuffer recoded, const std::atomic<bool>* cancel)
    : formats_(std::move(formats)), warnings_(warnings), cancel_(cancel) {
    try {
        reserve(columnCount, recoded);
    } catch (const std::bad_alloc&) {
        rowTooLarge(columnCount);
    } catch (const std::length_error&) {
        rowTooLarge(columnCount);
    }
}

void OutputStage::rowTooLarge(std::int64_t columnCount) {
    fail(exit_code::kRunError,
         "Error: a statement row of " + std::to_string(columnCount) + " columns does not fit in memory");
}

void OutputStage::reserve(std::int64_t columnCount, RecodedMatrixBuffer recoded) {
    const std::size_t columns = static_cast<std::size_t>(columnCount);
    const std::size_t nameAndLineEnd = kNameWidth + 3;
    if (recoded == RecodedMatrixBuffer::Reserved) {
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
    const RowNames rowNames{matrix.names, matrix.nexusNames, matrix.quotedNames};
    std::optional<StrictFormat> strictFormat;
    std::optional<TranslatedRows> strictRows;
    if (writesStrictFiles(formats_, matrix.strict)) {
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
        const FileNames fileNames = namesForRow(row, rowNames, matrix.strict, basePath, path, warnings);
        const std::vector<std::string>& names = fileNames.names;
        warnings_.print(warnings.str(), report);
        RowSource& rows = strictFile && strictRows ? static_cast<RowSource&>(*strictRows) : matrix.rows;
        OutputFile file(report, path, cancel_);
        row.write(WriteJob{file, rows, names, matrix.columns,
                           matrix.outputType, matrix.writtenStates,
                           row.buffer == RowBuffer::Comma ? commaRows_ : namedRows_, report,
                           strictFile ? &*strictFormat : nullptr});
        file.close();
        written.push_back(path);
        if (format == OutputFormat::Phylip && matrix.strict) {
            const std::string namesPath = basePath + std::string(kNamesFileSuffix);
            OutputFile namesFile(report, namesPath, cancel_);
            writeNamesFile(namesFile, names, fileNames.strictLongNames);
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

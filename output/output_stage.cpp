#include "output/output_stage.h"

#include <optional>
#include <set>
#include <sstream>

#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/output_formats.h"
#include "output/output_names.h"
#include "core/row_source.h"
#include "output/tnt_names.h"

namespace kelvoran {

OutputStage::OutputStage(std::vector<OutputFormat> formats, std::int64_t columnCount, bool recodedMatrix,
                         const std::atomic<bool>* cancel)
    : formats_(std::move(formats)), cancel_(cancel) {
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
    // Each rule's names are made once, with their warnings, before the first
    // file that writes them.
    // A warning that an earlier rule gave already (a blank written as "_" in
    // PHYLIP and TNT files alike) is not given again.
    std::optional<std::vector<std::string>> phylipNames;
    std::optional<std::vector<std::string>> commaNames;
    std::optional<std::vector<std::string>> tntStyleNames;
    std::set<std::string> warnedBefore;
    std::vector<std::string> written;
    auto printNewWarnings = [&](const std::ostringstream& warnings) {
        std::vector<std::string> lines;
        std::istringstream text(warnings.str());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        for (const std::string& line : lines) {
            if (warnedBefore.count(line) == 0) report.err() << line << '\n';
        }
        warnedBefore.insert(lines.begin(), lines.end());
        report.err().flush();
    };
    for (OutputFormat format : formats_) {
        const OutputFormatRow& row = outputFormats()[static_cast<std::size_t>(format)];
        const std::vector<std::string>* names = &matrix.names;
        std::ostringstream warnings;
        switch (row.names) {
            case NameRule::None:
                break;
            case NameRule::Phylip:
                if (!phylipNames) phylipNames = namesForOutput(matrix.names, matrix.nexusNames, warnings);
                names = &*phylipNames;
                break;
            case NameRule::CommaFile:
                if (!commaNames) commaNames = namesForCommaFiles(matrix.names, warnings);
                names = &*commaNames;
                break;
            case NameRule::Tnt:
                if (!tntStyleNames) tntStyleNames = tntNames(matrix.names, matrix.nexusNames, warnings);
                names = &*tntStyleNames;
                break;
        }
        printNewWarnings(warnings);
        const std::string path = outputFilePath(basePath, format);
        OutputFile file(report, path, cancel_);
        row.write(WriteJob{file, matrix.rows, *names, matrix.columns, matrix.outputType, matrix.writtenStates,
                           row.buffer == RowBuffer::Comma ? commaRows_ : namedRows_, report});
        file.close();
        written.push_back(path);
    }
    return written;
}

void OutputStage::writeRecoded(const std::string& path, RowSource& rows, const std::vector<std::string>& names,
                               Report& report) {
    const ColumnMap none;
    OutputFile file(report, path, cancel_);
    writeRecodedMatrix(WriteJob{file, rows, names, none, OutputType::Binary, 0, commaRows_, report});
    file.close();
}

}  // namespace kelvoran

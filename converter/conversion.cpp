#include "converter/output_paths.h"

#include <exception>
#include <optional>
#include <sstream>
#include <string>

#include "core/failure.h"
#include "core/report.h"
#include "input/input_file.h"
#include "output/output_names.h"
#include "output/output_stage.h"
#include "core/column_map.h"
#include "statements/fractional_weights.h"
#include "statements/ordered_recoding.h"
#include "statements/pooled_rows.h"
#include "statements/pooling.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "statements/unique_reduction.h"
#include "statements/written_states.h"

namespace kelvoran {
namespace {

// The files this run writes, in table order.
std::vector<OutputFormat> filesToWrite(const ConvertOptions& o) {
    std::vector<OutputFormat> files;
    if (o.writes(OutputFormat::Phylip)) files.push_back(OutputFormat::Phylip);
    if (o.writes(OutputFormat::Nexus)) files.push_back(OutputFormat::Nexus);
    // A reduced matrix has no CSV file.
    if (o.writes(OutputFormat::Csv) && !o.uniquePerStatement) files.push_back(OutputFormat::Csv);
    if (o.writes(OutputFormat::Tnt)) files.push_back(OutputFormat::Tnt);
    if (o.pool && !o.binOutput) files.push_back(OutputFormat::Weights);
    return files;
}

void printList(std::ostream& out, const auto& values) {
    std::string list;
    for (auto value : values) {
        list += std::to_string(value);
        list += ' ';
    }
    out << list << std::endl;
}

// One run: its options, where it reports, and what it has made so far.
struct Run {
    const ConvertOptions& options;
    Report& report;
    ConversionSummary summary;

    void checkCancelled() const { throwIfCancelled(options.cancel); }
};

// The source matrix's statements, from counting them to the written files.
// basePath: the output files' names without suffix. sourceColumn and
// ownerCount: the second run of ordered input.
void convertStatements(Run& run, InputType inputType, const std::string& basePath, const Matrix& m,
                       const std::vector<std::int32_t>* sourceColumn, std::size_t ownerCount) {
    const ConvertOptions& o = run.options;
    Report& report = run.report;
    std::ostream& out = report.out();
    const StatementInput input{m, inputType == InputType::Binary, sourceColumn, ownerCount};
    const int outputTaxa = m.taxonCount() + (o.outRow ? 1 : 0);
    StateHistograms histograms = countStates(input);
    const std::int64_t statementCount = countStatements(input, histograms);
    out << "Output matrix dimensions: characters: " << statementCount << ", taxa: " << outputTaxa << std::endl;
    out << "Reserving memory for the output matrix" << std::endl;
    const std::vector<OutputFormat> files = filesToWrite(o);
    OutputStage outputStage(files, statementCount, false, o.cancel);
    run.summary.statementColumns = statementCount;
    out << "Converting..." << std::endl;
    run.checkCancelled();
    const StatementColumns columns = layOutStatements(input, std::move(histograms));
    out << "result header" << std::endl;
    printList(out, columns.statementEnd);
    const bool binaryOutput = o.outputType == OutputType::Binary;
    const std::uint64_t writtenStates = statesWritten(m, columns.plan, binaryOutput);
    if (o.writes(OutputFormat::Tnt) && (writtenStates >> 32) != 0) {
        fail(exit_code::kRunError, "Error: TNT output holds at most 32 states");
    }
    run.checkCancelled();

    UniqueReduction reduction;
    if (o.uniquePerStatement) {
        out << "Count of unique output statements: " << countUniqueStatements(input, columns) << std::endl;
        out << "Reserving memory for the unique statement matrix" << std::endl;
        reduction = reduceUniqueStatements(input, columns, out);
    }

    // Fractional weights are computed where a file takes them: the NEXUS
    // weights block, or, from the pooled sums, every file of a pooled run and
    // the TNT file. The pooled sums need them before the weights step reports
    // them, so its notice waits.
    const bool weightsWanted =
        o.fractionalWeights && (o.writes(OutputFormat::Nexus) || o.pool || o.writes(OutputFormat::Tnt));
    std::optional<std::vector<float>> characterWeights;
    std::ostringstream weightsNotice;
    if (weightsWanted) {
        characterWeights = computeFractionalWeights(m, input.binaryInput, columns.outgroupStatementCount, weightsNotice);
    }
    std::optional<PooledColumns> pooled;
    if (o.pool) {
        out << "Pooling identical statement columns..." << std::endl;
        pooled = poolStatements(input, columns, reduction, binaryOutput, characterWeights ? &*characterWeights : nullptr);
        out << "Count of pooled statement columns: " << pooled->count << std::endl;
        run.summary.pooledColumns = pooled->count;
    }
    out << "Conversion successful. " << std::endl;
    if (o.fractionalWeights) {
        if (weightsWanted) {
            out << "Calculating fractional weights..." << std::endl;
            out << weightsNotice.str() << std::flush;
        } else {
            out << "Fractional weights will not be calculated because NEXUS output is not requested." << std::endl;
        }
    }
    if (o.writes(OutputFormat::Csv) && o.uniquePerStatement) {
        report.err() << "Warning: CSV output is not written with -mus" << std::endl;
    }
    out << "Writing output files..." << std::endl;
    run.checkCancelled();

    const ColumnSelection* selection = pooled ? &pooled->kept : reduction.keepsAll() ? nullptr : &reduction.kept;
    ColumnMap columnMap = ColumnMap::fromStatementEnd(columns.statementEnd, selection);
    if (pooled) {
        columnMap.weights = ColumnMap::Weights::PerColumn;
        columnMap.columnWeights = std::move(pooled->weights);
        columnMap.fractional = characterWeights.has_value();
    } else if (characterWeights) {
        columnMap.weights = ColumnMap::Weights::PerCharacter;
        columnMap.characterWeights = std::move(*characterWeights);
    }
    StatementRows fullRows(m, columns.plan, binaryOutput, o.outRow);
    std::optional<SelectedRows> selectedRows;
    std::optional<PooledRows> pooledRows;
    RowSource* rows = &fullRows;
    if (pooled) {
        // Pooled rows are written from the pooled statements, not cut out of
        // the full rows.
        pooledRows.emplace(pooled->statements, m.taxonCount(), o.outRow, binaryOutput);
        pooled->statements = {};
        rows = &*pooledRows;
    } else if (selection != nullptr) {
        selectedRows.emplace(fullRows, *selection, columnMap.columnCount);
        rows = &*selectedRows;
    }
    const std::vector<std::string> names = displayNames(m, o.outRow);
    const std::vector<std::string> written = outputStage.writeAll(
        basePath, WrittenMatrix{*rows, columnMap, names, m.nexusNames, o.outputType, writtenStates}, report);
    run.summary.files.insert(run.summary.files.end(), written.begin(), written.end());
}

// Ordered input: recoded into binary characters, written to the ".bin" file,
// and converted from memory in a second run named after that file.
void convertOrdered(Run& run, const std::string& basePath, Matrix ordered) {
    const ConvertOptions& o = run.options;
    Report& report = run.report;
    std::ostream& out = report.out();
    const std::vector<std::int8_t> highest = highestStates(ordered);
    const std::int64_t binaryColumns = countRecodedColumns(highest);
    const int outputTaxa = ordered.taxonCount() + (o.outRow ? 1 : 0);
    out << "Output matrix dimensions: characters: " << binaryColumns << ", taxa: " << outputTaxa << std::endl;
    out << "Reserving memory for the output matrix" << std::endl;
    OutputStage recodedStage({}, binaryColumns, true, o.cancel);
    out << "Converting ordered multistate to binary..." << std::endl;
    RecodedMatrix recoded = recodeOrderedMultistate(ordered, highest, {});
    out << "source column numbers" << std::endl;
    printList(out, recoded.sourceColumn);
    out << "Conversion successful. " << std::endl;
    out << "Writing output files..." << std::endl;
    // The second run takes the names as the recoded file holds them.
    recoded.binary.names = namesForCommaFiles(displayNames(ordered, false), report.err());
    const std::string binPath = recodedMatrixPath(basePath);
    BinaryMatrixRows binaryRows(recoded.binary);
    recodedStage.writeRecoded(binPath, binaryRows, recoded.binary.names, report);
    run.summary.files.push_back(binPath);

    const std::size_t orderedCharacters = static_cast<std::size_t>(ordered.characterCount);
    ordered = Matrix();  // the second run needs only the recoded matrix

    out << "Source file: " << binPath << std::endl;
    out << "Source matrix dimensions: characters: " << recoded.binary.characterCount
        << ", taxa: " << recoded.binary.taxonCount() << std::endl;
    convertStatements(run, InputType::Binary, binPath, recoded.binary, &recoded.sourceColumn, orderedCharacters);
    out << "Done." << std::endl;
}

void runStages(Run& run) {
    const ConvertOptions& o = run.options;
    std::ostream& out = run.report.out();
    out << "Source file: " << o.inputPath << std::endl;
    Matrix m = readMatrix(MatrixSource{o.inputPath, o.input(), o.outgroupName}, run.report);
    out << "Source matrix dimensions: characters: " << m.characterCount << ", taxa: " << m.taxonCount() << std::endl;
    run.summary.sourceCharacters = m.characterCount;
    run.summary.taxa = m.taxonCount();
    run.checkCancelled();
    const std::string basePath = outputBasePath(o);
    if (o.input() == InputType::OrderedMultistate) {
        convertOrdered(run, basePath, std::move(m));
    } else {
        convertStatements(run, o.input(), basePath, m, nullptr, 0);
    }
    out << "Done." << std::endl;
}

}  // namespace

Status convert(const ConvertOptions& options, Report& report, ConversionSummary* summary) {
    Run run{options, report, {}};
    try {
        try {
            runStages(run);
        } catch (const std::exception& error) {
            // A failure must not pass for a finished run: it ends with its
            // own exit code.
            return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
        }
    } catch (const Failure& failure) {
        return Status{failure.code, failure.message};
    }
    if (summary != nullptr) *summary = std::move(run.summary);
    return Status{};
}

}  // namespace kelvoran

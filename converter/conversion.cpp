#include <optional>
#include <string>

#include "converter/output_paths.h"
#include "converter/statement_chain.h"
#include "converter/tree_stage.h"
#include "output/tree_files.h"
#include "core/report.h"
#include "output/disk_space.h"
#include "output/output_names.h"
#include "output/output_stage.h"
#include "output/strict_symbols.h"
#include "statements/pooled_rows.h"
#include "statements/statement_rows.h"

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

// Among processes sharing a run's replicates, process 0 alone writes the files.
bool writesFiles(const ConvertOptions& o) { return o.distributor == nullptr || o.distributor->rank() == 0; }

// Ends the run before any of the files when they would not fit on the disk.
void ensureRoomForFiles(const std::string& basePath, const std::vector<OutputFormat>& files, const MatrixShape& shape) {
    ensureRoomFor(outputFileSizes(files, basePath, shape));
}

// The source matrix's statements, from counting them to the written files.
// basePath: the output files' names without suffix.
// treeNames: the taxon names as read, for the trees (the second run of
// ordered input holds them as the recoded file writes them).
// characters: the source characters converted (0: one per column of input).
void convertStatements(Run& run, const std::string& basePath, const StatementInput& input, bool exactSources = true,
                       const std::vector<std::string>* treeNames = nullptr, std::size_t characters = 0) {
    const ConvertOptions& o = run.options;
    Report& report = run.report;
    const Matrix& m = input.matrix;
    const std::vector<OutputFormat> files = filesToWrite(o);
    const std::vector<std::string> names = rowNamesOf(m.names, o.outRow);
    std::optional<OutputStage> outputStage;
    // A run that keeps every statement knows its files' sizes before the row
    // buffers are reserved; a reduced one once its columns are counted.
    BuiltStatements built = buildStatements(
        run, input, exactSources, StatementUse::WriteFiles,
        [&](std::int64_t columnCount) { outputStage.emplace(files, columnCount, run.nameWarnings, false, o.cancel); },
        [&](const BuiltStatements& sized) {
            ensureRoomForFiles(basePath, files,
                               MatrixShape{columnMapOf(sized, input), names, m.nexusNames, o.outputType,
                                           sized.writtenStates, o.strict});
        });
    if (o.pool || o.uniquePerStatement) {
        ensureRoomForFiles(basePath, files,
                           MatrixShape{columnMapOf(built, input), names, m.nexusNames, o.outputType,
                                       built.writtenStates, o.strict});
    }
    std::optional<TreeFiles> treeFiles;
    if (o.tree != TreeSearch::Off) {
        const std::vector<std::string>& taxonNames = treeNames != nullptr ? *treeNames : m.names;
        treeFiles = searchTrees(TreeSearchInput{input, built.columns, built.reduction.keepsAll() ? nullptr : &built.reduction.kept,
                                                built.characterWeights ? &*built.characterWeights : nullptr, taxonNames,
                                                characters},
                                o, report, run.summary);
    }
    if (!writesFiles(o)) return;
    if (treeFiles) {
        // The search's files are known once it is done: they must fit beside
        // the statement files checked before.
        std::vector<PlannedFile> planned;
        for (const PlannedTreeFile& file : treeFilesOf(basePath, *treeFiles))
            planned.push_back(PlannedFile{file.path, file.text.size()});
        ensureRoomFor(planned);
    }
    if (o.writes(OutputFormat::Csv) && o.uniquePerStatement) {
        report.err() << "Warning: CSV output is not written with -mus" << std::endl;
    }
    if (run.summary.statementColumns == 0 && !files.empty()) {
        // NEXUS readers refuse a matrix without characters.
        report.err() << "Warning: no statement: the output matrices have no columns" << std::endl;
    }
    report.out() << "Writing output files..." << std::endl;
    run.checkCancelled();

    const ColumnSelection* selection = built.selection();
    const ColumnMap columnMap = takeColumnMap(built, input);
    const bool binaryOutput = o.outputType == OutputType::Binary;
    StatementRows fullRows(m, built.columns.plan, binaryOutput, o.outRow);
    std::optional<SelectedRows> selectedRows;
    std::optional<PooledRows> pooledRows;
    RowSource* rows = &fullRows;
    if (built.pooled) {
        // Pooled rows are written from the pooled statements, not cut out of
        // the full rows.
        pooledRows.emplace(built.pooled->statements, m.taxonCount(), o.outRow, binaryOutput);
        built.pooled->statements = {};
        rows = &*pooledRows;
    } else if (selection != nullptr) {
        selectedRows.emplace(fullRows, *selection, columnMap.columnCount);
        rows = &*selectedRows;
    }
    const std::vector<std::string> written = outputStage->writeAll(
        basePath, WrittenMatrix{*rows, columnMap, names, m.nexusNames, o.outputType, built.writtenStates, o.strict},
        report);
    run.summary.files.insert(run.summary.files.end(), written.begin(), written.end());
    if (treeFiles) {
        const std::vector<std::string> trees = writeTreeFiles(basePath, *treeFiles, report, o.cancel);
        run.summary.files.insert(run.summary.files.end(), trees.begin(), trees.end());
    }
}

// Ordered input: recoded into binary characters, written to the ".bin" file,
// and converted from memory in a second run named after that file.
void convertOrdered(Run& run, const std::string& basePath, Matrix ordered, const CharacterNumbering& numbering) {
    const ConvertOptions& o = run.options;
    Report& report = run.report;
    std::ostream& out = report.out();
    const std::string binPath = recodedMatrixPath(basePath);
    std::optional<OutputStage> recodedStage;
    RecodedMatrix recoded = recodeOrdered(
        run, ordered, numbering,
        [&](std::int64_t columnCount) {
            recodedStage.emplace(std::vector<OutputFormat>{}, columnCount, run.nameWarnings, true, o.cancel);
        },
        [&](std::int64_t columnCount) {
            ensureRoomFor({{binPath, recodedFileBytes(binPath, ordered.names, ordered.nexusNames, columnCount)}});
        });
    out << "Writing output files..." << std::endl;
    // The second run takes the names as read, so that each of its files
    // writes them by its own rule (a NEXUS file's names whole).
    recoded.binary.names = ordered.names;
    if (writesFiles(o)) {
        BinaryMatrixRows binaryRows(recoded.binary);
        recodedStage->writeRecoded(binPath, binaryRows, recoded.binary.names, recoded.binary.nexusNames, report);
        run.summary.files.push_back(binPath);
    }

    const std::size_t orderedCharacters =
        numbering.columns() != nullptr ? numbering.sourceCount : static_cast<std::size_t>(ordered.characterCount);
    const auto convertedCharacters = static_cast<std::size_t>(ordered.characterCount);
    std::vector<std::string> namesAsRead = std::move(ordered.names);
    ordered = Matrix();  // the second run needs only the recoded matrix

    out << "Source file: " << binPath << std::endl;
    out << "Source matrix dimensions: characters: " << recoded.binary.characterCount
        << ", taxa: " << recoded.binary.taxonCount() << std::endl;
    convertStatements(run, binPath, StatementInput{recoded.binary, true, &recoded.sourceCharacterOfColumn, orderedCharacters},
                      false, &namesAsRead, convertedCharacters);
    out << "Done." << std::endl;
}

}  // namespace

Status convert(const ConvertOptions& options, Report& report, ConversionSummary* summary) {
    Run run{options, report, {}, {}};
    const Status status = runGuarded([&] {
        PreparedSource prepared = prepareSource(run);
        Matrix& m = prepared.source.matrix;
        checkTreeSearchSize(run.options, m.taxonCount());
        const std::string basePath = outputBasePath(run.options);
        if (prepared.kind == InputType::OrderedMultistate) {
            convertOrdered(run, basePath, std::move(m), prepared.numbering);
        } else if (prepared.kind == InputType::Mixed) {
            const MixedColumns mixed = mixColumns(m, prepared.ordered, prepared.numbering);
            StatementInput input{mixed.matrix, false, &mixed.columnSource, mixed.sourceCount};
            input.binaryColumns = &mixed.binaryColumns;
            convertStatements(run, basePath, input, true, nullptr, static_cast<std::size_t>(m.characterCount));
        } else {
            convertStatements(run, basePath,
                              StatementInput{m, prepared.kind == InputType::Binary, prepared.numbering.columns(),
                                             prepared.numbering.sourceCount});
        }
        run.report.out() << "Done." << std::endl;
    });
    if (status.ok() && summary != nullptr) *summary = std::move(run.summary);
    return status;
}

}  // namespace kelvoran

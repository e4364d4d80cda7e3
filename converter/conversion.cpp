// convert(): the source's statements streamed to the files and, with a tree
// search, to the search and the fit of each character.
#include <optional>
#include <string>

#include "converter/file_outputs.h"
#include "converter/output_paths.h"
#include "converter/recoded_file.h"
#include "converter/source_stage.h"
#include "converter/statement_stage.h"
#include "converter/tree_stage.h"
#include "core/failure.h"
#include "core/report.h"
#include "output/output_names.h"
#include "output/tree_files.h"

namespace kelvoran {
namespace {

// Among processes sharing a run's replicates, process 0 alone writes the files.
bool writesFiles(const ConvertOptions& o) { return o.distributor == nullptr || o.distributor->rank() == 0; }

[[noreturn]] void failNothingToSearch(const ConvertOptions& o) {
    std::string reason = "no character has two taxa sharing a state that a third taxon lacks";
    if (o.input() == InputType::Binary) reason += " (binary input: only state 1 groups taxa; -imixed reads every state)";
    fail(exit_code::kNoStatement, "Error: no statement to search: " + reason);
}

// The statements of source, from counting them to the written files.
// characters: the source characters converted.
void convertStatements(Run& run, const SourceColumns& source, const std::string& basePath, std::size_t characters) {
    const ConvertOptions& o = run.options;
    Report& report = run.report;
    const StatementInput input = source.statementInput();
    const Matrix& m = input.matrix;
    run.stage = "statements";
    FileOutputs files(run, m, basePath);
    const std::int64_t recodedColumns = source.orderedInput() ? m.characterCount : 0;
    StatementStage stage(run, input, StatementUse::WriteFiles, recodedColumns);
    // A run that keeps every statement knows its files' sizes before the row
    // buffers are reserved; a reduced one once its columns are counted.
    if (stage.keepsEveryColumn()) {
        const std::optional<std::vector<float>>& weights = stage.characterWeights();
        files.checkRoom(mapColumns(input, stage.columns().lastStatementColumn, nullptr, weights ? &*weights : nullptr),
                        stage.writtenStates());
    }
    stage.announceReserve();
    files.reserve(stage.statementCount());
    StatementStream stream = stage.finish();
    if (!stage.keepsEveryColumn()) files.checkRoom(stream.columnMap(), stage.writtenStates());

    std::optional<TreeFiles> treeFiles;
    // Every tree holds all of no statement: a search would report thousands
    // of equally optimal trees and a consensus without a group as a result.
    const bool nothingToSearch = o.tree != TreeSearch::Off && run.summary.statementColumns == 0;
    if (o.tree != TreeSearch::Off && !nothingToSearch) {
        const RowNames taxa{m.names, m.nexusNames, &m.quotedNames};
        const std::vector<std::string> labels = treeLabels(basePath, taxa, run.nameWarnings, report);
        run.stage = "tree search";
        treeFiles = searchTreesOf(SearchedMatrix{stream, m.names, labels, characters}, o, report, run.summary);
        if (!writesFiles(o)) return;
        files.checkRoom(stream.columnMap(), stage.writtenStates(), &*treeFiles);
    }
    if (o.writes(OutputFormat::Csv) && o.uniquePerStatement) {
        report.err() << "Warning: CSV output is not written with -mus" << std::endl;
    }
    if (run.summary.statementColumns == 0 && !files.empty()) {
        // NEXUS readers refuse a matrix without characters.
        report.err() << "Warning: no statement: the output matrices have no columns" << std::endl;
    }
    report.out() << "Writing output files..." << std::endl;
    run.stage = "writing";
    run.checkCancelled();
    files.write(stream, stage.writtenStates());
    if (treeFiles) files.writeTrees(*treeFiles);
    // The statement files asked for are written: they show what was read.
    if (nothingToSearch) failNothingToSearch(o);
}

}  // namespace

Status convert(const ConvertOptions& options, Report& report, ConversionSummary* summary) {
    Run run{options, report, {}, {}};
    const Status status = runGuarded(run, [&] {
        // A run that could not write its files ends before its work.
        PreparedSource prepared = prepareSource(run, [&] { prepareOutputFiles(run.options); });
        checkTreeSearchSize(run.options, prepared.source.matrix.taxonCount());
        const auto characters = static_cast<std::size_t>(prepared.source.matrix.characterCount);
        const SourceColumns source = columnsToConvert(std::move(prepared));
        std::string basePath = outputBasePath(run.options);
        if (source.orderedInput()) {
            // The recoded matrix goes to its own file, which the other files
            // are named after; its report ends with its own "Done.".
            basePath = recodedMatrixPath(basePath);
            reportRecoding(run, source.columns, writesFiles(run.options) ? std::optional<std::string>(basePath) : std::nullopt);
        }
        convertStatements(run, source, basePath, characters);
        if (source.orderedInput()) run.report.out() << "Done." << std::endl;
        run.report.out() << "Done." << std::endl;
    });
    // A run that found nothing to search has written its files all the same.
    const bool wroteFiles = status.ok() || status.code == exit_code::kNoStatement;
    if (wroteFiles && summary != nullptr) *summary = std::move(run.summary);
    return status;
}

}  // namespace kelvoran

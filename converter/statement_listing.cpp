// The statements of a conversion as a table, for hosts that analyse them
// themselves. The run goes through the same stages as convert() and reports
// the same lines up to "Conversion successful. " (and the fractional weights'
// notices), but writes no file: for ordered input the recoded matrix stays in
// memory, so the lines about its file ("Writing output files...", "Source
// file:") are not reported.
#include "converter/recoded_file.h"
#include "converter/source_stage.h"
#include "converter/statement_stage.h"
#include "core/report.h"

namespace kelvoran {
namespace {

// The written columns, one entry each.
void tabulate(Run& run, const SourceColumns& source, StatementTable& table) {
    const StatementInput input = source.statementInput();
    const std::int64_t recodedColumns = source.orderedInput() ? input.matrix.characterCount : 0;
    StatementStage stage(run, input, StatementUse::Tabulate, recodedColumns);
    stage.announceReserve();
    const StatementStream stream = stage.finish();
    const std::size_t count = static_cast<std::size_t>(stream.columnCount());
    table.pairFirst.reserve(count);
    table.pairSecond.reserve(count);
    table.third.reserve(count);
    table.sourceCharacter.reserve(count);
    table.weight.reserve(count);
    std::size_t sinceCheck = 0;
    stream.forEach([&](const StreamedStatement& s) {
        if (++sinceCheck == 1 << 16) {
            run.checkCancelled();
            sinceCheck = 0;
        }
        table.pairFirst.push_back(s.statement.pairA);
        table.pairSecond.push_back(s.statement.pairB);
        table.third.push_back(s.statement.third);
        table.sourceCharacter.push_back(s.sourceCharacter);
        table.weight.push_back(s.weight);
    });
}

}  // namespace

Status listStatements(const ConvertOptions& options, Report& report, StatementTable& table) {
    Run run{options, report, {}, {}};
    StatementTable result;
    const Status status = runGuarded(run, [&] {
        PreparedSource prepared = prepareSource(run);
        result.taxonNames = prepared.source.matrix.names;
        const SourceColumns source = columnsToConvert(std::move(prepared));
        // The statements come from the recoded binary columns; each is
        // traced back to the ordered character it was recoded from.
        if (source.orderedInput()) reportRecoding(run, source.columns, std::nullopt);
        run.stage = "statements";
        tabulate(run, source, result);
    });
    if (status.ok()) table = std::move(result);
    return status;
}

}  // namespace kelvoran

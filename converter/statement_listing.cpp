// The statements of a conversion as a table, for hosts that analyse them
// themselves. The run goes through the same stages as convert() and reports
// the same lines up to "Conversion successful. " (and the fractional weights'
// notices), but writes no file: for ordered input the recoded matrix stays in
// memory, so the lines about it ("Writing output files...", "Source file:" of
// the recoded file) are not reported.
#include "converter/statement_chain.h"
#include "core/report.h"
#include "statements/statement_walk.h"

namespace kelvoran {
namespace {

void tabulate(Run& run, const StatementInput& input, bool exactSources, StatementTable& table) {
    BuiltStatements built = buildStatements(run, input, exactSources, StatementUse::Tabulate, {});
    const ColumnSelection* selection = built.selection();
    const ColumnMap columnMap = takeColumnMap(built, input);
    const std::size_t count = static_cast<std::size_t>(columnMap.columnCount);
    table.pairFirst.reserve(count);
    table.pairSecond.reserve(count);
    table.third.reserve(count);
    table.sourceCharacter.reserve(count);
    table.weight.reserve(count);

    // The walk visits every column in order; the table takes those that
    // remain, which are the written columns in the same order.
    ColumnCursor cursor(columnMap);
    StatementWalk walk(input.matrix, built.columns.plan);
    std::int64_t written = 0;
    for (const CharacterLayout& layout : built.columns.plan.characters) {
        run.checkCancelled();
        std::int64_t column = layout.firstColumn;
        walk.forEach(layout, [&](const Statement& s) {
            const std::int64_t here = column++;
            if (selection != nullptr && !selection->selected(here)) return;
            const std::int32_t source = cursor.sourceCharacterOf(written);
            table.pairFirst.push_back(s.first);
            table.pairSecond.push_back(s.second);
            table.third.push_back(s.third);
            table.sourceCharacter.push_back(source);
            table.weight.push_back(columnMap.weightOf(written, source));
            ++written;
        });
    }
}

}  // namespace

Status listStatements(const ConvertOptions& options, Report& report, StatementTable& table) {
    Run run{options, report, {}, {}};
    StatementTable result;
    const Status status = runGuarded([&] {
        PreparedSource prepared = prepareSource(run);
        Matrix& m = prepared.source.matrix;
        result.taxonNames = m.names;
        if (prepared.kind == InputType::OrderedMultistate) {
            // The statements come from the recoded binary columns; each is
            // traced back to the ordered character it was recoded from.
            const std::size_t orderedCharacters = prepared.numbering.columns() != nullptr
                                                      ? prepared.numbering.sourceCount
                                                      : static_cast<std::size_t>(m.characterCount);
            RecodedMatrix recoded = recodeOrdered(run, m, prepared.numbering, {});
            m = Matrix();
            run.report.out() << "Source matrix dimensions: characters: " << recoded.binary.characterCount
                             << ", taxa: " << recoded.binary.taxonCount() << std::endl;
            tabulate(run, StatementInput{recoded.binary, true, &recoded.sourceCharacterOfColumn, orderedCharacters}, false,
                     result);
        } else if (prepared.kind == InputType::Mixed) {
            const MixedColumns mixed = mixColumns(m, prepared.ordered, prepared.numbering);
            StatementInput input{mixed.matrix, false, &mixed.columnSource, mixed.sourceCount};
            input.binaryColumns = &mixed.binaryColumns;
            tabulate(run, input, true, result);
        } else {
            tabulate(run,
                     StatementInput{m, prepared.kind == InputType::Binary, prepared.numbering.columns(),
                                    prepared.numbering.sourceCount},
                     true, result);
        }
    });
    if (status.ok()) table = std::move(result);
    return status;
}

}  // namespace kelvoran

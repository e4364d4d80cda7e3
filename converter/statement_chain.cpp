/*
 * Runs the stages a conversion needs before any file is written. mixColumns spreads each ordered
 * character of mixed input over binary columns and leaves unordered ones as they are.
 * buildStatements counts, lays out, weighs, checks, reduces and pools the statements, reporting
 * each step in a fixed order. takeColumnMap and columnMapOf turn its result into a ColumnMap, so
 * they must run after it. recodeOrdered recodes wholly ordered input and maps each recoded column
 * back to the user's character numbers.
 */
#include "converter/statement_chain.h"

#include <sstream>
#include <utility>

#include "core/report.h"
#include "statements/fractional_weights.h"
#include "statements/written_states.h"
#include "output/strict_symbols.h"

namespace kelvoran {
namespace {

// The whole line is built in one string and written at once. Every value is followed by a space,
// and an empty list prints an empty line.
void printList(std::ostream& out, const auto& values) {
    std::string list;
    for (auto value : values) {
        list += std::to_string(value);
        list += ' ';
    }
    out << list << std::endl;
}

}  // namespace

// Needs ordered, and every row of m, to hold at least m.characterCount entries. A character with
// highest state 0 yields no columns at all.
MixedColumns mixColumns(const Matrix& m, const std::vector<bool>& ordered, const CharacterNumbering& numbering) {
    const std::vector<std::int8_t> highest = highestStates(m);
    MixedColumns mixed;
    std::vector<std::int32_t>& columnSource = mixed.columnSource;
    std::vector<std::uint8_t>& binaryColumns = mixed.binaryColumns;
    for (std::int32_t c = 0; c < m.characterCount; ++c) {
        // The number the user knows the character by: taken from numbering when columns are
        // mapped, otherwise the column index itself.
        const std::int32_t source = numbering.columns() ? (*numbering.columns())[static_cast<std::size_t>(c)] : c;
        const bool isOrdered = ordered[static_cast<std::size_t>(c)];
        const int width = isOrdered ? highest[static_cast<std::size_t>(c)] : 1;
        // columnSource and binaryColumns grow in step, one entry per output column, so both end up
        // as long as every output row.
        columnSource.insert(columnSource.end(), static_cast<std::size_t>(width), source);
        binaryColumns.insert(binaryColumns.end(), static_cast<std::size_t>(width), isOrdered ? 1 : 0);
    }
    Matrix& columns = mixed.matrix;
    columns.names = m.names;
    // The widened column count, not the source's.
    columns.characterCount = static_cast<std::int32_t>(columnSource.size());
    columns.outgroupIndex = m.outgroupIndex;
    columns.nexusNames = m.nexusNames;
    columns.quotedNames = m.quotedNames;
    columns.rows.reserve(m.rows.size());
    for (const std::vector<std::int8_t>& source : m.rows) {
        std::vector<std::int8_t> row;
        row.reserve(columnSource.size());
        for (std::int32_t c = 0; c < m.characterCount; ++c) {
            const std::int8_t state = source[static_cast<std::size_t>(c)];
            if (!ordered[static_cast<std::size_t>(c)]) {
                row.push_back(state);
                continue;
            }
            // Threshold coding: column k is 1 when the state exceeds k. With highest 3, state 2
            // gives 1 1 0, and a missing (negative) state gives -1 -1 -1.
            for (int k = 0; k < highest[static_cast<std::size_t>(c)]; ++k) {
                row.push_back(state < 0 ? -1 : (k < state ? 1 : 0));
            }
        }
        columns.rows.push_back(std::move(row));
    }
    // Without a mapping each source character is its own column, so the count is m's own.
    mixed.sourceCount = numbering.columns() ? numbering.sourceCount : static_cast<std::size_t>(m.characterCount);
    return mixed;
}

BuiltStatements buildStatements(Run& run, const StatementInput& input, bool exactSources, StatementUse use,
                                const ReserveColumns& reserve, const CheckBeforeReserve& check) {
    const ConvertOptions& o = run.options;
    std::ostream& out = run.report.out();
    const Matrix& m = input.matrix;
    const bool writing = use == StatementUse::WriteFiles;
    // One more row when the output carries an extra row.
    const int outputTaxa = m.taxonCount() + (o.outRow ? 1 : 0);
    StateHistograms histograms = countStates(input);
    const std::int64_t statementCount = countStatements(input, histograms);
    out << "Output matrix dimensions: characters: " << statementCount << ", taxa: " << outputTaxa << std::endl;

    // Where the statements lie, what they hold and how they weigh, found from
    // the counts per character before any buffer is reserved: enough to know
    // the size of every file of a run that keeps every statement.
    BuiltStatements built;
    // The histograms are moved into the layout and not used after it.
    built.columns = layOutStatements(input, std::move(histograms));
    const StatementColumns& columns = built.columns;
    // One entry per source character when columns are mapped to them (the
    // second run of ordered input keeps its longer list, as it always has).
    if (input.sourceCharacterOfColumn != nullptr && exactSources) {
        // Pads with -1, or truncates, to one entry per source character; without exactSources the
        // layout's list is kept as it is.
        built.columns.lastStatementColumn.resize(input.ownerCount, -1);
    }
    const bool binaryOutput = o.outputType == OutputType::Binary;
    // Stays 0 for a table, so the state checks below are only meaningful when writing.
    if (writing) built.writtenStates = statesWritten(m, columns.plan, binaryOutput);
    // Fractional weights are computed where they are used: in a table, and
    // among the files the NEXUS weights block, or, from the pooled sums, every
    // file of a pooled run and the TNT file. The pooled sums need them before
    // the weights step reports them, so its notice waits.
    const bool weightsWanted =
        o.fractionalWeights &&
        (!writing || o.writes(OutputFormat::Nexus) || o.pool || o.writes(OutputFormat::Tnt) ||
         o.tree != TreeSearch::Off);
    // Buffered so the weights step's notice can be printed after "Conversion successful. ", once
    // pooling has used the weights.
    std::ostringstream weightsNotice;
    if (weightsWanted) {
        built.characterWeights =
            computeFractionalWeights(m, input.binaryInput, columns.outgroupStatementCount, weightsNotice);
    }
    // A run that reduces or pools has no fixed file size yet, so it is not checked here. The check
    // sees the layout, written states and weights before any memory is reserved.
    if (check && !o.pool && !o.uniquePerStatement) check(built);

    out << "Reserving memory for the output matrix" << std::endl;
    if (reserve) reserve(statementCount);
    // The full statement count, recorded before any reduction or pooling.
    run.summary.statementColumns = statementCount;
    out << "Converting..." << std::endl;
    run.checkCancelled();

    out << "result header" << std::endl;
    printList(out, columns.lastStatementColumn);
    if (writing) {
        // writtenStates is read as a mask of states, so any bit from 32 up ends the run with a run
        // error.
        if (o.writes(OutputFormat::Tnt) && (built.writtenStates >> 32) != 0) {
            fail(exit_code::kRunError, "Error: TNT output holds at most 32 states");
        }
        if (o.strict && (o.writes(OutputFormat::Phylip) || o.writes(OutputFormat::Nexus))) {
            // Ends the run, before any file, when no strict file can hold the states.
            strictFormatFor(o.outputType, built.writtenStates);
        }
    }
    run.checkCancelled();

    if (o.uniquePerStatement) {
        out << "Count of unique output statements: " << countUniqueStatements(input, columns) << std::endl;
        out << "Reserving memory for the unique statement matrix" << std::endl;
        // Left default-constructed otherwise. Pooling below receives it either way, so pooling
        // works on what the reduction kept.
        built.reduction = reduceUniqueStatements(input, columns, out);
    }

    if (o.pool) {
        out << "Pooling identical statement columns..." << std::endl;
        // Weights are passed only when they were computed; otherwise null.
        built.pooled = poolStatements(input, columns, built.reduction, binaryOutput,
                                      built.characterWeights ? &*built.characterWeights : nullptr);
        out << "Count of pooled statement columns: " << built.pooled->count << std::endl;
        run.summary.pooledColumns = built.pooled->count;
    }
    out << "Conversion successful. " << std::endl;
    if (o.fractionalWeights) {
        if (weightsWanted) {
            out << "Calculating fractional weights..." << std::endl;
            out << weightsNotice.str() << std::flush;
        } else {
            // Reached when "-fw" is set but no chosen output uses the weights.
            out << "Fractional weights will not be calculated because NEXUS output is not requested." << std::endl;
        }
    }
    return built;
}

namespace {

// The column map with these weights: characterWeights those of the matrix
// converted, pooledWeights those of the pooled columns.
template <typename CharacterWeights, typename PooledWeights>
ColumnMap mapOf(const BuiltStatements& built, const StatementInput& input, CharacterWeights&& characterWeights,
                PooledWeights&& pooledWeights) {
    // selection() is null when every column remains, so the map then covers all of them.
    ColumnMap columnMap = ColumnMap::fromLastStatementColumns(built.columns.lastStatementColumn, built.selection());
    if (built.pooled) {
        columnMap.weights = ColumnMap::Weights::PerColumn;
        columnMap.columnWeights = std::forward<PooledWeights>(pooledWeights);
        // The per-column weights come from pooling. The flag only records whether fractional
        // weights fed them.
        columnMap.fractional = built.characterWeights.has_value();
    } else if (built.characterWeights) {
        columnMap.weights = ColumnMap::Weights::PerCharacter;
        if (const std::vector<std::int32_t>* sourceCharacterOfColumn = input.sourceCharacterOfColumn) {
            // The weights are per column of the matrix converted; the map
            // names each block by its source character.
            std::vector<float> bySource(built.columns.lastStatementColumn.size(), 0.0f);
            // Binding a const reference reads the weights without moving them, whether the caller
            // passed an rvalue or an lvalue.
            const std::vector<float>& weights = characterWeights;
            // Stops at the shorter list, and each source index must be below lastStatementColumn's
            // size. Example: sources {0,0,2} and weights {.5,.5,1} give {.5,0,1}; a character no
            // column names keeps 0.
            for (std::size_t p = 0; p < sourceCharacterOfColumn->size() && p < weights.size(); ++p) {
                bySource[static_cast<std::size_t>((*sourceCharacterOfColumn)[p])] = weights[p];
            }
            columnMap.characterWeights = std::move(bySource);
        } else {
            // Moves when takeColumnMap passed an rvalue, copies for columnMapOf.
            columnMap.characterWeights = std::forward<CharacterWeights>(characterWeights);
        }
    }
    return columnMap;
}

}  // namespace

ColumnMap takeColumnMap(BuiltStatements& built, const StatementInput& input) {
    static const std::vector<float> kNone;
    static const std::vector<double> kNoPooled;
    // Only the weight list the map uses is moved out of built. The static empty lists fill the
    // other parameter and are copied, never moved.
    if (built.pooled) return mapOf(built, input, kNone, std::move(built.pooled->weights));
    if (built.characterWeights) return mapOf(built, input, std::move(*built.characterWeights), kNoPooled);
    return mapOf(built, input, kNone, kNoPooled);
}

// Passes lvalues throughout, so mapOf copies and built keeps its weights.
ColumnMap columnMapOf(const BuiltStatements& built, const StatementInput& input) {
    static const std::vector<float> kNone;
    static const std::vector<double> kNoPooled;
    return mapOf(built, input, built.characterWeights ? *built.characterWeights : kNone,
                 built.pooled ? built.pooled->weights : kNoPooled);
}

RecodedMatrix recodeOrdered(Run& run, const Matrix& ordered, const CharacterNumbering& numbering,
                            const ReserveColumns& reserve, const ReserveColumns& check) {
    std::ostream& out = run.report.out();
    const std::vector<std::int8_t> highest = highestStates(ordered);
    const std::int64_t binaryColumns = countRecodedColumns(highest);
    const int outputTaxa = ordered.taxonCount() + (run.options.outRow ? 1 : 0);
    out << "Output matrix dimensions: characters: " << binaryColumns << ", taxa: " << outputTaxa << std::endl;
    // check runs before the "Reserving memory" line and reserve after it, both with the recoded
    // column count.
    if (check) check(binaryColumns);
    out << "Reserving memory for the output matrix" << std::endl;
    if (reserve) reserve(binaryColumns);
    out << "Converting ordered multistate to binary..." << std::endl;
    RecodedMatrix recoded = recodeOrderedMultistate(ordered, highest, {});
    // The recoded columns name characters of the ordered matrix by index. These are rewritten to
    // the user's numbers: numbering {1,4} turns {0,0,1} into {1,1,4}.
    if (const std::vector<std::int32_t>* source = numbering.columns()) {
        for (std::int32_t& column : recoded.sourceCharacterOfColumn) column = (*source)[static_cast<std::size_t>(column)];
    }
    out << "source column numbers" << std::endl;
    // Printed after the rewrite, so the line shows the user's numbers.
    printList(out, recoded.sourceCharacterOfColumn);
    out << "Conversion successful. " << std::endl;
    return recoded;
}

}  // namespace kelvoran

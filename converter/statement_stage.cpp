#include "converter/statement_stage.h"

#include <utility>

#include "core/report.h"
#include "output/strict_symbols.h"
#include "statements/fractional_weights.h"
#include "statements/written_states.h"

namespace kelvoran {
namespace {

void printList(std::ostream& out, const auto& values, std::size_t entries) {
    std::string list;
    for (auto value : values) {
        list += std::to_string(value);
        list += ' ';
    }
    for (std::size_t more = values.size(); more < entries; ++more) list += "-1 ";
    out << list << std::endl;
}

}  // namespace

StatementStage::StatementStage(Run& run, const StatementInput& input, StatementUse use, std::int64_t recodedColumns)
    : run_(run), input_(input), use_(use), recodedColumns_(recodedColumns) {
    const ConvertOptions& o = run.options;
    const Matrix& m = input.matrix;
    const bool writing = use == StatementUse::WriteFiles;
    StateHistograms histograms = stateHistogramsOf(input);
    statementCount_ = countStatements(input, histograms);
    const int outputTaxa = m.taxonCount() + (o.outRow ? 1 : 0);
    run.report.out() << "Output matrix dimensions: characters: " << statementCount_ << ", taxa: " << outputTaxa
                     << std::endl;

    // Where the statements lie, what they hold and how they weigh, found from
    // the counts per character before any buffer is reserved: enough to know
    // the size of every file of a run that keeps every statement.
    columns_ = layOutStatements(input, std::move(histograms));
    // One entry per source character when columns are mapped to them.
    if (input.sourceCharacterOfColumn != nullptr) columns_.lastStatementColumn.resize(input.ownerCount, -1);
    if (writing) writtenStates_ = statesWritten(m, columns_.plan, o.outputType == OutputType::Binary);
    // Fractional weights are computed where they are used: in a table, and
    // among the files the NEXUS weights block, or, from the pooled sums, every
    // file of a pooled run and the TNT file. The pooled sums need them before
    // the weights step reports them, so its notice waits.
    weightsWanted_ = o.fractionalWeights && (!writing || o.writes(OutputFormat::Nexus) || o.pool ||
                                            o.writes(OutputFormat::Tnt) || o.tree != TreeSearch::Off);
    if (weightsWanted_) {
        characterWeights_ = computeFractionalWeights(m, input.binaryInput, columns_.outgroupStatementCount, weightsNotice_);
        if (characterWeights_ && o.tree != TreeSearch::Off)
            searchWeights_ = computeSearchWeights(m, input.binaryInput, columns_.outgroupStatementCount);
    }
}

bool StatementStage::keepsEveryColumn() const { return !run_.options.pool && !run_.options.uniquePerStatement; }

void StatementStage::announceReserve() { run_.report.out() << "Reserving memory for the output matrix" << std::endl; }

void StatementStage::checkWrittenStates() const {
    const ConvertOptions& o = run_.options;
    if (o.writes(OutputFormat::Tnt) && (writtenStates_ >> 32) != 0) {
        fail(exit_code::kRunError, "Error: TNT output holds at most 32 states");
    }
    if (o.strict && (o.writes(OutputFormat::Phylip) || o.writes(OutputFormat::Nexus))) {
        // Ends the run, before any file, when no strict file can hold the states.
        strictFormatFor(o.outputType, writtenStates_);
    }
}

void StatementStage::reportWeights() {
    std::ostream& out = run_.report.out();
    if (!run_.options.fractionalWeights) return;
    if (weightsWanted_) {
        out << "Calculating fractional weights..." << std::endl;
        out << weightsNotice_.str() << std::flush;
    } else {
        out << "Fractional weights will not be calculated because NEXUS output is not requested." << std::endl;
    }
}

StatementStream StatementStage::finish() {
    const ConvertOptions& o = run_.options;
    std::ostream& out = run_.report.out();
    run_.summary.statementColumns = statementCount_;
    out << "Converting..." << std::endl;
    run_.checkCancelled();

    out << "result header" << std::endl;
    printList(out, columns_.lastStatementColumn, static_cast<std::size_t>(recodedColumns_));
    if (use_ == StatementUse::WriteFiles) checkWrittenStates();
    run_.checkCancelled();

    UniqueReduction reduction;
    if (o.uniquePerStatement) {
        out << "Count of unique output statements: " << countUniqueStatements(input_, columns_) << std::endl;
        out << "Reserving memory for the unique statement matrix" << std::endl;
        reduction = reduceUniqueStatements(input_, columns_, out);
    }
    std::optional<PooledColumns> pooled;
    if (o.pool) {
        out << "Pooling identical statement columns..." << std::endl;
        run_.stage = "pooling";
        pooled = poolStatements(input_, columns_, reduction, o.outputType == OutputType::Binary,
                                characterWeights_ ? &*characterWeights_ : nullptr);
        out << "Count of pooled statement columns: " << pooled->count << std::endl;
        run_.summary.pooledColumns = pooled->count;
        run_.stage = "statements";
    }
    out << "Conversion successful. " << std::endl;
    reportWeights();
    StatementStream stream(input_, std::move(columns_), std::move(reduction), std::move(pooled),
                           std::move(characterWeights_));
    if (searchWeights_) stream.weighStatementsExactly(std::move(*searchWeights_));
    return stream;
}

}  // namespace kelvoran

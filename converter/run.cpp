/*
 * Drives one conversion. It reads the matrix, then either builds statements and writes the PHYLIP,
 * NEXUS and CSV files asked for, or, for ordered multistate input, recodes to binary and writes
 * the rows with writeCsv. In that second case it then runs a second Converter whose input argument
 * is binPath and which takes this run's output settings. Statement building and unique reduction
 * each run twice: a pass with false whose returned count sizes the buffers, then a pass with true.
 * Any std::exception becomes an error message and the run error exit code.
 */
#include <exception>
#include <string>

#include "converter/converter.h"
#include "input/matrix_reader.h"
#include "output/matrix_writers.h"
#include "output/output_names.h"
#include "statements/fractional_weights.h"
#include "statements/ordered_recoding.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "statements/unique_reduction.h"

namespace kelvoran {
namespace {
constexpr std::size_t kNameWidthForBuffers = kNameWidth;
}  // namespace

void Converter::run() {
    // Reset before the stages, so that after a failure the counts are only those this run reached.
    characterCount = 0;
    taxonCount = 0;
    outputTaxonCount = 0;
    try {
        runStages();
    } catch (const std::exception& error) {
        // A failure must not pass for a finished run: report it and end with
        // its own exit code.
        failWith(err(), std::string("Error: ") + error.what(), exit_code::kRunError);
    }
}

void Converter::runStages() {
    out() << "Source file: " << inputPath << std::endl;
    readMatrix(*this);
    // In a second run orderedCharacterCount is the first run's source character count, so
    // statementEnd has at least one entry per source character; entries added here start at -1.
    if (static_cast<std::size_t>(orderedCharacterCount) > statementEnd.size()) {
        statementEnd.resize(static_cast<std::size_t>(orderedCharacterCount), -1);
    }
    out() << "Source matrix dimensions: characters: " << characterCount << ", taxa: " << taxonCount << std::endl;
    if (inputType == InputType::OrderedMultistate) {
        runOrderedMultistate();
    } else {
        runStatements();
    }
    out() << "Done." << std::endl;
}

void Converter::runStatements() {
    outputCharacterCount = 0;
    // The counting pass's result is what reserveRowBuffers sizes from before the filling pass.
    outputCharacterCount = buildStatements(*this, false);
    out() << "Output matrix dimensions: characters: " << outputCharacterCount << ", taxa: " << outputTaxonCount
          << std::endl;
    out() << "Reserving memory for the output matrix" << std::endl;
    // Comma-separated width is needed only when CSV is written from the full rows, which
    // writeOutputFiles skips under unique reduction; the scratch row serves both unique reduction
    // and CSV.
    reserveRowBuffers(csvOutput && !uniquePerStatement, uniquePerStatement || csvOutput);
    out() << "Converting..." << std::endl;
    buildStatements(*this, true);
    out() << "result header" << std::endl;
    {
        std::string list;
        for (std::int64_t end : statementEnd) {
            list += std::to_string(end);
            list += ' ';
        }
        out() << list << std::endl;
    }
    if (uniquePerStatement) {
        uniqueStatementCount = reduceUniqueStatements(*this, false);
        out() << "Count of unique output statements: " << uniqueStatementCount << std::endl;
        out() << "Reserving memory for the unique statement matrix" << std::endl;
        reduceUniqueStatements(*this, true);
    }
    out() << "Conversion successful. " << std::endl;
    if (fractionalWeights) {
        if (nexusOutput) {
            out() << "Calculating fractional weights..." << std::endl;
            computeFractionalWeights(*this);
        } else {
            out() << "Fractional weights will not be calculated because NEXUS output is not requested." << std::endl;
        }
    }
    out() << "Writing output files..." << std::endl;
    writeOutputFiles();
}

void Converter::reserveRowBuffers(bool commaSeparated, bool fullRowScratch) {
    const std::size_t columns = static_cast<std::size_t>(outputCharacterCount);
    // Example: with commaSeparated and 100 columns the line reserves kNameWidth + 3 + 200 bytes.
    const std::size_t nameAndLineEnd = kNameWidthForBuffers + 3;
    rowBuffers.line.reserve(nameAndLineEnd + (commaSeparated ? 2 * columns : columns));
    if (fullRowScratch) rowBuffers.symbols.reserve(columns + 1);
}

void Converter::writeOutputFiles() {
    StatementRows fullRows(*this);
    // ReducedRows reads from fullRows, which is declared first and so outlives it; rows points at
    // whichever of the two is written.
    std::unique_ptr<ReducedRows> reducedRows;
    RowSource* rows = &fullRows;
    if (uniquePerStatement) {
        reducedRows = std::make_unique<ReducedRows>(fullRows, *reduction, rowBuffers.symbols);
        rows = reducedRows.get();
    }
    std::vector<std::string> names;
    if (phylipOutput || nexusOutput) names = namesForOutput(*this);
    if (phylipOutput) writePhylip(*this, *rows, names, phylipPath);
    if (nexusOutput) writeNexus(*this, *rows, names, nexusPath);
    // CSV always takes the full rows and is written only without unique reduction.
    if (csvOutput && !uniquePerStatement) writeCsv(*this, fullRows);
}

void Converter::runOrderedMultistate() {
    outputCharacterCount = 0;
    outputCharacterCount = recodeOrderedMultistate(*this, false);
    out() << "Output matrix dimensions: characters: " << outputCharacterCount << ", taxa: " << outputTaxonCount
          << std::endl;
    out() << "Reserving memory for the output matrix" << std::endl;
    // Both buffers are sized for comma-separated rows because the recoded rows go out through
    // writeCsv.
    reserveRowBuffers(true, true);
    out() << "Converting ordered multistate to binary..." << std::endl;
    recodeOrderedMultistate(*this, true);
    out() << "source column numbers" << std::endl;
    {
        std::string list;
        for (std::int32_t column : ownedSourceColumn) {
            list += std::to_string(column);
            list += ' ';
        }
        out() << list << std::endl;
    }
    out() << "Conversion successful. " << std::endl;
    out() << "Writing output files..." << std::endl;
    {
        RecodedRows recoded(*this);
        writeCsv(*this, recoded);
    }

    const char* arguments[] = {"kelvoran", binPath.c_str()};
    Converter second(2, arguments, console);
    second.outputType = outputType;
    second.uniquePerStatement = uniquePerStatement;
    second.fractionalWeights = fractionalWeights;
    second.printOutgroup = printOutgroup;
    second.phylipOutput = phylipOutput;
    second.nexusOutput = nexusOutput;
    second.csvOutput = csvOutput;
    second.binOutput = binOutput;
    second.outgroupIndex = outgroupIndex;
    // The second run borrows this run's column numbers; they outlive it because second is local to
    // this method.
    second.sourceColumn = &ownedSourceColumn;
    // Sizes statementEnd in the second run.
    second.orderedCharacterCount = characterCount;
    second.run();
}

}  // namespace kelvoran

#pragma once

// The stages a conversion runs before anything is written, shared by convert()
// (which then writes the files) and listStatements() (which tabulates the
// statements instead): the source matrix prepared, ordered characters
// recoded, and the statements counted, laid out, reduced, weighed and pooled.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/column_map.h"
#include "core/failure.h"
#include "core/matrix.h"
#include "input/input_file.h"
#include "output/output_names.h"
#include "core/kelvoran.h"
#include "statements/ordered_recoding.h"
#include "statements/pooling.h"
#include "statements/statement_plan.h"
#include "statements/unique_reduction.h"

namespace kelvoran {

// One run: its options, where it reports, and what it has made so far.
struct Run {
    // A copy: the input kind is settled, and its rules applied, once the
    // file is read.
    ConvertOptions options;
    Report& report;
    ConversionSummary summary;
    // A name warning is given once a run, whichever file gives it first.
    WarningsOnce nameWarnings;

    void checkCancelled() const { throwIfCancelled(options.cancel); }
};

// Runs body, turning how it ends into a Status.
template <typename Body>
Status runGuarded(Body&& body) {
    try {
        try {
            body();
        } catch (const std::exception& error) {
            // A failure must not pass for a finished run: it ends with its
            // own exit code.
            return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
        }
    } catch (const Failure& failure) {
        return Status{failure.code, failure.message};
    }
    return Status{};
}

// Called with the column count of the matrix about to be built, after the
// "Reserving memory" line: where the output buffers are reserved.
using ReserveColumns = std::function<void(std::int64_t columnCount)>;

// How the columns handed to the statement stage relate to the characters
// the user numbers: each column's source character (from 0) and how many
// there are. Empty columns: one column per character, in order.
struct CharacterNumbering {
    std::vector<std::int32_t> sourceOfColumn;
    std::size_t sourceCount = 0;
    const std::vector<std::int32_t>* columns() const { return sourceOfColumn.empty() ? nullptr : &sourceOfColumn; }
};

// The source matrix with the characters that take part, and its settled kind.
struct PreparedSource {
    SourceMatrix source;
    InputType kind;
    std::vector<bool> ordered;  // mixed input: per kept character
    CharacterNumbering numbering;
};

// Reads the source matrix, keeps the characters chosen, settles the input
// kind (setting run.options.inputType) and reports all that. beforeReading:
// called once the input file is open, before it is read.
PreparedSource prepareSource(Run& run, const std::function<void()>& beforeReading = {});

// Mixed input in one run: each ordered character recoded into binary
// columns taking the binary rule, each unordered one kept as it is, in
// source order.
struct MixedColumns {
    Matrix matrix;
    std::vector<std::int32_t> columnSource;  // source character of each column
    std::vector<std::uint8_t> binaryColumns;  // 1: a recoded column
    std::size_t sourceCount = 0;
};
MixedColumns mixColumns(const Matrix& m, const std::vector<bool>& ordered, const CharacterNumbering& numbering);

// What the statement stages made of one matrix.
struct BuiltStatements {
    StatementColumns columns;
    UniqueReduction reduction;                           // "-mus"
    std::optional<std::vector<float>> characterWeights;  // "-fw", when computed
    std::optional<PooledColumns> pooled;                 // "-pool"
    std::uint64_t writtenStates = 0;                     // only when files are written

    // The columns that remain after reduction or pooling; null when all do.
    const ColumnSelection* selection() const {
        if (pooled) return &pooled->kept;
        return reduction.keepsAll() ? nullptr : &reduction.kept;
    }
};

// Called, for a run that keeps every statement, with what the stages know
// before the "Reserving memory" line (the layout, the written states, the
// fractional weights): where the files' sizes are checked against the disk.
using CheckBeforeReserve = std::function<void(const BuiltStatements& built)>;

// Whether the statements go to files (the weights and checks the chosen files
// need) or to a table (fractional weights whenever "-fw" asks for them).
enum class StatementUse { WriteFiles, Tabulate };

// Counts, lays out, reduces, weighs and pools the statements of input,
// reporting the run's lines through "Conversion successful. " and the
// fractional weights' notices after it. exactSources: lastStatementColumn gets one
// entry per source character when input maps columns to them (the second run
// of ordered input keeps its longer list).
BuiltStatements buildStatements(Run& run, const StatementInput& input, bool exactSources, StatementUse use,
                                const ReserveColumns& reserve, const CheckBeforeReserve& check = {});

// Where each remaining column comes from and its weight; takes the weights
// out of built.
ColumnMap takeColumnMap(BuiltStatements& built, const StatementInput& input);
// The same, leaving built as it is.
ColumnMap columnMapOf(const BuiltStatements& built, const StatementInput& input);

// Ordered input recoded into binary characters, each column naming its
// source character, reporting the first run's lines through "Conversion
// successful. ". check: called with the recoded column count before the
// "Reserving memory" line.
RecodedMatrix recodeOrdered(Run& run, const Matrix& ordered, const CharacterNumbering& numbering,
                            const ReserveColumns& reserve, const ReserveColumns& check = {});

}  // namespace kelvoran

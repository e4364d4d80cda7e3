#pragma once

// The statements of a run, from counting them to the stream every consumer
// reads, in the order the run reports them:
//   StatementStage stage(run, input, use);   // "Output matrix dimensions"
//   ... the file sizes of a run that keeps every statement are checked ...
//   stage.announceReserve();                 // "Reserving memory ..."
//   ... the output buffers are reserved ...
//   StatementStream stream = stage.finish(); // through "Conversion successful. "

#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "converter/run.h"
#include "statements/statement_stream.h"

namespace kelvoran {

// Whether the statements go to files (the weights and checks the chosen files
// need) or to a table (fractional weights whenever "-fw" asks for them).
enum class StatementUse { WriteFiles, Tabulate };

class StatementStage {
public:
    // Counts and lays out the statements of input, and weighs them.
    // recodedColumns: ordered input, whose "result header" line lists as
    // many characters as the recoded matrix has columns.
    StatementStage(Run& run, const StatementInput& input, StatementUse use, std::int64_t recodedColumns = 0);

    std::int64_t statementCount() const { return statementCount_; }
    const StatementColumns& columns() const { return columns_; }
    const std::optional<std::vector<float>>& characterWeights() const { return characterWeights_; }
    std::uint64_t writtenStates() const { return writtenStates_; }
    // Whether every built column is written, so that the files' sizes are
    // known before any buffer is reserved.
    bool keepsEveryColumn() const;

    void announceReserve();
    // Converts, reduces and pools: the stream of the written columns.
    StatementStream finish();

private:
    void checkWrittenStates() const;
    void reportWeights();

    Run& run_;
    const StatementInput& input_;
    StatementUse use_;
    std::int64_t recodedColumns_;
    std::int64_t statementCount_ = 0;
    StatementColumns columns_;
    std::optional<std::vector<float>> characterWeights_;
    std::optional<std::vector<double>> searchWeights_;  // "-fw" with "-tree": the same in double
    bool weightsWanted_ = false;
    std::ostringstream weightsNotice_;
    std::uint64_t writtenStates_ = 0;  // only when files are written
};

}  // namespace kelvoran

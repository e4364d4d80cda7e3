#pragma once

#include <string>
#include <vector>

#include "converter/statement_consumer.h"
#include "core/report.h"
#include "output/tree_files.h"
#include "search/weighted_statement.h"

namespace kelvoran {

// The statements the tree search takes, with their weights.
class TreeSearchFeed : public StatementConsumer {
public:
    void take(const StreamedStatement& s) override {
        statements_.push_back(WeightedStatement{s.statement.pairA, s.statement.pairB, s.statement.third, s.weight});
    }
    std::vector<WeightedStatement> takeStatements() { return std::move(statements_); }

private:
    std::vector<WeightedStatement> statements_;
};

// Fails before any work when an exact search is asked for more taxa than it holds.
void checkTreeSearchSize(const ConvertOptions& options, int taxonCount);

// What the search takes besides the stream: the taxon names as read and the
// source characters converted (those -chars, -exclude and EXSET leave),
// which resampling draws from (a constant ordered character has no column
// but is still a character to draw).
struct SearchedMatrix {
    const StatementStream& stream;
    const std::vector<std::string>& names;
    std::size_t characters;
};

// Searches the trees that hold the most statement weight over the stream's
// statements, prints the search's lines and returns what its files hold
// (with resampling and -svg, theirs too); fills the summary's result.
TreeFiles searchTreesOf(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report,
                        ConversionSummary& summary);

}  // namespace kelvoran

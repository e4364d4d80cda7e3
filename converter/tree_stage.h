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

// Searches the trees that hold the most statement weight over the stream's
// statements, prints the search's lines and returns what its files hold;
// fills the summary's result. names: the taxon names as read.
TreeFiles searchTreesOf(const StatementStream& stream, const std::vector<std::string>& names,
                        const ConvertOptions& options, Report& report, ConversionSummary& summary);

}  // namespace kelvoran

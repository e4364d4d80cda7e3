#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/statement_consumer.h"
#include "core/report.h"
#include "output/tree_files.h"
#include "search/triple_table.h"

namespace kelvoran {

// The statements the tree search takes, summed per distinct triple as they
// come: the statements themselves would take far more memory than the
// matrix they are made from.
class TreeSearchFeed : public StatementConsumer {
public:
    // statementCount: how many will come (chooses the table's layout).
    TreeSearchFeed(int taxonCount, std::uint64_t statementCount) : table_(taxonCount, statementCount) {}
    void take(const StreamedStatement& s) override {
        table_.add(s.statement.pairA, s.statement.pairB, s.statement.third, s.weight);
    }
    TripleTable& table() { return table_; }

private:
    TripleTable table_;
};

// Fails before any work when an exact search is asked for more taxa than it holds.
void checkTreeSearchSize(const ConvertOptions& options, int taxonCount);

// What the search takes besides the stream: the taxon names as read (for the
// drawings), their labels as the tree files write them, and the
// source characters converted (those -chars, -exclude and EXSET leave),
// which resampling draws from (a constant ordered character has no column
// but is still a character to draw).
struct SearchedMatrix {
    const StatementStream& stream;
    const std::vector<std::string>& names;
    const std::vector<std::string>& labels;
    std::size_t characters;
};

// Searches the trees that hold the most statement weight over the stream's
// statements, prints the search's lines and returns what its files hold
// (with resampling and -svg, theirs too); fills the summary's result.
TreeFiles searchTreesOf(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report,
                        ConversionSummary& summary);

}  // namespace kelvoran

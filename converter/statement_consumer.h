#pragma once

#include "statements/statement_stream.h"

namespace kelvoran {

// Takes the statements of a run one by one, in column order: the seam at
// which a stage that is not a file (the tree search, the fit of each
// character) attaches to the statement stream.
class StatementConsumer {
public:
    virtual ~StatementConsumer() = default;
    virtual void take(const StreamedStatement& statement) = 0;
};

// Feeds every statement that takes part (a pooled group's one by one, each
// with its character's weight) to consumer.
inline void feedStatements(const StatementStream& stream, StatementConsumer& consumer) {
    stream.forEachStatement([&](const StreamedStatement& s) { consumer.take(s); });
}

}  // namespace kelvoran

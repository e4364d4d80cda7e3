#include "input/nexus_quote_watch.h"

namespace kelvoran {

void RunOnQuoteWatch::opened(NexusPosition at, std::string hint) {
    // The quote before it on its line, when there is one, is as likely the
    // unbalanced one: a stray quote pairs with the next and the one after
    // that opens the word that runs on.
    const bool quoteBeforeOnLine = lastQuote_ && lastQuote_->line == at.line;
    suspect_ = quoteBeforeOnLine ? *lastQuote_ : at;
    opened_ = at;
    hint_ = std::move(hint);
    currentRunsOn_ = false;
    lastQuote_ = at;
}

void RunOnQuoteWatch::crossedLineEnd() {
    if (!watching_ || runOn_) return;
    runOn_ = RunOn{opened_, suspect_, 0, hint_};
    currentRunsOn_ = true;
}

void RunOnQuoteWatch::closed(NexusPosition at) {
    lastQuote_ = at;
    if (currentRunsOn_) runOn_->closedLine = at.line;
    currentRunsOn_ = false;
}

void RunOnQuoteWatch::reachedEndOfFile() {
    if (currentRunsOn_) runOn_.reset();
    currentRunsOn_ = false;
}

NexusProblem RunOnQuoteWatch::explain(std::string_view reason, NexusPosition at) const {
    if (!runOn_) return {std::string(reason), at};
    std::string explained = "a quoted word runs on from line " + std::to_string(runOn_->opened.line) + " to line " +
                            std::to_string(runOn_->closedLine) + ", then at line " + std::to_string(at.line) + ": " +
                            std::string(reason) + "; a quote may be unbalanced on line " +
                            std::to_string(runOn_->suspect.line);
    if (!runOn_->hint.empty()) explained += "; " + runOn_->hint;
    return {std::move(explained), runOn_->suspect};
}

}  // namespace kelvoran

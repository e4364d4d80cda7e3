#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/nexus_position.h"

namespace kelvoran {

// The names of a list (MATRIX rows, TAXLABELS, CHARSTATELABELS...) each stay
// on one line, so a quoted name of one that runs on over a line end is the
// first sign of an unbalanced quote: a stray apostrophe ("Smith's_frog") or
// a name whose closing quote is missing. The quotes after it pair wrongly,
// and reading fails lines later; that failure is then reported on the line
// where the word opened, at the quote before it there (the word's own when
// it is the line's first), the likely fault. Elsewhere a quoted word may
// hold line ends (notes, titles) and is not watched.
class RunOnQuoteWatch {
public:
    void setWatching(bool watching) { watching_ = watching; }

    // A quoted word opens at `at`; hint is said with its failure should it
    // run on (empty for none).
    void opened(NexusPosition at, std::string hint);
    // The word that opened last reads over a line end.
    void crossedLineEnd();
    // ... and ends with its closing quote at `at`.
    void closed(NexusPosition at);
    // The word that opened last runs to the end of the file: that failure is
    // its own, said where it opened.
    void reachedEndOfFile();
    // A matrix read in full: its names and the lists before it held no
    // unbalanced quote.
    void forget() {
        runOn_.reset();
        currentRunsOn_ = false;
    }

    // The failure of reason at `at`, as the run-on word explains it.
    NexusProblem explain(std::string_view reason, NexusPosition at) const;

private:
    struct RunOn {
        NexusPosition opened;
        NexusPosition suspect;
        std::int64_t closedLine = 0;
        std::string hint;
    };
    bool watching_ = false;
    std::optional<NexusPosition> lastQuote_;
    NexusPosition opened_;
    NexusPosition suspect_;
    std::string hint_;
    bool currentRunsOn_ = false;
    std::optional<RunOn> runOn_;
};

}  // namespace kelvoran

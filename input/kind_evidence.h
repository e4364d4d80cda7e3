#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/report.h"

namespace kelvoran {

// A cell of a text matrix that holds a word but no state of the kind read.
struct WordWithoutState {
    std::string word;
    std::int32_t taxon = 0;      // row from 0
    std::int32_t character = 0;  // from 1
};

// Watches the cells of a text matrix as they are decoded: whether any is a
// state, and the first that holds a word ("?", "-" and "." are no words)
// while none is. A DNA matrix read as numbers decodes every cell as missing
// without a message; this is what tells the user.
class KindEvidence {
public:
    void note(std::string_view field, std::int8_t value, std::int32_t taxon, std::int32_t character) {
        if (sawState_) return;
        if (value >= 0) {
            sawState_ = true;
        } else if (!firstWord_ && isWord(field)) {
            firstWord_ = WordWithoutState{std::string(field), taxon, character};
        }
    }

    // The first word, when no cell was a state.
    std::optional<WordWithoutState> wordWithoutState() const { return sawState_ ? std::nullopt : firstWord_; }

private:
    static bool isWord(std::string_view field);

    bool sawState_ = false;
    std::optional<WordWithoutState> firstWord_;
};

// "Warning: no cell of the matrix is a state under KIND (first such cell
// 'A', taxon T, character C); is the input kind right? (-idna, -ip)", T the
// taxon's name, when cell is set.
void warnIfNoCellIsAState(const std::optional<WordWithoutState>& cell, const std::string& taxonName,
                          std::string_view kindOption, Report& report);

}  // namespace kelvoran

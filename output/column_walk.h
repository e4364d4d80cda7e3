#pragma once

#include <cstdint>
#include <vector>

namespace kelvoran {

// Maps statement columns, visited in ascending order, to the 1-based number
// of the source character whose block holds them, by walking statementEnd.
class ColumnWalk {
public:
    explicit ColumnWalk(const std::vector<std::int64_t>& statementEnd) : ends_(statementEnd) {}

    std::size_t characterNumberOf(std::int64_t column) {
        while (column > lastEnd_ && cursor_ < ends_.size()) lastEnd_ = ends_[cursor_++];
        return cursor_;
    }

private:
    const std::vector<std::int64_t>& ends_;
    std::size_t cursor_ = 0;
    std::int64_t lastEnd_ = -1;
};

}  // namespace kelvoran

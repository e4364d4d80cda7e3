#pragma once

#include <cstdint>
#include <vector>

#include "core/column_selection.h"

namespace kelvoran {

// For each written column: the source character it was built from and, once
// weights exist, its weight. Columns of one character are adjacent, so the
// map is a list of blocks.
struct ColumnMap {
    struct Block {
        std::int64_t end;              // one past the block's last column
        std::int32_t sourceCharacter;  // from 0
    };
    enum class Weights {
        None,
        PerCharacter,  // fractional weights of the source characters
        PerColumn,     // pooled columns: summed weights
    };

    std::vector<Block> blocks;
    std::int64_t columnCount = 0;
    Weights weights = Weights::None;
    std::vector<float> characterWeights;  // PerCharacter
    std::vector<double> columnWeights;    // PerColumn
    bool fractional = false;              // PerColumn: sums of fractional weights, else counts

    // The written columns are those selected (all when selection is null) of
    // the matrix whose characters end where lastStatementColumn says.
    static ColumnMap fromLastStatementColumns(const std::vector<std::int64_t>& lastStatementColumn,
                                      const ColumnSelection* selection);

    // Weight of a written column as a number (1 without weights).
    double weightOf(std::int64_t column, std::int32_t sourceCharacter) const;
};

// Visits written columns in ascending order and tells each one's block.
class ColumnCursor {
public:
    explicit ColumnCursor(const ColumnMap& map) : map_(&map) {}
    // Source character (from 0) of column, which must not be below the last one asked for.
    std::int32_t sourceCharacterOf(std::int64_t column) {
        while (block_ < map_->blocks.size() && column >= map_->blocks[block_].end) ++block_;
        return block_ < map_->blocks.size() ? map_->blocks[block_].sourceCharacter : -1;
    }

private:
    const ColumnMap* map_;
    std::size_t block_ = 0;
};


}  // namespace kelvoran

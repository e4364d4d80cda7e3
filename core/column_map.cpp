/*
 * Builds a ColumnMap from each source character's last statement column and looks up a written
 * column's weight by the map's weight mode. Each block stores a running end column rather than a
 * length, so ColumnCursor can walk blocks in order.
 */
#include "core/column_map.h"

#include <bit>

namespace kelvoran {
namespace {

std::int64_t countSelected(const ColumnSelection& selection, std::int64_t from, std::int64_t to) {
    std::int64_t count = 0;
    const std::vector<std::uint64_t>& words = selection.words();
    while (from < to && (from & 63) != 0) count += selection.selected(from++) ? 1 : 0;
    for (; from + 64 <= to; from += 64) count += std::popcount(words[static_cast<std::size_t>(from >> 6)]);
    while (from < to) count += selection.selected(from++) ? 1 : 0;
    return count;
}

}  // namespace

ColumnMap ColumnMap::fromLastStatementColumns(const std::vector<std::int64_t>& lastStatementColumn,
                                      const ColumnSelection* selection) {
    ColumnMap map;
    std::int64_t start = 0;
    for (std::size_t c = 0; c < lastStatementColumn.size(); ++c) {
        const std::int64_t last = lastStatementColumn[c];
        // A last column below start means the character has no columns of its own. Example:
        // lastStatementColumn {2, 2, 5} with no selection gives character 0 three columns (0..2),
        // skips character 1, and gives character 2 three columns, so the blocks are {3,0} and
        // {6,2}.
        if (last < start) continue;
        const std::int64_t written = selection == nullptr ? last + 1 - start : countSelected(*selection, start, last + 1);
        start = last + 1;
        // A character with no selected columns gets no block.
        if (written == 0) continue;
        map.columnCount += written;
        map.blocks.push_back({map.columnCount, static_cast<std::int32_t>(c)});
    }
    return map;
}

double ColumnMap::weightOf(std::int64_t column, std::int32_t sourceCharacter) const {
    switch (weights) {
        case Weights::None: return 1.0;
        case Weights::PerCharacter: return characterWeights[static_cast<std::size_t>(sourceCharacter)];
        case Weights::PerColumn: return columnWeights[static_cast<std::size_t>(column)];
    }
    return 1.0;
}

}  // namespace kelvoran

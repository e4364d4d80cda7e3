#pragma once

#include <cstdint>
#include <vector>

#include "core/row_source.h"

namespace kelvoran {

// A set of the statement matrix's columns, one bit per column.
class ColumnSelection {
public:
    ColumnSelection() = default;
    explicit ColumnSelection(std::int64_t columns)
        : bits_(static_cast<std::size_t>((columns + 63) / 64), 0), columns_(columns) {}

    void select(std::int64_t column) { bits_[static_cast<std::size_t>(column >> 6)] |= 1ull << (column & 63); }
    void selectRange(std::int64_t from, std::int64_t to) {
        for (std::int64_t c = from; c < to; ++c) select(c);
    }
    bool selected(std::int64_t column) const {
        return (bits_[static_cast<std::size_t>(column >> 6)] >> (column & 63)) & 1u;
    }
    std::int64_t columnCount() const { return columns_; }
    const std::vector<std::uint64_t>& words() const { return bits_; }

private:
    std::vector<std::uint64_t> bits_;
    std::int64_t columns_ = 0;
};

// How the selected cells are moved together: eight at a time with the
// processor's bit extraction where it has it, else one by one.
enum class Compaction { Fastest, ByteWise };

// The statement matrix reduced to the selected columns, in column order.
class SelectedRows : public RowSource {
public:
    SelectedRows(RowSource& full, const ColumnSelection& selection, std::int64_t selectedCount,
                 Compaction compaction = Compaction::Fastest)
        : full_(full), selection_(selection), selectedCount_(selectedCount), compaction_(compaction) {}
    int rowCount() const override { return full_.rowCount(); }
    std::int64_t columnCount() const override { return selectedCount_; }
    // The full row is built in the destination and the selected columns are
    // moved to its front, so no second row of the full width is held.
    std::int64_t fillWidth() const override { return full_.fillWidth(); }
    void beginPass() override { full_.beginPass(); }
    void fillRow(int r, char* destination) override;

private:
    RowSource& full_;
    const ColumnSelection& selection_;
    std::int64_t selectedCount_;
    Compaction compaction_;
};

}  // namespace kelvoran

#pragma once

#include <array>
#include <vector>

#include "core/row_source.h"

namespace kelvoran {

// The rows of another source with every symbol translated by a table. The
// source keeps its own buffer, so it may still rewrite only the cells that
// change from row to row; the translation is then applied to the whole row.
class TranslatedRows : public RowSource {
public:
    TranslatedRows(RowSource& rows, const std::array<char, 256>& table)
        : rows_(rows), table_(table), ours_(static_cast<std::size_t>(rows.fillWidth()) + 1) {}

    int rowCount() const override { return rows_.rowCount(); }
    std::int64_t columnCount() const override { return rows_.columnCount(); }
    void beginPass() override { rows_.beginPass(); }
    void fillRow(int r, char* destination) override {
        rows_.fillRow(r, ours_.data());
        translate(destination);
    }
    void refillRow(int r, char* destination) override {
        rows_.refillRow(r, ours_.data());
        translate(destination);
    }

private:
    void translate(char* destination) const {
        const std::int64_t columns = rows_.columnCount();
        for (std::int64_t j = 0; j < columns; ++j) {
            destination[j] = table_[static_cast<unsigned char>(ours_[static_cast<std::size_t>(j)])];
        }
    }

    RowSource& rows_;
    std::array<char, 256> table_;
    std::vector<char> ours_;
};

}  // namespace kelvoran

#pragma once

// The statement columns of a conversion as one stream. Which columns are
// written (every one, those "-mus" keeps, or the pooled ones) is settled
// when the stream is made; every consumer (the files, a table of the
// statements, the tree search, the fit of each character) then reads the
// same columns, with the same source characters and weights.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/column_map.h"
#include "core/column_selection.h"
#include "core/row_source.h"
#include "statements/pooling.h"
#include "statements/statement_plan.h"
#include "statements/statement_walk.h"
#include "statements/unique_reduction.h"

namespace kelvoran {

// Which of the built columns are written.
enum class WrittenColumns {
    All,
    Unique,  // those "-mus" keeps
    Pooled,  // one per group of identical statements ("-pool")
};

// One statement as a consumer sees it.
struct StreamedStatement {
    const Statement& statement;
    std::int32_t sourceCharacter;  // from 0, as the user numbers the characters
    double weight;                 // 1 without weights; a pooled column: its group's sum
};

// Where each of the columns selection keeps (all when null) comes from, and
// its weight when characterWeights (per column of the matrix converted) are
// given.
ColumnMap mapColumns(const StatementInput& input, const std::vector<std::int64_t>& lastStatementColumn,
                     const ColumnSelection* selection, const std::vector<float>* characterWeights);

class StatementStream {
public:
    // characterWeights: per column of the matrix converted, when computed.
    StatementStream(const StatementInput& input, StatementColumns columns, UniqueReduction reduction,
                    std::optional<PooledColumns> pooled, std::optional<std::vector<float>> characterWeights);

    WrittenColumns written() const { return written_; }
    const StatementInput& input() const { return input_; }
    const StatementColumns& columns() const { return columns_; }
    // The built columns written; null when all are.
    const ColumnSelection* selection() const;
    // Where each written column comes from and its weight.
    const ColumnMap& columnMap() const { return columnMap_; }
    std::int64_t columnCount() const { return columnMap_.columnCount; }
    bool weighted() const { return characterWeights_.has_value(); }

    // The same weights in double precision (the tree search's, so that equal
    // fractions sum equal), given to the statements forEachStatement visits
    // instead of the files' single-precision ones.
    void weighStatementsExactly(std::vector<double> weights) { exactWeights_ = std::move(weights); }

    // Calls visit(StreamedStatement) for every written column, in column order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        ColumnCursor cursor(columnMap_);
        std::int64_t written = 0;
        walk(selection(), [&](const Statement& s, const CharacterLayout&) {
            const std::int32_t source = cursor.sourceCharacterOf(written);
            visit(StreamedStatement{s, source, columnMap_.weightOf(written, source)});
            ++written;
        });
    }

    // Calls visit(StreamedStatement) for every statement that takes part, in
    // column order, each with its own character's weight: the same as
    // forEach, but a pooled group's statements one by one.
    template <typename Visit>
    void forEachStatement(Visit&& visit) const {
        const ColumnSelection* kept = columnsKeptByReduction();
        walk(kept, [&](const Statement& s, const CharacterLayout& layout) {
            visit(StreamedStatement{s, sourceCharacterOf(layout), statementWeight(layout)});
        });
    }

    // Whether forEachStatement visits every statement the characters make
    // (no "-mus" reduction leaves one out).
    bool takesEveryStatement() const { return reduction_.keepsAll(); }
    // The weight forEachStatement gives each statement of this character.
    double statementWeight(const CharacterLayout& layout) const;
    // The user's character (from 0) this laid-out character's statements come from.
    std::int32_t sourceCharacterOf(const CharacterLayout& layout) const;

    // The rows of the written columns; takes the pooled statements, so it is
    // called once.
    std::unique_ptr<RowSource> takeRows(bool binaryOutput, bool outgroupRow);

private:
    template <typename Visit>
    void walk(const ColumnSelection* selection, Visit&& visit) const {
        StatementWalk statements(input_.matrix, columns_.plan);
        for (const CharacterLayout& layout : columns_.plan.characters) {
            statements.forEachColumn(layout, [&](const Statement& s, std::int64_t column) {
                if (selection == nullptr || selection->selected(column)) visit(s, layout);
            });
        }
    }

    const ColumnSelection* columnsKeptByReduction() const { return reduction_.keepsAll() ? nullptr : &reduction_.kept; }
    ColumnMap makeColumnMap();

    const StatementInput& input_;
    StatementColumns columns_;
    UniqueReduction reduction_;
    std::optional<PooledColumns> pooled_;
    std::optional<std::vector<float>> characterWeights_;
    std::optional<std::vector<double>> exactWeights_;
    WrittenColumns written_;
    ColumnMap columnMap_;
};

}  // namespace kelvoran

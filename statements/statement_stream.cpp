/*
 * Builds a statement stream's column map and its row sources from the built columns, the
 * reduction, the pooling and the weights. The constructor first settles which columns are written:
 * pooled columns take precedence, then the reduction's kept columns. Only then does it build the
 * column map, which reads that choice through selection(). takeRows either hands out the pooled
 * statements or wraps full statement rows in the kept selection.
 */
#include "statements/statement_stream.h"

#include "statements/pooled_rows.h"
#include "statements/statement_rows.h"

namespace kelvoran {
namespace {

// The written rows cut out of the full ones, which they own.
class SelectedStatementRows : public SelectedRows {
public:
    // The base takes a reference to *full before full_ takes ownership. Moving the pointer does
    // not move the rows, so that reference stays valid for this object's life.
    SelectedStatementRows(std::unique_ptr<RowSource> full, const ColumnSelection& selection, std::int64_t count)
        : SelectedRows(*full, selection, count), full_(std::move(full)) {}

private:
    std::unique_ptr<RowSource> full_;
};

}  // namespace

StatementStream::StatementStream(const StatementInput& input, StatementColumns columns, UniqueReduction reduction,
                                 std::optional<PooledColumns> pooled,
                                 std::optional<std::vector<float>> characterWeights)
    : input_(input),
      columns_(std::move(columns)),
      reduction_(std::move(reduction)),
      pooled_(std::move(pooled)),
      characterWeights_(std::move(characterWeights)),
      written_(pooled_ ? WrittenColumns::Pooled : reduction_.keepsAll() ? WrittenColumns::All : WrittenColumns::Unique),
      columnMap_(makeColumnMap()) {}

const ColumnSelection* StatementStream::selection() const {
    switch (written_) {
        case WrittenColumns::All: return nullptr;
        case WrittenColumns::Unique: return &reduction_.kept;
        case WrittenColumns::Pooled: return &pooled_->kept;
    }
    // Reached only for a value outside WrittenColumns.
    return nullptr;
}

std::int32_t StatementStream::sourceCharacterOf(const CharacterLayout& layout) const {
    const std::vector<std::int32_t>* sources = input_.sourceCharacterOfColumn;
    return sources != nullptr ? (*sources)[static_cast<std::size_t>(layout.character)] : layout.character;
}

double StatementStream::statementWeight(const CharacterLayout& layout) const {
    // The weights are per column of the matrix converted.
    const auto column = static_cast<std::size_t>(layout.character);
    // Exact weights given by weighStatementsExactly take precedence; without any weights, each
    // statement counts 1.
    if (exactWeights_) return (*exactWeights_)[column];
    return characterWeights_ ? (*characterWeights_)[column] : 1.0;
}

ColumnMap mapColumns(const StatementInput& input, const std::vector<std::int64_t>& lastStatementColumn,
                     const ColumnSelection* selection, const std::vector<float>* characterWeights) {
    ColumnMap map = ColumnMap::fromLastStatementColumns(lastStatementColumn, selection);
    if (characterWeights == nullptr) return map;
    map.weights = ColumnMap::Weights::PerCharacter;
    const std::vector<std::int32_t>* sources = input.sourceCharacterOfColumn;
    if (sources == nullptr) {
        map.characterWeights = *characterWeights;
        return map;
    }
    // The map names each block by its source character.
    map.characterWeights.assign(lastStatementColumn.size(), 0.0f);
    for (std::size_t p = 0; p < sources->size() && p < characterWeights->size(); ++p) {
        map.characterWeights[static_cast<std::size_t>((*sources)[p])] = (*characterWeights)[p];
    }
    return map;
}

ColumnMap StatementStream::makeColumnMap() {
    if (!pooled_) {
        return mapColumns(input_, columns_.lastStatementColumn, selection(),
                          characterWeights_ ? &*characterWeights_ : nullptr);
    }
    // Pooled columns carry per-column weights, moved out of pooled_; fractional records whether
    // character weights were given.
    ColumnMap map = mapColumns(input_, columns_.lastStatementColumn, selection(), nullptr);
    map.weights = ColumnMap::Weights::PerColumn;
    map.columnWeights = std::move(pooled_->weights);
    map.fractional = characterWeights_.has_value();
    return map;
}

std::unique_ptr<RowSource> StatementStream::takeRows(bool binaryOutput, bool outgroupRow) {
    if (pooled_) {
        // Pooled rows are written from the pooled statements, not cut out of
        // the full rows.
        auto rows = std::make_unique<PooledRows>(pooled_->statements, input_.matrix.taxonCount(), outgroupRow, binaryOutput);
        // Emptying the pooled statements makes this a one-time call; a later call would get rows
        // built from no statements.
        pooled_->statements = {};
        return rows;
    }
    // The rows refer to columns_.plan, so they must not outlive this stream.
    auto full = std::make_unique<StatementRows>(input_.matrix, columns_.plan, binaryOutput, outgroupRow);
    if (const ColumnSelection* kept = selection()) {
        return std::make_unique<SelectedStatementRows>(std::move(full), *kept, columnMap_.columnCount);
    }
    return full;
}

}  // namespace kelvoran

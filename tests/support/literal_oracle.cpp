/*
 * Builds three-taxon statement columns from a state matrix by brute force, recodes ordered
 * characters into binary columns, and drops repeated columns within each character's block.
 * recodeOrdered's sourceCharacterOfColumn can be passed back to buildStatements so that binary
 * columns count under their ordered character. The lastStatementColumn that buildStatements fills
 * then marks where each block ends for reduceUnique.
 */
#include "support/literal_oracle.h"

#include <algorithm>
#include <string_view>

namespace kelvoran::oracle {
namespace {

// For multistate output a state indexes this string directly, so every state must be below its
// length.
constexpr std::string_view kSymbols = "0123456789:<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool sameColumn(const std::vector<std::string>& rows, std::int64_t a, std::int64_t b) {
    for (const std::string& row : rows) {
        if (row[static_cast<std::size_t>(a)] != row[static_cast<std::size_t>(b)]) return false;
    }
    return true;
}

}  // namespace

StatementMatrix buildStatements(const StatementInput& in) {
    const int taxa = static_cast<int>(in.rows.size());
    StatementMatrix m;
    m.rows.assign(static_cast<std::size_t>(taxa + (in.outRow ? 1 : 0)), std::string());
    // -1 means the entry has no statement. Each column found overwrites its owner's entry, so the
    // entry ends as the index of that owner's last column.
    m.lastStatementColumn.assign(std::max(in.statementEndSize, static_cast<std::size_t>(in.characterCount)), -1);
    if (in.outgroupIndex != -1) m.outgroupStatementCount.assign(static_cast<std::size_t>(in.characterCount), 0);
    auto state = [&](int taxon, int p) {
        return in.rows[static_cast<std::size_t>(taxon)][static_cast<std::size_t>(p)];
    };

    for (int p = 0; p < in.characterCount; ++p) {
        int g = in.outgroupIndex != -1 ? state(in.outgroupIndex, p) : 0;
        for (int i = 0; i < taxa; ++i) {
            int b = state(i, p);
            // With binary input only states from 1 up open a pair, so 0 groups nothing. Example:
            // binary states 0,0,1 give no column, since the 0s never open and the 1 has no
            // partner.
            bool opens = in.binaryInput ? b > 0 : b >= 0;
            if (!opens) continue;
            for (int j = i + 1; j < taxa; ++j) {
                if (state(j, p) != b) continue;
                for (int t = 0; t < taxa; ++t) {
                    if (t == i || t == j) continue;
                    int c = state(t, p);
                    // The third taxon must be known and differ from the pair; with an outgroup it
                    // must also have the outgroup's state.
                    if (c == b || c < 0) continue;
                    if (in.outgroupIndex != -1 && c != g) continue;
                    char pairSymbol = in.binaryOutput ? '1' : kSymbols[static_cast<std::size_t>(b)];
                    char thirdSymbol = in.binaryOutput ? '0' : kSymbols[static_cast<std::size_t>(c)];
                    // Example: binary states 1,1,0 with binary output give one column reading
                    // 1,1,0 down the rows; any further taxon gets '?'.
                    for (int r = 0; r < taxa; ++r) {
                        char symbol = '?';
                        if (r == i || r == j) symbol = pairSymbol;
                        if (r == t) symbol = thirdSymbol;
                        m.rows[static_cast<std::size_t>(r)].push_back(symbol);
                    }
                    if (in.outRow) m.rows[static_cast<std::size_t>(taxa)].push_back(thirdSymbol);
                    std::size_t owner = static_cast<std::size_t>(p);
                    if (in.sourceCharacterOfColumn != nullptr) owner = static_cast<std::size_t>((*in.sourceCharacterOfColumn)[owner]);
                    m.lastStatementColumn[owner] = m.columnCount;
                    m.columnCharacter.push_back(static_cast<std::int64_t>(owner));
                    if (in.outgroupIndex != -1) ++m.outgroupStatementCount[static_cast<std::size_t>(p)];
                    ++m.columnCount;
                }
            }
        }
    }
    return m;
}

Recoding recodeOrdered(const StateRows& rows, int characterCount) {
    Recoding r;
    r.binaryRows.assign(rows.size(), {});
    r.symbols.assign(rows.size(), std::string());
    for (int p = 0; p < characterCount; ++p) {
        int n = 0;
        for (const auto& row : rows) n = std::max<int>(n, row[static_cast<std::size_t>(p)]);
        // A character whose highest state is n becomes n columns, with column k scoring 1 where
        // the state exceeds k. Example: states 0,2,1 give columns 0,1,1 and 0,1,0, and a character
        // with no state above 0 gives none.
        for (int k = 0; k < n; ++k) {
            r.sourceCharacterOfColumn.push_back(p);
            for (std::size_t j = 0; j < rows.size(); ++j) {
                int s = rows[j][static_cast<std::size_t>(p)];
                std::int8_t value = s < 0 ? -1 : (k < s ? 1 : 0);
                r.binaryRows[j].push_back(value);
                r.symbols[j].push_back(value < 0 ? '?' : static_cast<char>('0' + value));
            }
        }
    }
    return r;
}

Reduction reduceUnique(const std::vector<std::string>& rows, const std::vector<std::int64_t>& lastStatementColumn) {
    Reduction reduction;
    reduction.rows.assign(rows.size(), std::string());
    std::int64_t blockStart = 0;
    for (std::size_t c = 0; c < lastStatementColumn.size(); ++c) {
        const std::int64_t last = lastStatementColumn[c];
        if (last < 0) continue;
        // Each non-negative entry closes a block that begins right after the previous one, so
        // these entries must rise with c.
        for (std::int64_t i = blockStart; i <= last; ++i) {
            std::int64_t match = -1;
            // Only the first equal later column is recorded. Of a set of equal columns the last is
            // the one kept, since it has no later match.
            for (std::int64_t k = i + 1; k <= last && match < 0; ++k) {
                if (sameColumn(rows, i, k)) match = k;
            }
            if (match >= 0) {
                reduction.removals.push_back({i, static_cast<std::int64_t>(c), match});
                continue;
            }
            for (std::size_t r = 0; r < rows.size(); ++r)
                reduction.rows[r].push_back(rows[r][static_cast<std::size_t>(i)]);
        }
        blockStart = last + 1;
    }
    return reduction;
}

}  // namespace kelvoran::oracle

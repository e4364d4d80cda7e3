#include "search/triple_index.h"

#include <algorithm>
#include <tuple>

namespace kelvoran {

namespace {

enum class Role : std::uint8_t { Third, WithX, WithY };

struct Record {
    std::int32_t taxon, x, y;
    Role role;
    double weight;
};

// The statement (taxon,partner|other) seen from taxon.
Record pairRecord(std::int32_t taxon, std::int32_t partner, std::int32_t other, double weight) {
    return partner < other ? Record{taxon, partner, other, Role::WithX, weight}
                           : Record{taxon, other, partner, Role::WithY, weight};
}

}  // namespace

TripleIndex::TripleIndex(const StatementSet& statements) : taxonCount_(statements.taxonCount) {
    std::vector<Record> records;
    records.reserve(statements.statements.size() * 3);
    for (const auto& s : statements.statements) {
        records.push_back({s.third, s.pairA, s.pairB, Role::Third, s.weight});
        records.push_back(pairRecord(s.pairA, s.pairB, s.third, s.weight));
        records.push_back(pairRecord(s.pairB, s.pairA, s.third, s.weight));
    }
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.taxon, a.x, a.y) < std::tie(b.taxon, b.x, b.y);
    });

    start_.assign(static_cast<std::size_t>(taxonCount_) + 1, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        const bool sameTriple = i > 0 && records[i - 1].taxon == r.taxon && records[i - 1].x == r.x && records[i - 1].y == r.y;
        if (!sameTriple) {
            entries_.push_back({r.x, r.y, 0, 0, 0});
            ++start_[static_cast<std::size_t>(r.taxon) + 1];
        }
        auto& e = entries_.back();
        (r.role == Role::Third ? e.third : r.role == Role::WithX ? e.withX : e.withY) += r.weight;
    }
    for (std::size_t t = 1; t < start_.size(); ++t) start_[t] += start_[t - 1];
}

}  // namespace kelvoran

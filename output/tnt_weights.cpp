#include "output/tnt_weights.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kelvoran {
namespace {

// Beyond this many distinct weights the scales are not compared on every
// distinct value; the finest scale is taken instead.
constexpr std::size_t kMaxDistinctWeights = 1 << 16;

// Runs of equal weight held before they are written. Past this many the
// commands written so far cover a block of columns, and the next block gets
// its own commands, so that memory stays bounded for any column count.
constexpr std::size_t kMaxHeldRuns = 1 << 18;

constexpr std::size_t kCommandLineLength = 100;

double relativeError(double weight, double scale, std::int64_t integer) {
    return std::fabs(static_cast<double>(integer) / scale - weight) / weight;
}

struct ColumnRun {
    std::int64_t first;
    std::int64_t last;
};

void writeCommandsForWeight(const std::function<void(std::string_view)>& write, std::int64_t weight,
                            const std::vector<ColumnRun>& runs) {
    std::string head = weight == 0 ? "ccode ]" : "ccode /";
    if (weight != 0) head += std::to_string(weight);
    std::string line = head;
    for (const ColumnRun& run : runs) {
        std::string item = std::to_string(run.first);
        if (run.last > run.first) {
            item += '.';
            item += std::to_string(run.last);
        }
        if (line.size() > head.size() && line.size() + 1 + item.size() > kCommandLineLength) {
            line += ";\r\n";
            write(line);
            line = head;
        }
        line += ' ';
        line += item;
    }
    line += ";\r\n";
    write(line);
}

}  // namespace

std::int64_t TntWeightScale::integerWeight(double weight) const {
    if (!(weight > 0)) return 0;
    const double scaledWeight = std::round(weight * scale);
    if (scaledWeight < 1) return 1;  // a weight that is there must not vanish
    if (scaledWeight > static_cast<double>(kTntMaxWeight)) return kTntMaxWeight;
    return static_cast<std::int64_t>(scaledWeight);
}

TntWeightScale chooseTntWeightScale(const TntWeights& weights) {
    double largest = 0;
    bool integral = true;
    std::unordered_set<double> distinct;
    bool tooManyDistinct = false;
    for (std::int64_t j = 0; j < weights.columnCount; ++j) {
        const double w = weights.weightOf(j);
        if (!(w > 0)) continue;
        largest = std::max(largest, w);
        if (w != std::floor(w)) integral = false;
        if (!tooManyDistinct) {
            distinct.insert(w);
            if (distinct.size() > kMaxDistinctWeights) {
                tooManyDistinct = true;
                distinct.clear();
            }
        }
    }
    TntWeightScale best;
    if (largest == 0) return best;
    if (!weights.fractional && integral && largest <= static_cast<double>(kTntMaxWeight)) return best;

    best.scaled = true;
    best.largestRelativeError = INFINITY;
    auto errorAt = [&](double scale) {
        TntWeightScale candidate;
        candidate.scaled = true;
        candidate.scale = scale;
        double error = 0;
        if (tooManyDistinct) {
            for (std::int64_t j = 0; j < weights.columnCount; ++j) {
                const double w = weights.weightOf(j);
                if (w > 0) error = std::max(error, relativeError(w, scale, candidate.integerWeight(w)));
            }
        } else {
            for (double w : distinct) error = std::max(error, relativeError(w, scale, candidate.integerWeight(w)));
        }
        candidate.largestRelativeError = error;
        return candidate;
    };
    if (tooManyDistinct) return errorAt(static_cast<double>(kTntMaxWeight) / largest);
    // Errors that differ only by floating-point noise count as a tie.
    constexpr double kTie = 1e-12;
    for (std::int64_t k = 1; k <= kTntMaxWeight; ++k) {
        const TntWeightScale candidate = errorAt(static_cast<double>(k) / largest);
        if (candidate.largestRelativeError < best.largestRelativeError - kTie) best = candidate;
    }
    return best;
}

namespace {

// Gathers maximal runs of consecutive columns of one integer weight and
// writes the commands for them, a block at a time.
class WeightCommands {
public:
    explicit WeightCommands(const std::function<void(std::string_view)>& write) : write_(write) {}

    // Columns first to last, all of integer weight weight; in column order.
    void add(std::int64_t weight, std::int64_t first, std::int64_t last) {
        if (weight == runWeight_ && run_.last == first - 1) {
            run_.last = last;
            return;
        }
        if (run_.last >= run_.first) {
            runsByWeight_[runWeight_].push_back(run_);
            if (++heldRuns_ >= kMaxHeldRuns) flush();
        }
        runWeight_ = weight;
        run_ = ColumnRun{first, last};
    }

    void finish() {
        if (run_.last >= run_.first) runsByWeight_[runWeight_].push_back(run_);
        flush();
    }

private:
    void flush() {
        for (const auto& [weight, runs] : runsByWeight_) {
            if (weight != 1) writeCommandsForWeight(write_, weight, runs);
        }
        runsByWeight_.clear();
        heldRuns_ = 0;
    }

    const std::function<void(std::string_view)>& write_;
    std::map<std::int64_t, std::vector<ColumnRun>> runsByWeight_;
    std::size_t heldRuns_ = 0;
    std::int64_t runWeight_ = -1;
    ColumnRun run_{0, -1};
};

}  // namespace

void writeTntWeightCommands(const std::function<void(std::string_view)>& write, const TntWeights& weights,
                            const TntWeightScale& scale) {
    WeightCommands commands(write);
    for (std::int64_t j = 0; j < weights.columnCount; ++j) commands.add(scale.integerWeight(weights.weightOf(j)), j, j);
    commands.finish();
}

void writeTntWeightCommands(const std::function<void(std::string_view)>& write,
                            const std::vector<TntWeightSpan>& spans, const TntWeightScale& scale) {
    WeightCommands commands(write);
    for (const TntWeightSpan& span : spans) commands.add(scale.integerWeight(span.weight), span.first, span.last);
    commands.finish();
}

}  // namespace kelvoran

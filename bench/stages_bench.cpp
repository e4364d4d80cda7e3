// Micro-benchmarks of the hot stages of a conversion, on matrices held in
// memory: the statement count, the layout, row generation, the "-mus"
// reduction, the writers and the reader.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_converter.h"
#include "converter/converter.h"
#include "input/matrix_reader.h"
#include "output/matrix_writers.h"
#include "output/output_names.h"
#include "random_matrix.h"
#include "statements/ordered_recoding.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "statements/unique_reduction.h"

namespace kelvoran::bench {
namespace {

// Reports go nowhere.
std::unique_ptr<Converter> makeConverter(std::vector<const char*> options = {}) {
    std::vector<const char*> arguments = {"kelvoran", "bench.txt"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return quietConverter(arguments);
}

// Fills the converter's source matrix the way the reader would leave it.
void fillSource(Converter& c, const MatrixShape& shape) {
    Random random(shape.seed);
    c.taxonCount = static_cast<std::int32_t>(shape.taxa);
    c.characterCount = static_cast<std::int32_t>(shape.characters);
    c.outputTaxonCount = c.taxonCount + (c.printOutgroup ? 1 : 0);
    for (long t = 0; t < shape.taxa; ++t) {
        auto& row = c.sourceRows[static_cast<std::size_t>(t)];
        row.resize(static_cast<std::size_t>(shape.characters));
        for (auto& state : row) state = static_cast<std::int8_t>(drawState(random, shape));
        c.taxonNames[static_cast<std::size_t>(t)] = taxonName(t);
    }
    c.taxonNames[static_cast<std::size_t>(shape.taxa)] = "Out";
    for (int i = 0; i < c.outputTaxonCount; ++i) c.taxonNames[static_cast<std::size_t>(i)].resize(75, ' ');
    c.statementEnd.assign(static_cast<std::size_t>(shape.characters), -1);
}

// A converter with its source matrix in place and its statements laid out.
std::unique_ptr<Converter> laidOut(const MatrixShape& shape, std::vector<const char*> options = {},
                                   int outgroup = -1) {
    auto c = makeConverter(std::move(options));
    fillSource(*c, shape);
    c->outgroupIndex = outgroup;
    buildStatements(*c, true);
    return c;
}

// The cases that the row-level benchmarks share; arg 0 picks one. Each gives
// a statement matrix of roughly 100 to 250 MB, as one file of the ladder does.
struct RowCase {
    const char* label;
    MatrixShape shape;
    std::vector<const char*> options;
    int outgroup;
};

const std::vector<RowCase>& rowCases() {
    static const std::vector<RowCase> cases = {
        {"binary 180 taxa", {180, 3, 2, -1, 0, 1}, {}, -1},
        {"binary 10% missing", {180, 4, 2, -1, 0.1, 2}, {}, -1},
        {"binary outgroup -og", {180, 6, 2, -1, 0, 3}, {"-og"}, 0},
        {"4 states -ium -om", {180, 2, 4, -1, 0, 4}, {"-ium", "-om"}, -1},
        {"binary 2000 taxa", {2000, 8, 2, 0.002, 0, 5}, {}, -1},
        {"binary 5000 taxa", {5000, 2, 2, 0.0008, 0, 6}, {}, -1},
    };
    return cases;
}

void rowCaseArguments(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < rowCases().size(); ++i) b->Arg(static_cast<std::int64_t>(i));
}

std::unique_ptr<Converter> laidOutCase(benchmark::State& state) {
    const RowCase& rowCase = rowCases()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(rowCase.label);
    return laidOut(rowCase.shape, rowCase.options, rowCase.outgroup);
}

void setMatrixBytes(benchmark::State& state, const Converter& c) {
    state.counters["columns"] = static_cast<double>(c.outputCharacterCount);
    state.SetBytesProcessed(state.iterations() * c.outputTaxonCount * c.outputCharacterCount);
}

// The count pass: state histograms per character, linear in the source matrix.
// The count keeps its histograms for the fill pass; dropping them each time
// makes every iteration count afresh.
void countPass(benchmark::State& state) {
    auto c = makeConverter();
    fillSource(*c, {state.range(0), state.range(1), 2, 0.002, 0.1, 7});
    for (auto _ : state) {
        c->plan.reset();
        benchmark::DoNotOptimize(buildStatements(*c, false));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(countPass)->Args({180, 160})->Args({2000, 10000})->Args({5000, 100000})->Unit(benchmark::kMillisecond);

// The fill pass: the plan that row generation works from.
void layoutPass(benchmark::State& state) {
    auto c = makeConverter();
    fillSource(*c, {state.range(0), state.range(1), 2, 0.002, 0.1, 8});
    for (auto _ : state) benchmark::DoNotOptimize(buildStatements(*c, true));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(layoutPass)->Args({180, 160})->Args({2000, 10000})->Args({5000, 20000})->Unit(benchmark::kMillisecond);

// Every row of the statement matrix, one after the other into one buffer.
void rowGeneration(benchmark::State& state) {
    auto c = laidOutCase(state);
    StatementRows rows(*c);
    std::vector<char> buffer(static_cast<std::size_t>(c->outputCharacterCount) + 1);
    for (auto _ : state) {
        rows.beginPass();
        for (int r = 0; r < rows.rowCount(); ++r) rows.fillRow(r, buffer.data());
        benchmark::ClobberMemory();
    }
    setMatrixBytes(state, *c);
}
BENCHMARK(rowGeneration)->Apply(rowCaseArguments)->Unit(benchmark::kMillisecond);

// The second run of an ordered conversion: the recoded binary matrix, with
// every binary column mapped to its ordered character.
struct OrderedSecondRun {
    std::unique_ptr<Converter> first;
    std::unique_ptr<Converter> second;
};

OrderedSecondRun orderedSecondRun(const MatrixShape& shape) {
    OrderedSecondRun run{makeConverter({"-iom", "-mus"}), makeConverter({"-mus"})};
    Converter& first = *run.first;
    fillSource(first, shape);
    const std::int32_t binaryColumns = recodeOrderedMultistate(first, false);
    recodeOrderedMultistate(first, true);

    Converter& second = *run.second;
    second.sourceColumn = &first.ownedSourceColumn;
    second.orderedCharacterCount = first.characterCount;
    RecodedRows recoded(first);
    std::vector<char> symbols(static_cast<std::size_t>(binaryColumns));
    second.taxonCount = first.taxonCount;
    second.outputTaxonCount = first.taxonCount;
    second.characterCount = binaryColumns;
    for (int t = 0; t < first.taxonCount; ++t) {
        recoded.fillRow(t, symbols.data());
        auto& row = second.sourceRows[static_cast<std::size_t>(t)];
        row.resize(symbols.size());
        for (std::size_t k = 0; k < symbols.size(); ++k) row[k] = symbols[k] == '?' ? -1 : symbols[k] - '0';
        second.taxonNames[static_cast<std::size_t>(t)] = first.taxonNames[static_cast<std::size_t>(t)];
    }
    second.statementEnd.assign(
        static_cast<std::size_t>(std::max(binaryColumns, first.characterCount)), -1);
    buildStatements(second, true);
    return run;
}

// Finding the repeated columns of each ordered character's block.
void reductionSearch(benchmark::State& state) {
    OrderedSecondRun run = orderedSecondRun({state.range(0), state.range(1), 4, -1, 0.1, 9});
    Converter& c = *run.second;
    for (auto _ : state) benchmark::DoNotOptimize(reduceUniqueStatements(c, false));
    state.counters["columns"] = static_cast<double>(c.outputCharacterCount);
    state.counters["kept"] = static_cast<double>(c.reduction->keptCount);
    state.SetItemsProcessed(state.iterations() * c.outputCharacterCount);
}
BENCHMARK(reductionSearch)->Args({60, 8})->Args({120, 4})->Unit(benchmark::kMillisecond);

// Rows of the reduced matrix: each full row, then the kept columns copied out.
void reducedRows(benchmark::State& state) {
    OrderedSecondRun run = orderedSecondRun({state.range(0), state.range(1), 4, -1, 0.1, 10});
    Converter& c = *run.second;
    reduceUniqueStatements(c, false);
    StatementRows full(c);
    ReducedRows rows(full, *c.reduction);
    std::vector<char> buffer(static_cast<std::size_t>(rows.columnCount()) + 1);
    for (auto _ : state) {
        rows.beginPass();
        for (int r = 0; r < rows.rowCount(); ++r) rows.fillRow(r, buffer.data());
        benchmark::ClobberMemory();
    }
    setMatrixBytes(state, c);
}
BENCHMARK(reducedRows)->Args({60, 8})->Args({120, 4})->Unit(benchmark::kMillisecond);

// The writers, to /dev/null: row generation plus the framing of each format
// and the system calls, without the page cache.
enum class Format { Phylip, Nexus, Csv };

void writer(benchmark::State& state, Format format) {
    auto c = laidOutCase(state);
    c->csvPath = "/dev/null";
    const std::vector<std::string> names = namesForOutput(*c);
    for (auto _ : state) {
        StatementRows rows(*c);
        switch (format) {
            case Format::Phylip: writePhylip(*c, rows, names, "/dev/null"); break;
            case Format::Nexus: writeNexus(*c, rows, names, "/dev/null"); break;
            case Format::Csv: writeCsv(*c, rows); break;
        }
    }
    setMatrixBytes(state, *c);
}
BENCHMARK_CAPTURE(writer, phylip, Format::Phylip)->Apply(rowCaseArguments)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writer, nexus, Format::Nexus)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writer, csv, Format::Csv)->Arg(0)->Unit(benchmark::kMillisecond);

// The reader on a generated file (kept in the page cache after the first pass).
void reader(benchmark::State& state) {
    const MatrixShape shape{state.range(0), state.range(1), 2, 0.5, 0.1, 11};
    const std::string path = "/tmp/kelvoran_bench_reader_" + std::to_string(shape.taxa) + "x" +
                             std::to_string(shape.characters) + ".txt";
    std::size_t bytes = 0;
    {
        std::ofstream file(path, std::ios::binary);
        Random random(shape.seed);
        std::string line;
        for (long t = 0; t < shape.taxa; ++t) {
            line = taxonName(t);
            for (long k = 0; k < shape.characters; ++k) {
                const int s = drawState(random, shape);
                line += ',';
                line += s < 0 ? '?' : static_cast<char>('0' + s);
            }
            line += '\n';
            file << line;
            bytes += line.size();
        }
    }
    for (auto _ : state) {
        auto c = makeConverter();
        c->inputPath = path;
        readMatrix(*c);
        benchmark::DoNotOptimize(c->sourceRows.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(reader)->Args({180, 1000})->Args({2000, 20000})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvoran::bench

BENCHMARK_MAIN();

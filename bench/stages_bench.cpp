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
#include "input/input_file.h"
#include "output/output_file.h"
#include "output/output_formats.h"
#include "output/output_names.h"
#include "random_matrix.h"
#include "core/column_map.h"
#include "core/column_selection.h"
#include "statements/ordered_recoding.h"
#include "statements/pooling.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "statements/unique_reduction.h"
#include "statements/written_states.h"

namespace kelvoran::bench {
namespace {

// A source matrix the way the reader would leave it.
Matrix randomMatrix(const MatrixShape& shape, int outgroup = -1) {
    // Each cell is drawn in row order from one generator seeded with shape.seed, so equal shapes
    // give equal matrices. A negative draw is stored as it is; the reader benchmark writes the
    // same kind of draw as '?'.
    Random random(shape.seed);
    Matrix m;
    m.characterCount = static_cast<std::int32_t>(shape.characters);
    m.outgroupIndex = outgroup;
    for (long t = 0; t < shape.taxa; ++t) {
        std::vector<std::int8_t> row(static_cast<std::size_t>(shape.characters));
        for (auto& state : row) state = static_cast<std::int8_t>(drawState(random, shape));
        m.rows.push_back(std::move(row));
        m.names.push_back(taxonName(t));
    }
    return m;
}

// A source matrix with its statements laid out.
struct LaidOut {
    Matrix matrix;
    bool binaryInput = true;
    bool binaryOutput = true;
    bool outgroupRow = false;
    StatementColumns columns;
    StatementInput input() const { return {matrix, binaryInput}; }
    // Each call builds a new StatementRows over the matrix and the plan, so a caller can start
    // from a fresh row generator.
    StatementRows rows() const { return StatementRows(matrix, columns.plan, binaryOutput, outgroupRow); }
    // The "-og" row comes after the taxa, so 180 taxa with outRow set give 181 rows.
    int rowCount() const { return matrix.taxonCount() + (outgroupRow ? 1 : 0); }
};

// The options are parsed as if the command line were "kelvoran bench.txt OPTIONS". Only the input
// type, the output type and the "-og" flag are taken from them; the matrix itself comes from
// randomMatrix and never from that file.
std::unique_ptr<LaidOut> laidOut(const MatrixShape& shape, const std::vector<const char*>& options, int outgroup) {
    std::vector<const char*> arguments = {"kelvoran", "bench.txt"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ConvertOptions o = quietOptions(arguments);
    auto l = std::make_unique<LaidOut>();
    l->matrix = randomMatrix(shape, outgroup);
    l->binaryInput = o.input() == InputType::Binary;
    l->binaryOutput = o.outputType == OutputType::Binary;
    l->outgroupRow = o.outRow;
    // The layout is computed from the state histograms of the same input view that row generation
    // reads later.
    l->columns = layOutStatements(l->input(), stateHistogramsOf(l->input()));
    return l;
}

// The cases that the row-level benchmarks share; arg 0 picks one. Each gives
// a statement matrix of roughly 100 to 250 MB, as one file of the ladder does.
struct RowCase {
    const char* label;
    MatrixShape shape;
    std::vector<const char*> options;
    int outgroup;
};

// The table is built once, on the first call, and later calls return the same vector. That keeps
// the indices that rowCaseArguments registers valid for the whole run.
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

// Registers one run per row case, with arg 0 as that case's index in rowCases.
void rowCaseArguments(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < rowCases().size(); ++i) b->Arg(static_cast<std::int64_t>(i));
}

// The label set here names the case in the report instead of a bare index.
std::unique_ptr<LaidOut> laidOutCase(benchmark::State& state) {
    const RowCase& rowCase = rowCases()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(rowCase.label);
    return laidOut(rowCase.shape, rowCase.options, rowCase.outgroup);
}

// One byte is counted per cell of the statement matrix: 10 iterations over 181 rows and 1000
// columns give 1,810,000 bytes.
void setMatrixBytes(benchmark::State& state, std::int64_t rows, std::int64_t columns) {
    state.counters["columns"] = static_cast<double>(columns);
    state.SetBytesProcessed(state.iterations() * rows * columns);
}

// The count pass: state histograms per character, linear in the source matrix.
void countPass(benchmark::State& state) {
    // Items are source cells: one iteration at {2000, 10000} counts 20,000,000 of them.
    const Matrix m = randomMatrix({state.range(0), state.range(1), 2, 0.002, 0.1, 7});
    const StatementInput input{m, true};
    for (auto _ : state) benchmark::DoNotOptimize(countStatements(input, stateHistogramsOf(input)));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(countPass)->Args({180, 160})->Args({2000, 10000})->Args({5000, 100000})->Unit(benchmark::kMillisecond);

// The layout: the plan that row generation works from.
void layoutPass(benchmark::State& state) {
    const Matrix m = randomMatrix({state.range(0), state.range(1), 2, 0.002, 0.1, 8});
    const StatementInput input{m, true};
    // The result's columnCount is handed to DoNotOptimize so that the layout's result is used.
    for (auto _ : state) benchmark::DoNotOptimize(layOutStatements(input, stateHistogramsOf(input)).plan.columnCount);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(layoutPass)->Args({180, 160})->Args({2000, 10000})->Args({5000, 20000})->Unit(benchmark::kMillisecond);

// Every row of the statement matrix, one after the other into one buffer.
void rowGeneration(benchmark::State& state) {
    auto l = laidOutCase(state);
    StatementRows rows = l->rows();
    // The buffer holds one char per statement column plus one more, and every row is filled into
    // it in turn.
    std::vector<char> buffer(static_cast<std::size_t>(l->columns.plan.columnCount) + 1);
    for (auto _ : state) {
        // beginPass runs once before each sweep over the rows. ClobberMemory keeps the writes into
        // the buffer from being dropped as unused.
        rows.beginPass();
        for (int r = 0; r < rows.rowCount(); ++r) rows.fillRow(r, buffer.data());
        benchmark::ClobberMemory();
    }
    setMatrixBytes(state, l->rowCount(), l->columns.plan.columnCount);
}
BENCHMARK(rowGeneration)->Apply(rowCaseArguments)->Unit(benchmark::kMillisecond);

// The second run of an ordered conversion: the recoded binary matrix, with
// every binary column mapped to its ordered character.
struct OrderedSecondRun {
    RecodedMatrix recoded;
    std::size_t orderedCharacters = 0;
    StatementColumns columns;
    // The recoded matrix is read as binary input. It carries the map from each binary column to
    // its ordered source character, and the count of characters before recoding.
    StatementInput input() const { return {recoded.matrix, true, &recoded.sourceCharacterOfColumn, orderedCharacters}; }
};

// The ordered matrix is recoded first. orderedCharacters keeps its character count from before
// recoding, and the layout is made from the recoded input.
std::unique_ptr<OrderedSecondRun> orderedSecondRun(const MatrixShape& shape) {
    const Matrix ordered = randomMatrix(shape);
    auto run = std::make_unique<OrderedSecondRun>();
    run->recoded = recodeOrderedMultistate(ordered);
    run->orderedCharacters = static_cast<std::size_t>(ordered.characterCount);
    run->columns = layOutStatements(run->input(), stateHistogramsOf(run->input()));
    return run;
}

// Finding the repeated columns of each ordered character's block.
void reductionSearch(benchmark::State& state) {
    auto run = orderedSecondRun({state.range(0), state.range(1), 4, -1, 0.1, 9});
    std::int64_t kept = 0;
    for (auto _ : state) {
        // Reporting goes to nullStream. Only the last iteration's keptCount is saved, for the
        // "kept" counter.
        const UniqueReduction reduction = reduceUniqueStatements(run->input(), run->columns, nullStream());
        kept = reduction.keptCount;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["columns"] = static_cast<double>(run->columns.plan.columnCount);
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * run->columns.plan.columnCount);
}
BENCHMARK(reductionSearch)->Args({60, 8})->Args({120, 4})->Unit(benchmark::kMillisecond);

// Rows of the reduced matrix: each full row, then the kept columns copied out.
void reducedRows(benchmark::State& state) {
    auto run = orderedSecondRun({state.range(0), state.range(1), 4, -1, 0.1, 10});
    // The reduction runs once, outside the timed loop. Only producing the full rows and copying
    // the kept columns out of them is timed.
    const UniqueReduction reduction = reduceUniqueStatements(run->input(), run->columns, nullStream());
    StatementRows full(run->recoded.matrix, run->columns.plan, true, false);
    SelectedRows rows(full, reduction.kept, reduction.keptCount);
    std::vector<char> buffer(static_cast<std::size_t>(rows.fillWidth()) + 1);
    for (auto _ : state) {
        rows.beginPass();
        for (int r = 0; r < rows.rowCount(); ++r) rows.fillRow(r, buffer.data());
        benchmark::ClobberMemory();
    }
    // Bytes are counted over the reduced width, not the full statement matrix.
    setMatrixBytes(state, rows.rowCount(), rows.columnCount());
}
BENCHMARK(reducedRows)->Args({60, 8})->Args({120, 4})->Unit(benchmark::kMillisecond);

// Finding the pooled columns of a multistate matrix.
void poolingSearch(benchmark::State& state) {
    // Multistate input with multistate output, as the "-ium" and "-om" options select.
    auto l = laidOut({state.range(0), state.range(1), 4, -1, 0.1, 12}, {"-ium", "-om"}, -1);
    const UniqueReduction keepAll;
    std::int64_t pooled = 0;
    for (auto _ : state) {
        // A default-constructed reduction is passed, and the pooled count of the last iteration is
        // kept for the "pooled" counter.
        pooled = poolStatements(l->input(), l->columns, keepAll, false, nullptr).count;
        benchmark::DoNotOptimize(pooled);
    }
    state.counters["columns"] = static_cast<double>(l->columns.plan.columnCount);
    state.counters["pooled"] = static_cast<double>(pooled);
    state.SetItemsProcessed(state.iterations() * l->columns.plan.columnCount);
}
BENCHMARK(poolingSearch)->Args({60, 40})->Args({114, 20})->Unit(benchmark::kMillisecond);

// The writers, to /dev/null: row generation plus the framing of each format
// and the system calls, without the page cache.
void writer(benchmark::State& state, OutputFormat format) {
    auto l = laidOutCase(state);
    // Column map, display names, format entry and states count are computed once. The timed loop
    // does only the row generation and the writing.
    const ColumnMap columns = ColumnMap::fromLastStatementColumns(l->columns.lastStatementColumn, nullptr);
    const std::vector<std::string> names = displayNames(l->matrix, l->outgroupRow);
    // The format table is indexed by the OutputFormat enum's value.
    const OutputFormatRow& row = outputFormats()[static_cast<std::size_t>(format)];
    const std::uint64_t states = statesWritten(l->matrix, l->columns.plan, l->binaryOutput);
    RowBuffers buffers;
    Report& console = quietReport();
    for (auto _ : state) {
        // Each iteration creates its own StatementRows and OutputFile, so opening and closing
        // /dev/null falls inside the timed part.
        StatementRows rows = l->rows();
        OutputFile file(console, "/dev/null");
        row.write(WriteJob{file, rows, names, columns, l->binaryOutput ? OutputType::Binary : OutputType::Multistate,
                           states, buffers, console, nullptr});
        file.close();
    }
    setMatrixBytes(state, l->rowCount(), l->columns.plan.columnCount);
}
// PHYLIP runs over every row case; NEXUS and CSV below run only over case 0.
BENCHMARK_CAPTURE(writer, phylip, OutputFormat::Phylip)->Apply(rowCaseArguments)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writer, nexus, OutputFormat::Nexus)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writer, csv, OutputFormat::Csv)->Arg(0)->Unit(benchmark::kMillisecond);

// The reader on a generated file (kept in the page cache after the first pass).
void reader(benchmark::State& state) {
    const MatrixShape shape{state.range(0), state.range(1), 2, 0.5, 0.1, 11};
    // The file name carries the shape, so runs of different sizes each write their own file.
    const std::string path = "/tmp/kelvoran_bench_reader_" + std::to_string(shape.taxa) + "x" +
                             std::to_string(shape.characters) + ".txt";
    std::size_t bytes = 0;
    {
        std::ofstream file(path, std::ios::binary);
        Random random(shape.seed);
        std::string line;
        // Each line is the taxon name, then one ",symbol" per character: '0' + state, or '?' for a
        // negative draw. bytes sums the line lengths, newlines included.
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
    // The options are parsed as if the command line named the generated file. Each iteration reads
    // the whole file into a new Matrix.
    const ConvertOptions options = quietOptions({"kelvoran", path.c_str()});
    for (auto _ : state) {
        const Matrix m = readMatrix(sourceOf(options), quietReport());
        benchmark::DoNotOptimize(m.rows.data());
    }
    // The file is removed after the timed loop, and throughput is its size times the iteration
    // count.
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(reader)->Args({180, 1000})->Args({2000, 20000})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvoran::bench

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();

// The NEXUS reader against the text reader on the same matrix (500 taxa x
// 20,000 characters by default, states 0-2 with a tenth missing): the text
// file as "name,s,s,...", the NEXUS file sequential (one row a line) and
// interleaved (pages of 100 characters). Files are made once and stay in the
// page cache.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_converter.h"
#include "core/failure.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "input/input_file.h"

namespace kelvoran::bench {
namespace {

std::vector<std::string> randomRows(long taxa, long characters) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> state(0, 9);
    std::vector<std::string> rows(static_cast<std::size_t>(taxa));
    for (std::string& row : rows) {
        row.reserve(static_cast<std::size_t>(characters));
        for (long c = 0; c < characters; ++c) {
            const int s = state(random);
            row += s == 9 ? '?' : static_cast<char>('0' + s % 3);
        }
    }
    return rows;
}

std::string benchPath(const std::string& kind, long taxa, long characters) {
    return "/tmp/kelvoran_bench_nexus_" + kind + "_" + std::to_string(taxa) + "x" + std::to_string(characters);
}

std::size_t writeText(const std::string& path, const std::vector<std::string>& rows) {
    std::ofstream file(path, std::ios::binary);
    std::size_t bytes = 0;
    std::string line;
    for (std::size_t t = 0; t < rows.size(); ++t) {
        line = "taxon_" + std::to_string(t);
        for (char c : rows[t]) {
            line += ',';
            line += c;
        }
        line += '\n';
        file << line;
        bytes += line.size();
    }
    return bytes;
}

std::size_t writeNexus(const std::string& path, const std::vector<std::string>& rows, long page) {
    std::ofstream file(path, std::ios::binary);
    const std::size_t characters = rows.front().size();
    std::string text = "#NEXUS\nBEGIN DATA;\n  DIMENSIONS NTAX=" + std::to_string(rows.size()) +
                       " NCHAR=" + std::to_string(characters) + ";\n  FORMAT DATATYPE=STANDARD SYMBOLS=\"012\" MISSING=?" +
                       (page > 0 ? " INTERLEAVE" : "") + ";\n  MATRIX\n";
    const std::size_t width = page > 0 ? static_cast<std::size_t>(page) : characters;
    for (std::size_t from = 0; from < characters; from += width) {
        for (std::size_t t = 0; t < rows.size(); ++t) {
            text += "    taxon_" + std::to_string(t) + "  ";
            text.append(rows[t], from, width);
            text += '\n';
        }
        if (page > 0) text += '\n';
    }
    text += "  ;\nEND;\n";
    file << text;
    return text.size();
}

// Reads the file as the program does (opened, recognised, read), then removes it.
void readRepeatedly(benchmark::State& state, const std::string& path, std::size_t bytes) {
    const ConvertOptions options = quietOptions({"kelvoran", path.c_str(), "-ium"});
    for (auto _ : state) {
        const Matrix matrix = readMatrix(sourceOf(options), quietReport());
        benchmark::DoNotOptimize(matrix.rows.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void textReader(benchmark::State& state) {
    const std::string path = benchPath("text", state.range(0), state.range(1));
    readRepeatedly(state, path, writeText(path, randomRows(state.range(0), state.range(1))));
}
BENCHMARK(textReader)->Args({500, 20000})->Unit(benchmark::kMillisecond);

// range(2): 0 for one row a line, else the page width of an interleaved matrix.
void nexusReader(benchmark::State& state) {
    const std::string path = benchPath("nexus" + std::to_string(state.range(2)), state.range(0), state.range(1));
    readRepeatedly(state, path, writeNexus(path, randomRows(state.range(0), state.range(1)), state.range(2)));
}
BENCHMARK(nexusReader)->Args({500, 20000, 0})->Args({500, 20000, 100})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvoran::bench

BENCHMARK_MAIN();

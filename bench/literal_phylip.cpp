// The literal way of converting, for comparison with kelvoran: the statement
// loops of the test oracle (first, second and third taxon, one cell per row
// per statement) build the whole statement matrix in memory, which is then
// written as a PHYLIP file, row by row with a flush per line end. Reading and
// the taxon names are kelvoran's own, so the output is byte for byte the file
// kelvoran writes for the same input and options, and the time difference is
// that of building and writing the statements.
//
//   kelvoran_literal_phylip OUTPUT INPUT [kelvoran options]
//
// Options as for kelvoran; only the PHYLIP file is written, to OUTPUT. Ordered
// input ("-iom") and "-mus" are not supported. The time of each phase goes to
// standard error.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_converter.h"
#include "core/failure.h"
#include "input/input_file.h"
#include "output/output_names.h"
#include "support/literal_oracle.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

kelvoran::oracle::StatementInput oracleInput(const kelvoran::ConvertOptions& o, const kelvoran::Matrix& m) {
    kelvoran::oracle::StatementInput in;
    in.rows = m.rows;
    in.characterCount = m.characterCount;
    in.binaryInput = o.input() == kelvoran::InputType::Binary;
    in.binaryOutput = o.outputType == kelvoran::OutputType::Binary;
    in.outRow = o.outRow;
    in.outgroupIndex = m.outgroupIndex;
    in.statementEndSize = static_cast<std::size_t>(m.characterCount);
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kelvoran_literal_phylip OUTPUT INPUT [kelvoran options]\n");
        return 2;
    }
    const std::string outputPath = argv[1];
    std::vector<const char*> arguments = {argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    try {
        const kelvoran::ConvertOptions c = kelvoran::bench::quietOptions(arguments);
        if (c.input() == kelvoran::InputType::OrderedMultistate || c.uniquePerStatement) {
            std::fprintf(stderr, "ordered input (-iom) and -mus are not supported\n");
            return 2;
        }

        auto start = Clock::now();
        const kelvoran::Matrix m = kelvoran::readMatrix(kelvoran::bench::sourceOf(c), kelvoran::bench::quietReport());
        const double readSeconds = secondsSince(start);

        start = Clock::now();
        kelvoran::oracle::StatementMatrix matrix;
        {
            const kelvoran::oracle::StatementInput in = oracleInput(c, m);
            matrix = kelvoran::oracle::buildStatements(in);
        }
        const double buildSeconds = secondsSince(start);

        start = Clock::now();
        const std::vector<std::string> rowNames = kelvoran::rowNamesOf(m.names, c.outRow);
        const std::vector<std::string> names =
            kelvoran::namesForFile(kelvoran::NameStyle::Phylip, kelvoran::RowNames{rowNames, m.nexusNames},
                                   outputPath, kelvoran::bench::nullStream());
        std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
        file << matrix.rows.size() << ' ' << matrix.columnCount << "\r\n" << std::flush;
        for (std::size_t r = 0; r < matrix.rows.size(); ++r) {
            file << names[r] << ' ' << matrix.rows[r] << "\r\n" << std::flush;
        }
        file.close();
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", outputPath.c_str());
            return 1;
        }
        const double writeSeconds = secondsSince(start);
        std::fprintf(stderr, "read %.3f s, statements %.3f s, write %.3f s\n", readSeconds, buildSeconds,
                     writeSeconds);
    } catch (const kelvoran::Failure& request) {
        std::fprintf(stderr, "kelvoran rejected the command line or the input (exit code %d)\n", request.code);
        return 1;
    }
    return 0;
}

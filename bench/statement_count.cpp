// Prints the shape of the statement matrix that kelvoran would write for an
// input file, without writing it: "ROWS COLUMNS" (rows counting the "-og" row).
// The ladder uses it to check a case's output size before running the case;
// a wrong guess there can fill the disk.
//
//   kelvoran_statement_count FILE [kelvoran options]
//
// Reads the file and runs only the count pass. Ordered input ("-iom") is not
// supported: its count needs the recoding and a second run.

#include <cstdio>
#include <vector>

#include "bench_converter.h"
#include "input/matrix_reader.h"
#include "statements/statement_plan.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvoran_statement_count FILE [kelvoran options]\n");
        return 2;
    }
    try {
        auto converter = kelvoran::bench::quietConverter(std::vector<const char*>(argv, argv + argc));
        if (converter->inputType == kelvoran::InputType::OrderedMultistate) {
            std::fprintf(stderr, "ordered input (-iom) is not supported\n");
            return 2;
        }
        kelvoran::readMatrix(*converter);
        const std::int64_t columns = kelvoran::buildStatements(*converter, false);
        std::printf("%d %lld\n", converter->outputTaxonCount, static_cast<long long>(columns));
    } catch (const kelvoran::ExitRequest& request) {
        std::fprintf(stderr, "kelvoran rejected the command line or the input (exit code %d)\n", request.code);
        return 1;
    }
    return 0;
}

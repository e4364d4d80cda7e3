// Prints the shape of the statement matrix that kelvoran would write for an
// input file, without writing it: "ROWS COLUMNS" (rows counting the "-og" row).
// The ladder uses it to check a case's output size before running the case;
// a wrong guess there can fill the disk.
//
//   kelvoran_statement_count FILE [kelvoran options]
//
// Reads the file and runs only the count pass; ordered input ("-iom") is
// recoded first and counted as its second run would count it.

#include <cstdio>
#include <vector>

#include "bench_converter.h"
#include "core/failure.h"
#include "input/input_file.h"
#include "statements/ordered_recoding.h"
#include "statements/statement_plan.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvoran_statement_count FILE [kelvoran options]\n");
        return 2;
    }
    try {
        const kelvoran::ConvertOptions options = kelvoran::bench::quietOptions(std::vector<const char*>(argv, argv + argc));
        kelvoran::Matrix matrix = kelvoran::readMatrix(kelvoran::bench::sourceOf(options), kelvoran::bench::quietReport());
        const bool ordered = options.input() == kelvoran::InputType::OrderedMultistate;
        if (ordered) {
            matrix = kelvoran::recodeOrderedMultistate(matrix).matrix;
        }
        const kelvoran::StatementInput input{matrix, ordered || options.input() == kelvoran::InputType::Binary};
        const std::int64_t columns = kelvoran::countStatements(input, kelvoran::stateHistogramsOf(input));
        std::printf("%d %lld\n", matrix.taxonCount() + (options.outRow ? 1 : 0),
                    static_cast<long long>(columns));
    } catch (const kelvoran::Failure& request) {
        std::fprintf(stderr, "kelvoran rejected the command line or the input (exit code %d)\n", request.code);
        return 1;
    }
    return 0;
}

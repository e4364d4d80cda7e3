#pragma once

// Options and a report for the bench programs: a kelvoran command line read
// with its report dropped, so a program can run single stages of a
// conversion (reading, counting) on its own.

#include <ostream>
#include <vector>

#include "cli/command_line.h"
#include "core/failure.h"
#include "core/report.h"
#include "input/input_file.h"

namespace kelvoran::bench {

// An ostream without a buffer drops what it is given.
inline std::ostream& nullStream() {
    static std::ostream stream(nullptr);
    return stream;
}

inline Report& quietReport() {
    static StreamReport report(nullStream(), nullStream());
    return report;
}

// arguments[0] is the program name, arguments[1] the input file, then
// options. A refused command line ends as a Failure.
inline ConvertOptions quietOptions(const std::vector<const char*>& arguments) {
    ConvertOptions options;
    const Status status = parseCommandLine(static_cast<int>(arguments.size()), arguments.data(), options, quietReport());
    if (!status.ok()) throw Failure{status.code, status.message};
    return options;
}

inline MatrixSource sourceOf(const ConvertOptions& options) {
    return MatrixSource{options.inputPath, options.input(), options.outgroupName};
}

}  // namespace kelvoran::bench

#pragma once

// Options and a console for the bench programs: a kelvoran command line read
// with its console report dropped, so a program can run single stages of a
// conversion (reading, counting) on its own.

#include <ostream>
#include <vector>

#include "converter/console.h"
#include "converter/options.h"

namespace kelvoran::bench {

// An ostream without a buffer drops what it is given.
inline std::ostream& nullStream() {
    static std::ostream stream(nullptr);
    return stream;
}

inline Console quietConsole() { return Console{&nullStream(), &nullStream()}; }

// arguments[0] is the program name, arguments[1] the input file, then options.
inline Options quietOptions(const std::vector<const char*>& arguments) {
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data(), quietConsole());
}

}  // namespace kelvoran::bench

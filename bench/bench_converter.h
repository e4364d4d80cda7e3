#pragma once

// A converter for the bench programs: built from a kelvoran command line with
// its console report dropped, so a program can run single stages of a
// conversion (reading, counting) on its own.

#include <memory>
#include <ostream>
#include <vector>

#include "converter/converter.h"

namespace kelvoran::bench {

// An ostream without a buffer drops what it is given.
inline std::ostream& nullStream() {
    static std::ostream stream(nullptr);
    return stream;
}

// arguments[0] is the program name, arguments[1] the input file, then options.
inline std::unique_ptr<Converter> quietConverter(const std::vector<const char*>& arguments) {
    return std::make_unique<Converter>(static_cast<int>(arguments.size()), arguments.data(),
                                       Console{&nullStream(), &nullStream()});
}

}  // namespace kelvoran::bench

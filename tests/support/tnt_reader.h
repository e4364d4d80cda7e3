#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::testing {

// A TNT data file as TNT would take it, read by a parser written from TNT's
// command help, sharing nothing with the writer.
struct TntFile {
    std::vector<std::string> commands;  // command names in file order ("mxram", "xread", ...)
    long long mxram = 0;                // 0: not set
    int nstates = 0;                    // 0: not set (then only 0-9 are states)
    int nameLength = 32;                // TNT's default, raised by "taxname +N"
    std::string comment;                // the quoted text after "xread", without quotes
    std::int64_t characterCount = 0;
    int taxonCount = 0;
    std::vector<std::string> names;
    std::vector<std::string> rows;       // TNT symbols, letters upper case
    std::vector<std::int64_t> weights;   // per character, TNT's default 1
    std::vector<bool> active;            // per character, "ccode ]" deactivates
    bool closedByProc = false;           // "proc/;" seen
};

struct TntReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the file; throws TntReadError where TNT would refuse it: a command it
// does not know, a setting after the data that it must precede, a name longer
// than the name length or with a blank, a row of the wrong length, a symbol
// beyond "nstates", a weight that is not an integer from 0 to 1000, a column
// outside the matrix, text after "proc/;".
TntFile readTnt(std::string_view text);

}  // namespace kelvoran::testing

// Writes a random character matrix in the input format of kelvoran: one taxon
// per line, "name,state,state,...", LF line ends, optionally followed by an
// outgroup line "Out,<name>". The same arguments always give the same bytes.
//
//   kelvoran_generate_matrix --taxa N --characters N [--states K]
//       [--nonzero F] [--missing F] [--outgroup NAME|INDEX] [--seed S] [-o FILE]
//
// --states K     states 0 .. K-1 (2, the default, is binary input; up to 26)
// --nonzero F    share of the known entries that are not state 0; the other
//                states share it evenly (default (K-1)/K: all states alike).
//                A small share keeps the statement matrix of many taxa small.
// --missing F    share of entries written as "?" (default 0)
// --outgroup X   append "Out,<name of taxon X>" (X: a 1-based index or a name)
// --seed S       random seed (default 1)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "random_matrix.h"

namespace {

using kelvoran::bench::MatrixShape;
using kelvoran::bench::taxonName;

constexpr char kSymbols[] = "0123456789:<=>@ABCDEFGHIJK";
constexpr int kMaxStates = 26;

struct Options {
    MatrixShape shape;
    std::string outgroup;
    std::string output;
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "%s\nusage: kelvoran_generate_matrix --taxa N --characters N [--states K] [--nonzero F]\n"
                 "       [--missing F] [--outgroup NAME|INDEX] [--seed S] [-o FILE]\n",
                 message);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        if (i + 1 >= argc) usage(("missing value after " + key).c_str());
        const char* value = argv[++i];
        if (key == "--taxa") o.shape.taxa = std::atol(value);
        else if (key == "--characters") o.shape.characters = std::atol(value);
        else if (key == "--states") o.shape.states = std::atoi(value);
        else if (key == "--nonzero") o.shape.nonzero = std::atof(value);
        else if (key == "--missing") o.shape.missing = std::atof(value);
        else if (key == "--outgroup") o.outgroup = value;
        else if (key == "--seed") o.shape.seed = std::strtoull(value, nullptr, 10);
        else if (key == "-o") o.output = value;
        else usage(("unknown option " + key).c_str());
    }
    const MatrixShape& m = o.shape;
    if (m.taxa < 1 || m.characters < 1) usage("--taxa and --characters must be at least 1");
    if (m.states < 2 || m.states > kMaxStates) usage("--states must be 2 to 26");
    if (m.nonzeroShare() > 1 || m.missing < 0 || m.missing > 1) usage("shares must lie between 0 and 1");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    std::FILE* out = o.output.empty() ? stdout : std::fopen(o.output.c_str(), "wb");
    if (out == nullptr) usage(("cannot create " + o.output).c_str());

    const MatrixShape& m = o.shape;
    kelvoran::bench::Random random(m.seed);
    std::vector<char> line;
    line.reserve(static_cast<std::size_t>(m.characters) * 2 + 32);
    for (long t = 0; t < m.taxa; ++t) {
        line.clear();
        const std::string name = taxonName(t);
        line.insert(line.end(), name.begin(), name.end());
        for (long c = 0; c < m.characters; ++c) {
            const int state = kelvoran::bench::drawState(random, m);
            line.push_back(',');
            line.push_back(state < 0 ? '?' : kSymbols[state]);
        }
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), out);
    }
    if (!o.outgroup.empty()) {
        char* end = nullptr;
        const long index = std::strtol(o.outgroup.c_str(), &end, 10);
        const std::string name = (*end == '\0' && index >= 1 && index <= m.taxa) ? taxonName(index - 1) : o.outgroup;
        std::fprintf(out, "Out,%s\n", name.c_str());
    }
    if (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0)) usage("write failed");
    return 0;
}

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
// --tree R       instead of drawing every entry on its own, let each character
//                evolve along one random tree, changing state on a branch with
//                probability R: taxa then share states as related taxa do in
//                published matrices, and many statements repeat (--nonzero
//                does not apply)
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
    double treeRate = 0;
    std::string outgroup;
    std::string output;
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "%s\nusage: kelvoran_generate_matrix --taxa N --characters N [--states K] [--nonzero F]\n"
                 "       [--missing F] [--outgroup NAME|INDEX] [--tree R] [--seed S] [-o FILE]\n",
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
        else if (key == "--tree") o.treeRate = std::atof(value);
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

// Entries of characters evolved along one random tree: taxa are joined two at
// a time into ancestors up to a root; each character starts in state 0 at
// the root and keeps its state down every branch unless it changes there.
std::vector<std::vector<int>> evolvedMatrix(const MatrixShape& m, double rate, kelvoran::bench::Random& random) {
    const std::size_t taxa = static_cast<std::size_t>(m.taxa);
    std::vector<std::size_t> parent(taxa, 0);
    std::vector<std::size_t> open(taxa);
    for (std::size_t t = 0; t < taxa; ++t) open[t] = t;
    while (open.size() > 1) {
        const std::size_t a = random.next() % open.size();
        std::swap(open[a], open.back());
        const std::size_t first = open.back();
        open.pop_back();
        const std::size_t b = random.next() % open.size();
        const std::size_t node = parent.size();
        parent.push_back(0);
        parent[first] = node;
        parent[open[b]] = node;
        open[b] = node;
    }
    std::vector<std::vector<int>> rows(taxa, std::vector<int>(static_cast<std::size_t>(m.characters)));
    std::vector<int> state(parent.size());
    for (long c = 0; c < m.characters; ++c) {
        // Ancestors were made after their descendants: root first going back.
        for (std::size_t node = parent.size(); node-- > 0;) {
            if (node + 1 == parent.size()) {
                state[node] = 0;  // the ancestral state, as matrices code it
                continue;
            }
            state[node] = state[parent[node]];
            if (random.unit() < rate) {
                state[node] = (state[node] + 1 + static_cast<int>(random.next() % static_cast<std::uint64_t>(m.states - 1))) %
                              m.states;
            }
        }
        for (std::size_t t = 0; t < taxa; ++t) {
            rows[t][static_cast<std::size_t>(c)] = random.unit() < m.missing ? -1 : state[t];
        }
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    std::FILE* out = o.output.empty() ? stdout : std::fopen(o.output.c_str(), "wb");
    if (out == nullptr) usage(("cannot create " + o.output).c_str());

    const MatrixShape& m = o.shape;
    kelvoran::bench::Random random(m.seed);
    std::vector<std::vector<int>> evolved;
    if (o.treeRate > 0) evolved = evolvedMatrix(m, o.treeRate, random);
    std::vector<char> line;
    line.reserve(static_cast<std::size_t>(m.characters) * 2 + 32);
    for (long t = 0; t < m.taxa; ++t) {
        line.clear();
        const std::string name = taxonName(t);
        line.insert(line.end(), name.begin(), name.end());
        for (long c = 0; c < m.characters; ++c) {
            const int state = evolved.empty() ? kelvoran::bench::drawState(random, m)
                                              : evolved[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)];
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

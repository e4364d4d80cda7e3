// Reads the fixtures and a few thousand generated NEXUS files with our reader
// and with the NEXUS Class Library (through the ncl_dump program) and checks
// that both read the same names and cells, and that these are the matrix the
// generator wrote. The files vary interleaving, comments, quoting, keyword
// and symbol case, MATCHCHAR, polymorphic and uncertain cells, gaps,
// ambiguity codes and TAXA blocks in another order than the matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/nexus_matrix.h"
#include "input/nexus_reading.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// A matrix as text: names (keys) and one string of cell symbols per row, "?"
// for every cell read as missing.
struct SymbolMatrix {
    std::vector<std::string> names;
    std::vector<std::string> rows;
    bool operator==(const SymbolMatrix&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SymbolMatrix& matrix) {
    for (std::size_t i = 0; i < matrix.names.size(); ++i) out << "\n  " << matrix.names[i] << " | " << matrix.rows[i];
    return out;
}

// What ncl_dump printed for each file: a matrix, or NCL's error message.
struct NclResult {
    std::optional<SymbolMatrix> matrix;
    std::string error;
};

std::map<std::string, NclResult> runNclDump(const std::vector<std::string>& paths) {
    // The paths go in a list file: thousands of them are too long for one
    // command line.
    const TemporaryFolder listFolder;
    std::string list;
    for (const std::string& path : paths) list += path + "\n";
    writeFile(listFolder.file("paths"), list);
    const std::string command = std::string(KELVORAN_NCL_DUMP) + " --list '" + listFolder.file("paths") + "' 2>/dev/null";
    std::map<std::string, NclResult> results;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return results;
    std::string text;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);

    std::istringstream lines(text);
    std::string line;
    NclResult* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind("FILE ", 0) == 0) {
            current = &results[line.substr(5)];
        } else if (current == nullptr) {
            continue;
        } else if (line.rfind("OK ", 0) == 0) {
            current->matrix = SymbolMatrix{};
        } else if (line.rfind("ERROR ", 0) == 0) {
            current->error = line.substr(6);
        } else if (current->matrix) {
            const std::size_t tab = line.find('\t');
            current->matrix->names.push_back(nexusNameKey(line.substr(0, tab)));
            current->matrix->rows.push_back(line.substr(tab + 1));
        } else {
            current->error += "\n" + line;
        }
    }
    return results;
}

// Our reading as symbols: read with the Integer kind, so that each state is
// its index in the symbol list.
SymbolMatrix ourMatrix(const Matrix& matrix, const std::string& symbols) {
    SymbolMatrix result;
    for (std::size_t i = 0; i < matrix.rows.size(); ++i) {
        result.names.push_back(nexusNameKey(matrix.names[i]));
        std::string row;
        for (std::int8_t value : matrix.rows[i]) row += value < 0 ? '?' : symbols.at(static_cast<std::size_t>(value));
        result.rows.push_back(row);
    }
    return result;
}

struct GeneratedFile {
    std::string text;
    std::string symbols;  // the state symbols in list order
    SymbolMatrix expected;
};

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    GeneratedFile next() {
        GeneratedFile file;
        const int datatype = pick(5);
        const bool respectCase = datatype == 1 && chance(0.4);
        std::string datatypeName = "STANDARD";
        std::string ambiguity;
        switch (datatype) {
            case 0: file.symbols = std::string("0123456789").substr(0, 2 + pick(9)); break;
            case 1: file.symbols = respectCase ? "ABab" : std::string("ABCDEFGH").substr(0, 2 + pick(7)); break;
            case 2: file.symbols = "ACGT", datatypeName = "DNA", ambiguity = "RYN"; break;
            case 3: file.symbols = "ACGU", datatypeName = "RNA", ambiguity = "RYN"; break;
            default: file.symbols = "ACDEFGHIKLMNPQRSTVWY", datatypeName = "PROTEIN", ambiguity = "BZX"; break;
        }
        const bool gap = chance(0.7);
        const bool matchChar = chance(0.3);
        const bool taxaBlock = chance(0.5);
        const int taxa = 1 + pick(7);
        // NCL refuses a second interleaved page of a single taxon.
        const bool interleaved = taxa > 1 && chance(0.4);
        const int characters = 1 + pick(40);

        // Names: the key each row must have, and how the matrix spells it.
        std::vector<std::string> labels;
        for (int t = 0; t < taxa; ++t) labels.push_back(randomName(t));
        std::vector<int> order(static_cast<std::size_t>(taxa));
        for (int t = 0; t < taxa; ++t) order[static_cast<std::size_t>(t)] = t;
        if (taxaBlock) std::shuffle(order.begin(), order.end(), rng_);

        // Cells, in matrix order; the first matrix row has no MATCHCHAR.
        std::vector<std::vector<std::string>> written(static_cast<std::size_t>(taxa));
        std::vector<std::string> truth(static_cast<std::size_t>(taxa));
        for (int r = 0; r < taxa; ++r) {
            for (int c = 0; c < characters; ++c) {
                std::string cell;
                char expected;
                const int roll = pick(100);
                if (roll < 5) {
                    cell = "?", expected = '?';
                } else if (roll < 10 && gap) {
                    cell = "-", expected = '?';
                } else if (roll < 15) {
                    cell = group(file.symbols, '(', ')'), expected = '?';
                } else if (roll < 20) {
                    cell = group(file.symbols, '{', '}'), expected = '?';
                } else if (roll < 26 && matchChar && r > 0) {
                    cell = ".", expected = truth[0][static_cast<std::size_t>(c)];
                } else if (roll < 29 && !ambiguity.empty()) {
                    cell = std::string(1, ambiguity[static_cast<std::size_t>(pick(3))]), expected = '?';
                } else {
                    expected = file.symbols[static_cast<std::size_t>(pick(static_cast<int>(file.symbols.size())))];
                    cell = std::string(1, respectCase ? expected : randomCase(expected));
                }
                written[static_cast<std::size_t>(r)].push_back(cell);
                truth[static_cast<std::size_t>(r)] += expected;
            }
        }

        std::string& text = file.text;
        text = word("#NEXUS") + "\n";
        if (chance(0.3)) text += "[ generated " + comment() + " ]\n";
        if (taxaBlock) {
            text += word("BEGIN") + " " + word("TAXA") + ";\n  " + word("DIMENSIONS") + " " + word("NTAX") + "=" +
                    std::to_string(taxa) + ";\n  " + word("TAXLABELS");
            for (const std::string& label : labels) text += " " + spelled(label);
            text += ";\n" + word("END") + ";\n";
            text += word("BEGIN") + " " + word("CHARACTERS") + ";\n  " + word("DIMENSIONS") + " " + word("NCHAR") + "=" +
                    std::to_string(characters) + ";\n";
        } else {
            text += word("BEGIN") + " " + word("DATA") + ";\n  " + word("DIMENSIONS") + " " + word("NTAX") + "=" +
                    std::to_string(taxa) + " " + word("NCHAR") + "=" + std::to_string(characters) + ";\n";
        }
        text += "  " + word("FORMAT") + " " + word("DATATYPE") + "=" + word(datatypeName);
        if (respectCase) text += " " + word("RESPECTCASE");
        if (datatype <= 1) text += " " + word("SYMBOLS") + "=\"" + symbolList(file.symbols) + "\"";
        text += " " + word("MISSING") + "=?";
        if (gap) text += " " + word("GAP") + "=-";
        if (matchChar) text += " " + word("MATCHCHAR") + "=.";
        if (interleaved) text += " " + word("INTERLEAVE") + (chance(0.5) ? "=YES" : "");
        text += ";\n  " + word("MATRIX") + "\n";

        auto rowText = [&](int r, int from, int to) {
            std::string cells;
            for (int c = from; c < to; ++c) {
                cells += written[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                if (chance(0.15)) cells += " ";
                if (chance(0.03)) {
                    cells += '[';
                    cells += comment();
                    cells += ']';
                }
                if (!interleaved && chance(0.02)) cells += "\n";
            }
            return cells;
        };
        const int page = interleaved ? 1 + pick(characters) : characters;
        for (int from = 0; from < characters; from += page) {
            for (int r = 0; r < taxa; ++r) {
                const std::string& label = labels[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])];
                text += "    ";
                text += spelled(taxaBlock ? respelled(label) : label);
                text += ' ';
                text += rowText(r, from, std::min(characters, from + page));
                text += '\n';
            }
            if (interleaved && chance(0.5)) text += "\n";
        }
        text += "  ;\n" + word("END") + ";\n";
        if (chance(0.3)) text += "BEGIN PAUP; [&R] set maxtrees=100 'a;b'; hsearch; END;\n";

        // Rows come out in TAXA order when there is a TAXA block.
        for (int t = 0; t < taxa; ++t) {
            const int r = taxaBlock ? static_cast<int>(std::find(order.begin(), order.end(), t) - order.begin()) : t;
            file.expected.names.push_back(nexusNameKey(labels[static_cast<std::size_t>(taxaBlock ? t : order[static_cast<std::size_t>(r)])]));
            file.expected.rows.push_back(truth[static_cast<std::size_t>(r)]);
        }
        return file;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    char randomCase(char c) {
        if (!chance(0.5)) return c;
        if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
        return c;
    }
    std::string word(const std::string& keyword) {
        std::string result;
        const int style = pick(3);
        for (char c : keyword) result += style == 0 ? c : style == 1 ? static_cast<char>(std::tolower(c)) : randomCase(c);
        return result;
    }
    std::string comment() { return chance(0.3) ? "a [nested; 'x'] one" : "c"; }

    // Names as labels: letters, digits, blanks, a quote now and then.
    std::string randomName(int index) {
        static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string name = "T" + std::to_string(index);
        const int parts = 1 + pick(3);
        for (int p = 0; p < parts; ++p) {
            if (p > 0) name += chance(0.2) ? "'" : " ";
            for (int i = pick(5); i >= 0; --i) name += letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
        }
        return name;
    }
    // The name as a NEXUS word: quoted (quotes doubled) or, without quotes
    // in it, with "_" for its blanks.
    std::string spelled(const std::string& name) {
        if (name.find('\'') == std::string::npos && chance(0.5)) {
            std::string plain = name;
            std::replace(plain.begin(), plain.end(), ' ', '_');
            return plain;
        }
        std::string quoted = "'";
        for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }
    // The same taxon in other letter case, as a matrix row may name it.
    std::string respelled(const std::string& name) {
        std::string other;
        for (char c : name) other += randomCase(c);
        return other;
    }
    std::string symbolList(const std::string& symbols) {
        if (chance(0.5)) return symbols;
        std::string spaced;
        for (char c : symbols) spaced += std::string(spaced.empty() ? "" : " ") + c;
        return spaced;
    }
    // Two or more distinct states in brackets.
    std::string group(const std::string& symbols, char open, char close) {
        std::string states = symbols;
        std::shuffle(states.begin(), states.end(), rng_);
        states.resize(static_cast<std::size_t>(2 + pick(std::min<int>(3, static_cast<int>(symbols.size()) - 1))));
        std::string text(1, open);
        for (char c : states) text += std::string(chance(0.3) ? " " : "") + c;
        return text + close;
    }

    std::mt19937 rng_;
};

TEST(NclComparison, FixturesReadAsNclReadsThem) {
    // The symbol lists of the fixtures, to turn our state indices back into
    // symbols (mixed data is left out: NCL reads its cells differently).
    const std::map<std::string, std::string> fixtures = {
        {"charstatelabels", "012"}, {"comments", "012"},      {"gaps", "ACGT"},          {"interleaved", "ACGT"},
        {"letter_symbols", "ABCD"}, {"matchchar", "ACGT"},    {"morphobank", "0123"},    {"polymorphism", "0123"},
        {"quoted_names", "01"},     {"respectcase", "01Aa"},  {"taxa_order", "012"},
        // What published files write: small-letter DNA symbols, sets, types
        // and exclusions. (format_defaults is left out: NCL reads its
        // "TRANSPOSE=NO" as TRANSPOSE.)
        {"dna_lower_symbols", "ACGT"}, {"types_and_exclusions", "0123"}};
    std::vector<std::string> paths;
    for (const auto& [name, symbols] : fixtures) paths.push_back(fixturePath(name + ".nex"));
    const std::map<std::string, NclResult> ncl = runNclDump(paths);
    for (const auto& [name, symbols] : fixtures) {
        SCOPED_TRACE(name);
        const std::string path = fixturePath(name + ".nex");
        const NexusReading ours = readNexusAt(path, InputType::Integer);
        ASSERT_TRUE(ours.matrix) << ours.err;
        ASSERT_TRUE(ncl.count(path) && ncl.at(path).matrix) << (ncl.count(path) ? ncl.at(path).error : "no output");
        EXPECT_EQ(ourMatrix(*ours.matrix, symbols), *ncl.at(path).matrix);
    }
}

TEST(NclComparison, GeneratedFilesReadAsNclReadsThemAndAsWritten) {
    // AddressSanitizer makes every file opened cost a fresh mapping of the
    // read buffer; fewer files keep that build's run to seconds.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kFiles = 600;
#else
    constexpr int kFiles = 5000;
#endif
    const TemporaryFolder folder;
    Generator generator(20240611);
    std::vector<GeneratedFile> files;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(generator.next());
        paths.push_back(folder.file(std::to_string(i) + ".nex"));
        writeFile(paths.back(), files.back().text);
    }
    const std::map<std::string, NclResult> ncl = runNclDump(paths);
    int failures = 0;
    for (int i = 0; i < kFiles && failures < 5; ++i) {
        const GeneratedFile& file = files[static_cast<std::size_t>(i)];
        const NexusReading ours = readNexusAt(paths[static_cast<std::size_t>(i)], InputType::Integer);
        const auto found = ncl.find(paths[static_cast<std::size_t>(i)]);
        const bool nclRead = found != ncl.end() && found->second.matrix;
        const bool agree = ours.matrix && nclRead && ourMatrix(*ours.matrix, file.symbols) == *found->second.matrix &&
                           *found->second.matrix == file.expected;
        if (agree) continue;
        ++failures;
        ADD_FAILURE() << "file " << i << ":\n"
                      << file.text << "\nexpected:" << file.expected << "\nours: "
                      << (ours.matrix ? ::testing::PrintToString(ourMatrix(*ours.matrix, file.symbols)) : ours.err)
                      << "\nNCL: "
                      << (nclRead ? ::testing::PrintToString(*found->second.matrix)
                                  : (found == ncl.end() ? std::string("no output") : found->second.error));
    }
}

TEST(NclComparison, OurNexusFilesReadBackWithTheNamesWeWrite) {
    // Names holding "-" and "+" (NEXUS punctuation), names equal but for
    // case (equal to a NEXUS reader), blanks, and a name longer than 75.
    const std::string longName = std::string(80, 'L') + "-x";
    const std::string matrix = "Gamma-3.x,1,1\nPongo+abelii,1,0\nAlpha,0,1\nALPHA,0,0\nHomo sapiens,1,1\n";
    const std::string nexusInput = "#NEXUS\nbegin data; dimensions ntax=3 nchar=2; format symbols=\"01\";\nmatrix\n'" +
                                   longName + "' 11\n'a+b' 10\nc 01\n;\nend;\n";
    struct Case {
        std::string what;
        std::map<std::string, std::string> input;
        std::vector<std::string> options;
        std::vector<std::string> names;  // as NCL must read them
    };
    const std::vector<Case> cases = {
        {"text input", {{"m", matrix}}, {},
         {"Gamma-3.x", "Pongo+abelii", "Alpha", "ALPHA_2", "Homo sapiens"}},
        {"text input, -strict", {{"m", matrix}}, {"-strict"},
         {"Gamma_3.x", "Pongo_abelii", "Alpha", "ALPHA_2", "Homo_sapiens"}},
        {"NEXUS input", {{"m", nexusInput}}, {}, {longName, "a+b", "c"}},
    };
    const TemporaryFolder folder;
    std::vector<std::string> paths;
    std::vector<std::string> phylipRows;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"m", "-nex", "-phy"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunResult run = runKelvoran(arguments, c.input);
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        paths.push_back(folder.file(std::to_string(paths.size()) + ".nex"));
        writeFile(paths.back(), run.files["m.nex"]);
        // The rows, from the PHYLIP file: every line's symbols after its name.
        std::istringstream lines(run.files["m.phy"]);
        std::string rows;
        std::getline(lines, rows);
        rows.clear();
        for (std::string line; std::getline(lines, line);) rows += line.substr(line.rfind(' ') + 1, line.size() - line.rfind(' ') - 2) + "|";
        phylipRows.push_back(rows);
    }
    const std::map<std::string, NclResult> ncl = runNclDump(paths);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto found = ncl.find(paths[i]);
        ASSERT_TRUE(found != ncl.end() && found->second.matrix)
            << (found == ncl.end() ? std::string("no output") : found->second.error);
        std::vector<std::string> keys;
        for (const std::string& name : cases[i].names) keys.push_back(nexusNameKey(name));
        EXPECT_EQ(found->second.matrix->names, keys);
        std::string rows;
        for (const std::string& row : found->second.matrix->rows) rows += row + "|";
        EXPECT_EQ(rows, phylipRows[i]);
    }
}

}  // namespace
}  // namespace kelvoran::testing

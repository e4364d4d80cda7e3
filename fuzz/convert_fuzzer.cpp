// A whole conversion in-process. The first byte picks the input kind, the
// second and third the output kind and the options; the rest is the matrix
// file. The conversion writes into a scratch folder that is emptied after
// every input. Checked: no crash; a rejected command line or file ends with a
// code of those cases; a completed run says "Done." and writes exactly the
// files its options select, the PHYLIP file with the announced dimensions.
// Inputs whose statement matrix would be large are skipped so that every run
// stays fast.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "cli/command_line.h"
#include "fuzz/fuzz_support.h"
#include "input/input_file.h"
#include "output/output_formats.h"
#include "statements/ordered_recoding.h"
#include "statements/statement_plan.h"

namespace kelvoran::fuzz {
namespace {

constexpr std::int64_t kMaxCells = 1 << 21;

const Scratch& scratch() {
    static const Scratch folder;
    return folder;
}

std::vector<std::string> argumentsFor(const std::uint8_t* data, const std::string& path) {
    std::vector<std::string> arguments = {"kelvoran", path, kInputOptions[data[0] % kInputOptions.size()]};
    const std::uint8_t flags = data[1];
    const std::uint8_t more = data[2];
    if ((flags & 3) != 0) arguments.push_back(kOutputOptions[flags & 3]);
    const char* const switches[] = {"-og", "-mus", "-fw", "-nex", "-csv", "-phy"};
    for (int bit = 0; bit < 6; ++bit) {
        if ((flags >> (bit + 2)) & 1) arguments.push_back(switches[bit]);
    }
    if ((more & 7) == 7) arguments.push_back("-bin");
    // The heuristic search, briefly: the exact one is checked against the
    // enumeration of every tree in the tests, and grows too fast to fuzz.
    if ((more & 7) == 5) {
        arguments.push_back("-tree=heuristic");
        arguments.push_back("-replicates=2");
    }
    if ((more & 8) != 0) arguments.push_back("-pool");
    if ((more & 16) != 0) arguments.push_back("-tnt");
    if ((more & 32) != 0 && (more & 64) != 0) arguments.push_back("-outgroup=t0");
    // Lists of characters, read once the matrix is: ranges, the last one,
    // and numbers beyond a small matrix.
    if ((more & 128) != 0) {
        const char* const lists[] = {"-chars=1-3", "-exclude=2 .", "-ordered=1,3-.", "-chars=2-.\\2", "-exclude=9"};
        arguments.push_back(lists[(flags ^ more) % 5]);
    }
    return arguments;
}

std::int64_t pairs(std::int64_t n) { return n * (n - 1) / 2; }

// A bound on the cells of any statement matrix this file can yield, from its
// bytes alone: taxa <= lines, characters <= fields of the longest line, at
// most 40 binary columns per ordered character, each column at most
// pairs(taxa) * taxa statements. Small files need no trial read.
double roughCells(std::string_view file) {
    double lines = 1;
    double fields = 1;
    double widest = 1;
    for (char c : file) {
        if (c == '\n' || c == '\r') {
            ++lines;
            fields = 1;
        } else if (c == ';' || c == ',') {
            widest = std::max(widest, ++fields);
        }
    }
    return 40 * widest * lines * lines * lines * (lines + 1) / 2;
}

// Cells of the statement matrix (for ordered input: an upper bound for the
// second run), or -1 when the file or command line is rejected anyway.
std::int64_t statementCells(const std::vector<std::string>& arguments) {
    CapturedConsole quiet;
    std::vector<const char*> storage;
    ConvertOptions options;
    if (!parseCommandLine(static_cast<int>(arguments.size()), argumentVector(arguments, storage), options,
                          quiet.report)
             .ok()) {
        return -1;
    }
    try {
        const Matrix matrix = readMatrix(MatrixSource{options.inputPath, options.input(), options.outgroupName},
                                         quiet.report);
        const std::int64_t rows = matrix.taxonCount() + 1;
        // Mixed input recodes its ordered characters: bound it as ordered.
        if (options.input() != InputType::OrderedMultistate && options.input() != InputType::Mixed &&
            !options.orderedCharacters) {
            const StatementInput input{matrix, options.input() == InputType::Binary};
            return countStatements(input, stateHistogramsOf(input)) * rows;
        }
        // The second run converts the recoded binary columns; a column with
        // n1 ones and n0 zeros yields at most pairs(n1) * n0 statements.
        const std::vector<std::int8_t> highest = highestStates(matrix);
        if (countRecodedColumns(highest) * rows > kMaxCells) return kMaxCells + 1;
        const RecodedMatrix recoded = recodeOrderedMultistate(matrix);
        std::int64_t total = 0;
        for (std::int32_t j = 0; j < recoded.matrix.characterCount; ++j) {
            std::int64_t ones = 0;
            std::int64_t zeros = 0;
            for (const auto& row : recoded.matrix.rows) {
                ones += row[static_cast<std::size_t>(j)] == 1;
                zeros += row[static_cast<std::size_t>(j)] == 0;
            }
            total += pairs(ones) * zeros;
        }
        return total * rows;
    } catch (const Failure&) {
        return -1;
    }
}

// The number after a report line's label, from its last occurrence.
long long reported(const std::string& out, const std::string& label) {
    const std::size_t at = out.rfind(label);
    KELVORAN_FUZZ_CHECK(at != std::string::npos, "report without " + label);
    return std::stoll(out.substr(at + label.size()));
}

// Every line of a PHYLIP file: the header "rows columns", then per row the
// 75-character name, a blank and the symbols, all ended by CR LF.
void checkPhylip(const std::string& text, const ConvertOptions& options, const std::string& out) {
    const std::size_t headerEnd = text.find("\r\n");
    KELVORAN_FUZZ_CHECK(headerEnd != std::string::npos, "PHYLIP file without header line");
    const std::string header = text.substr(0, headerEnd);
    const std::size_t blank = header.find(' ');
    KELVORAN_FUZZ_CHECK(blank != std::string::npos, "PHYLIP header without blank");
    const long rows = std::stol(header.substr(0, blank));
    const long long columns = std::stoll(header.substr(blank + 1));
    KELVORAN_FUZZ_CHECK(rows == std::stol(out.substr(out.rfind(", taxa: ") + 8)),
                        "PHYLIP row count differs from the report");
    if (!options.uniquePerStatement && !options.pool) {
        KELVORAN_FUZZ_CHECK(columns == reported(out, "Output matrix dimensions: characters: "),
                            "PHYLIP columns differ from the count");
    }
    if (options.pool) {
        KELVORAN_FUZZ_CHECK(columns == reported(out, "Count of pooled statement columns: "),
                            "PHYLIP columns differ from the pooled count");
    }
    const std::size_t lineLength = 75 + 1 + static_cast<std::size_t>(columns) + 2;
    KELVORAN_FUZZ_CHECK(text.size() == headerEnd + 2 + static_cast<std::size_t>(rows) * lineLength,
                        "PHYLIP file size does not match its header");
    const bool binary = options.outputType == OutputType::Binary;
    for (long r = 0; r < rows; ++r) {
        const std::size_t start = headerEnd + 2 + static_cast<std::size_t>(r) * lineLength;
        KELVORAN_FUZZ_CHECK(text[start + 75] == ' ', "PHYLIP name not 75 wide");
        KELVORAN_FUZZ_CHECK(text.compare(start + lineLength - 2, 2, "\r\n") == 0, "PHYLIP row not ended by CR LF");
        for (std::size_t j = start + 76; j < start + lineLength - 2; ++j) {
            const char symbol = text[j];
            const bool known = binary ? (symbol == '0' || symbol == '1')
                                      : kStateSymbols.find(symbol) != std::string_view::npos;
            KELVORAN_FUZZ_CHECK(known || symbol == '?', "unexpected symbol in PHYLIP row");
        }
    }
}

// The files a completed run must leave, named as written into the folder.
std::vector<std::string> expectedFiles(const ConvertOptions& options) {
    std::vector<std::string> names;
    std::string stem = "m.txt";
    if (options.input() == InputType::OrderedMultistate) {
        names.push_back("m.txt.bin");
        stem = "m.txt.bin";
    }
    for (const OutputFormatRow& row : outputFormats()) {
        const bool written = row.format == OutputFormat::Weights
                                 ? options.pool && !options.recodedMatrixOnly
                                 : options.writes(row.format) &&
                                       !(row.format == OutputFormat::Csv && options.uniquePerStatement);
        if (written) names.push_back(stem + std::string(row.suffix));
    }
    if (options.tree != TreeSearch::Off) {
        for (const char* suffix : {".tre", ".con.tre", ".fit.csv"}) names.push_back(stem + suffix);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace
}  // namespace kelvoran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvoran;
    using namespace kelvoran::fuzz;
    if (size < 3) return 0;
    const Scratch& folder = scratch();
    folder.write("m.txt", std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));
    const std::vector<std::string> arguments = argumentsFor(data, folder.file("m.txt"));

    const std::string_view file(reinterpret_cast<const char*>(data) + 3, size - 3);
    if (roughCells(file) > kMaxCells && statementCells(arguments) > kMaxCells) {
        folder.clear();
        return 0;
    }

    CapturedConsole captured;
    std::vector<const char*> storage;
    ConvertOptions options;
    const Status parsed =
        parseCommandLine(static_cast<int>(arguments.size()), argumentVector(arguments, storage), options, captured.report);
    if (!parsed.ok()) {
        KELVORAN_FUZZ_CHECK(parsed.code == -2, "command line ended with code " + std::to_string(parsed.code));
        folder.clear();
        return 0;
    }
    const Status status = convert(options, captured.report);
    if (!status.ok()) captured.err << status.message << '\n';
    const int code = status.code;
    const std::string out = captured.out.str();
    if (code == 0) {
        KELVORAN_FUZZ_CHECK(out.size() >= 6 && out.compare(out.size() - 6, 6, "Done.\n") == 0,
                            "completed run without \"Done.\"");
        std::vector<std::string> written = folder.names();
        written.erase(std::remove(written.begin(), written.end(), "m.txt"), written.end());
        std::sort(written.begin(), written.end());
        KELVORAN_FUZZ_CHECK(written == expectedFiles(options), "written files differ from the options");
        if (options.writes(OutputFormat::Phylip) && options.input() != InputType::OrderedMultistate) {
            checkPhylip(folder.read("m.txt.phy"), options, out);
        }
    } else {
        // A bad file ends with -3 to -9, -13 (no text: a NUL byte, UTF-16)
        // or, for NEXUS, -12. A library
        // exception (-10) or an unwritable file (-11) must not happen for
        // these small inputs in a private folder, but for TNT's state limit.
        const bool tntLimit = code == -10 && captured.err.str().find("TNT output holds at most 32 states") !=
                                                 std::string::npos;
        // -2: a list of characters the matrix does not have, or a
        // combination the kind taken from the file does not take.
        // -15: a tree search asked of a matrix that gives no statement; the
        // statement files are written, no tree.
        const bool nothingToSearch = code == -15 && options.tree != TreeSearch::Off;
        KELVORAN_FUZZ_CHECK((code <= -2 && code >= -9) || code == -12 || code == -13 || tntLimit || nothingToSearch,
                            "run ended with code " + std::to_string(code) + ": " + captured.err.str());
        for (const std::string& name : folder.names()) {
            KELVORAN_FUZZ_CHECK(!name.ends_with(".tre") && !name.ends_with(".svg"), "failed run wrote " + name);
        }
        KELVORAN_FUZZ_CHECK(out.find("Done.") == std::string::npos, "failed run printed \"Done.\"");
    }
    folder.clear();
    return 0;
}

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

#include "converter/converter.h"
#include "fuzz/fuzz_support.h"
#include "input/matrix_reader.h"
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
    try {
        Converter probe(static_cast<int>(arguments.size()), argumentVector(arguments, storage), quiet.console());
        readMatrix(probe);
        const std::int64_t rows = probe.taxonCount + 1;
        if (probe.inputType != InputType::OrderedMultistate) return buildStatements(probe, false) * rows;
        // The second run converts the recoded binary columns; a column with
        // n1 ones and n0 zeros yields at most pairs(n1) * n0 statements.
        RecodedRows recoded(probe);
        const auto columns = static_cast<std::size_t>(recoded.columnCount());
        if (static_cast<std::int64_t>(columns) * rows > kMaxCells) return kMaxCells + 1;
        std::vector<std::int64_t> ones(columns, 0);
        std::vector<std::int64_t> zeros(columns, 0);
        std::vector<char> row(columns + 1);
        for (int r = 0; r < probe.taxonCount; ++r) {
            recoded.fillRow(r, row.data());
            for (std::size_t j = 0; j < columns; ++j) {
                ones[j] += row[j] == '1';
                zeros[j] += row[j] == '0';
            }
        }
        std::int64_t total = 0;
        for (std::size_t j = 0; j < columns; ++j) total += pairs(ones[j]) * zeros[j];
        return total * rows;
    } catch (const ExitRequest&) {
        return -1;
    }
}

// Every line of a PHYLIP file: the header "rows columns", then per row the
// 75-character name, a blank and the symbols, all ended by CR LF.
void checkPhylip(const std::string& text, const Converter& converter) {
    const std::size_t headerEnd = text.find("\r\n");
    KELVORAN_FUZZ_CHECK(headerEnd != std::string::npos, "PHYLIP file without header line");
    const std::string header = text.substr(0, headerEnd);
    const std::size_t blank = header.find(' ');
    KELVORAN_FUZZ_CHECK(blank != std::string::npos, "PHYLIP header without blank");
    const long rows = std::stol(header.substr(0, blank));
    const long long columns = std::stoll(header.substr(blank + 1));
    KELVORAN_FUZZ_CHECK(rows == converter.outputTaxonCount, "PHYLIP row count differs from the taxa");
    if (!converter.uniquePerStatement) {
        KELVORAN_FUZZ_CHECK(columns == converter.outputCharacterCount, "PHYLIP columns differ from the count");
    }
    const std::size_t lineLength = 75 + 1 + static_cast<std::size_t>(columns) + 2;
    KELVORAN_FUZZ_CHECK(text.size() == headerEnd + 2 + static_cast<std::size_t>(rows) * lineLength,
                        "PHYLIP file size does not match its header");
    const bool binary = converter.outputType == OutputType::Binary;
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
std::vector<std::string> expectedFiles(const Converter& converter) {
    std::vector<std::string> names;
    std::string stem = "m.txt";
    if (converter.inputType == InputType::OrderedMultistate) {
        names.push_back("m.txt.bin");
        stem = "m.txt.bin";
    }
    if (converter.phylipOutput) names.push_back(stem + ".phy");
    if (converter.nexusOutput) names.push_back(stem + ".nex");
    if (converter.csvOutput && !converter.uniquePerStatement) names.push_back(stem + ".result.csv");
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
    try {
        Converter converter(static_cast<int>(arguments.size()), argumentVector(arguments, storage),
                            captured.console());
        converter.run();

        const std::string out = captured.out.str();
        KELVORAN_FUZZ_CHECK(out.size() >= 6 && out.compare(out.size() - 6, 6, "Done.\n") == 0,
                            "completed run without \"Done.\"");
        std::vector<std::string> written = folder.names();
        written.erase(std::remove(written.begin(), written.end(), "m.txt"), written.end());
        std::sort(written.begin(), written.end());
        KELVORAN_FUZZ_CHECK(written == expectedFiles(converter), "written files differ from the options");
        if (converter.phylipOutput && converter.inputType != InputType::OrderedMultistate) {
            checkPhylip(folder.read("m.txt.phy"), converter);
        }
    } catch (const ExitRequest& request) {
        // Construction rejects with -2, a bad file ends with -3 to -9. A
        // library exception (-10) or an unwritable file (-11) must not happen
        // for these small inputs in a private folder.
        KELVORAN_FUZZ_CHECK(request.code <= -2 && request.code >= -9,
                            "run ended with code " + std::to_string(request.code) + ": " + captured.err.str());
        KELVORAN_FUZZ_CHECK(captured.out.str().find("Done.") == std::string::npos, "failed run printed \"Done.\"");
    }
    folder.clear();
    return 0;
}

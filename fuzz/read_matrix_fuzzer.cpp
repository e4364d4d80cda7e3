// Reads and decodes one matrix file in-process, in whatever format it starts
// as (semicolon text, NEXUS, TNT, PHYLIP). The first byte picks the input
// kind (modulo 6); the rest is the file. A rejected file (a Failure)
// is a normal outcome; what is checked is that reading never crashes, that its exit codes
// and messages are those of a bad input file, that an accepted matrix is
// consistent, and that CR LF line ends read exactly like LF line ends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "cli/command_line.h"
#include "fuzz/fuzz_support.h"
#include "input/input_file.h"

namespace kelvoran::fuzz {
namespace {

const Scratch& scratch() {
    static const Scratch folder;
    return folder;
}

// What one read left behind, in a form that two reads can be compared by.
struct ReadOutcome {
    std::optional<int> exitCode;
    std::string out;
    std::string err;
    std::int32_t characterCount = 0;
    std::int32_t taxonCount = 0;
    std::int32_t outgroupIndex = -1;
    std::vector<std::string> names;
    std::vector<std::vector<std::int8_t>> rows;

    bool operator==(const ReadOutcome&) const = default;
};

ReadOutcome readOnce(const std::string& contents, const char* kindOption) {
    scratch().write("m.txt", contents);
    const std::string path = scratch().file("m.txt");
    CapturedConsole captured;
    std::vector<const char*> storage;
    ConvertOptions options;
    KELVORAN_FUZZ_CHECK(
        parseCommandLine(3, argumentVector({"kelvoran", path, kindOption}, storage), options, captured.report).ok(),
        "the input kind's command line was refused");

    ReadOutcome outcome;
    Matrix matrix;
    try {
        matrix = readMatrix(MatrixSource{options.inputPath, options.input(), options.outgroupName}, captured.report);
    } catch (const Failure& failure) {
        outcome.exitCode = failure.code;
        captured.err << failure.message << '\n';
    }
    outcome.out = captured.out.str();
    outcome.err = captured.err.str();
    if (outcome.exitCode) return outcome;

    outcome.characterCount = matrix.characterCount;
    outcome.taxonCount = matrix.taxonCount();
    outcome.outgroupIndex = matrix.outgroupIndex;
    outcome.names = matrix.names;
    outcome.rows = matrix.rows;

    // The matrix an accepted file leaves for the later stages.
    const bool numeric = isNumericInput(options.input());
    KELVORAN_FUZZ_CHECK(matrix.taxonCount() <= kMaxTaxa, "taxon count out of range");
    KELVORAN_FUZZ_CHECK(matrix.names.size() == matrix.rows.size(), "names and rows differ in number");
    KELVORAN_FUZZ_CHECK(matrix.outgroupIndex >= -1 && matrix.outgroupIndex < matrix.taxonCount(),
                        "outgroup index out of range");
    // A text matrix that ends before its first taxon, with text after that,
    // says so; any other accepted text file writes nothing there. (NEXUS,
    // TNT and PHYLIP files warn of cells read as missing and the like.)
    // The reader looks past a UTF-8 byte order mark before telling the format.
    std::string_view body = contents;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    const bool textFile = inputFormatOf(body) == InputFormat::Text;
    if (textFile) {
        KELVORAN_FUZZ_CHECK(outcome.err.empty() ||
                                (matrix.taxonCount() == 0 &&
                                 outcome.err == "Warning: no taxon was read: the matrix ended at line 1\n"),
                            "accepted file wrote to standard error");
    }
    if (matrix.taxonCount() > 0 && textFile) {
        KELVORAN_FUZZ_CHECK(matrix.characterCount >= 1, "taxa without characters");
    }
    for (const auto& row : matrix.rows) {
        KELVORAN_FUZZ_CHECK(row.size() == static_cast<std::size_t>(matrix.characterCount), "ragged rows");
        for (std::int8_t value : row) {
            KELVORAN_FUZZ_CHECK(numeric ? value <= 25 : (value >= -1 && value <= 40), "state value out of range");
        }
    }
    return outcome;
}

}  // namespace
}  // namespace kelvoran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvoran::fuzz;
    if (size == 0) return 0;
    const char* kindOption = kInputOptions[data[0] % kInputOptions.size()];
    const std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);

    ReadOutcome plain = readOnce(contents, kindOption);
    if (plain.exitCode) {
        const int code = *plain.exitCode;
        KELVORAN_FUZZ_CHECK((code <= -3 && code >= -9) || code == -12 || code == -13,
                            "reader ended with code " + std::to_string(code));
        KELVORAN_FUZZ_CHECK(!plain.err.empty() && plain.err.back() == '\n', "rejection without a message line");
    }

    // The same file with CR LF line ends must read to the same result. Half
    // of the inputs (by the top bit of the first byte) skip this second read.
    if ((data[0] & 0x80) != 0 && contents.find('\r') == std::string::npos && contents.find('\n') != std::string::npos) {
        std::string crlf;
        for (char c : contents) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        ReadOutcome converted = readOnce(crlf, kindOption);
        KELVORAN_FUZZ_CHECK(converted == plain, "CR LF file reads differently from LF file");
    }
    scratch().clear();
    return 0;
}

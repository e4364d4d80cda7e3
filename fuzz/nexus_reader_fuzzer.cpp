// Reads one NEXUS file in-process with readNexusMatrix. The first byte picks
// the input kind (modulo 6); the rest is the file. A rejected file is a
// normal outcome; what is checked is that reading never crashes, that it ends
// only with the exit codes of a bad NEXUS file and one message line, and that
// an accepted matrix is consistent: one name per row, every row NCHAR wide,
// state values the kind can hold, only warnings on standard error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/failure.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "fuzz/fuzz_support.h"
#include "input/nexus_reader.h"
#include "input/text_mode_file.h"

namespace kelvoran::fuzz {
namespace {

const Scratch& scratch() {
    static const Scratch folder;
    return folder;
}

constexpr InputType kKinds[] = {InputType::Binary,  InputType::Integer, InputType::OrderedMultistate,
                                InputType::UnorderedMultistate, InputType::DnaRna, InputType::Protein};

bool allowedExitCode(int code) {
    return code == exit_code::kCannotReadMatrixFile || code == exit_code::kTooManyTaxa ||
           code == exit_code::kLineTooLong || code == exit_code::kUndecodableSymbol || code == exit_code::kIllegalValue;
}

void checkMatrix(const Matrix& matrix, InputType kind, const std::string& err) {
    KELVORAN_FUZZ_CHECK(matrix.names.size() == matrix.rows.size(), "names and rows differ in number");
    KELVORAN_FUZZ_CHECK(!matrix.rows.empty() && matrix.rows.size() <= static_cast<std::size_t>(kMaxTaxa),
                        "taxon count out of range");
    KELVORAN_FUZZ_CHECK(matrix.characterCount >= 1 && matrix.characterCount <= 100000, "character count out of range");
    KELVORAN_FUZZ_CHECK(matrix.outgroupIndex == -1 && matrix.nexusNames, "outgroup or name flag set");
    const bool numeric = isNumericInput(kind);
    for (const auto& row : matrix.rows) {
        KELVORAN_FUZZ_CHECK(row.size() == static_cast<std::size_t>(matrix.characterCount), "ragged rows");
        for (std::int8_t value : row) {
            KELVORAN_FUZZ_CHECK(value >= -1 && value <= (numeric ? 25 : 40), "state value out of range");
        }
    }
    // Whatever is on standard error is warnings, a line each.
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        KELVORAN_FUZZ_CHECK(end != std::string::npos, "warning without a line end");
        KELVORAN_FUZZ_CHECK(err.compare(start, 9, "Warning: ") == 0, "accepted file wrote other than warnings");
        start = end + 1;
    }
}

}  // namespace
}  // namespace kelvoran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvoran;
    using namespace kelvoran::fuzz;
    if (size == 0) return 0;
    const InputType kind = kKinds[data[0] % 6];
    scratch().write("m.nex", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    TextModeFile file;
    KELVORAN_FUZZ_CHECK(file.open(scratch().file("m.nex")), "cannot open the scratch file");
    CapturedConsole captured;
    try {
        const Matrix matrix = readNexusMatrix(file, kind, captured.report);
        checkMatrix(matrix, kind, captured.err.str());
    } catch (const Failure& failure) {
        KELVORAN_FUZZ_CHECK(allowedExitCode(failure.code), "reader ended with code " + std::to_string(failure.code));
        KELVORAN_FUZZ_CHECK(!failure.message.empty(), "rejection without a message");
    }
    KELVORAN_FUZZ_CHECK(captured.out.str().empty(), "the reader wrote to standard output");
    return 0;
}

#include "input/input_file.h"

#include <cctype>
#include <string>

#include "converter/exit_request.h"
#include "input/matrix_reader.h"
#include "input/nexus_reader.h"
#include "input/nexus_tokenizer.h"
#include "input/outgroup.h"
#include "input/text_mode_file.h"

namespace kelvoran {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void applyOutgroupOption(Matrix& m, const std::string& wanted, const Console& console) {
    if (m.outgroupIndex != -1) {
        failWith(*console.err, "Outgroup named twice: by the file and by -outgroup=", exit_code::kIllegalValue);
    }
    nameOutgroup(m, wanted, console);
}

}  // namespace

bool startsAsNexus(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && NexusTokenizer::isBlank(static_cast<unsigned char>(text[i]))) ++i;
    constexpr std::string_view kHeader = "#NEXUS";
    if (text.size() - i < kHeader.size()) return false;
    for (std::size_t k = 0; k < kHeader.size(); ++k) {
        if (std::toupper(static_cast<unsigned char>(text[i + k])) != kHeader[k]) return false;
    }
    return true;
}

Matrix readMatrix(const Options& options, const Console& console) {
    TextModeFile file;
    if (!file.open(options.inputPath)) {
        failWith(*console.err, "Cannot open input file: " + options.inputPath, exit_code::kCannotOpenInput);
    }
    if (file.peek(kByteOrderMark.size()) == kByteOrderMark) file.skip(kByteOrderMark.size());
    Matrix m = startsAsNexus(file.peek(TextModeFile::kPeekLimit)) ? readNexusMatrix(file, options.inputType, console)
                                                                  : readTextMatrix(file, options.inputType, console);
    if (options.outgroupName) applyOutgroupOption(m, *options.outgroupName, console);
    return m;
}

}  // namespace kelvoran

#include "input/input_file.h"

#include <cctype>
#include <string>

#include "core/failure.h"
#include "input/matrix_reader.h"
#include "input/nexus_reader.h"
#include "input/nexus_tokenizer.h"
#include "input/outgroup.h"
#include "input/text_mode_file.h"

namespace kelvoran {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void applyOutgroupOption(Matrix& m, const std::string& wanted, Report& report) {
    if (m.outgroupIndex != -1) {
        fail(exit_code::kIllegalValue, "Outgroup named twice: by the file and by -outgroup=");
    }
    nameOutgroup(m, wanted, report);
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

SourceMatrix readSource(const MatrixSource& source, Report& report) {
    TextModeFile file;
    if (!file.open(source.path)) {
        fail(exit_code::kCannotOpenInput, "Cannot open input file: " + source.path);
    }
    if (file.peek(kByteOrderMark.size()) == kByteOrderMark) file.skip(kByteOrderMark.size());
    SourceMatrix read;
    if (startsAsNexus(file.peek(TextModeFile::kPeekLimit))) {
        const InputType kind = source.kindGiven ? source.kind : InputType::UnorderedMultistate;
        NexusFile nexus = readNexusFile(file, kind, source.kindGiven, report);
        read.matrix = std::move(nexus.matrix);
        read.nexus = std::move(nexus.characters);
    } else {
        const InputType kind = source.kindGiven ? source.kind : InputType::Binary;
        // A text file's columns are read as the kind they are converted as;
        // mixed ones decode as symbols.
        read.matrix = readTextMatrix(file, kind == InputType::Mixed ? InputType::UnorderedMultistate : kind, report);
    }
    if (source.outgroupName) applyOutgroupOption(read.matrix, *source.outgroupName, report);
    return read;
}

Matrix readMatrix(const MatrixSource& source, Report& report) { return std::move(readSource(source, report).matrix); }

bool isNexusFile(const std::string& path) {
    TextModeFile file;
    if (!file.open(path)) return false;
    if (file.peek(kByteOrderMark.size()) == kByteOrderMark) file.skip(kByteOrderMark.size());
    return startsAsNexus(file.peek(TextModeFile::kPeekLimit));
}

}  // namespace kelvoran

#include "input/input_file.h"

#include <cctype>
#include <string>

#include "converter/exit_request.h"
#include "input/matrix_reader.h"
#include "input/nexus_reader.h"
#include "input/text_mode_file.h"

namespace kelvoran {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// For NEXUS names "_" stands for a blank, so either matches the other.
bool sameName(std::string_view name, std::string_view wanted, bool nexusNames) {
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = name[i];
        char b = wanted[i];
        if (nexusNames) {
            if (a == '_') a = ' ';
            if (b == '_') b = ' ';
        }
        if (a != b) return false;
    }
    return true;
}

void applyOutgroupOption(Matrix& m, const std::string& wanted, const Console& console) {
    if (m.outgroupIndex != -1) {
        failWith(*console.err, "Outgroup named twice: by the file and by -outgroup=", exit_code::kIllegalValue);
    }
    // As on an "Out" line, the last taxon of that name is the outgroup.
    for (std::size_t i = 0; i < m.names.size(); ++i) {
        if (sameName(m.names[i], wanted, m.nexusNames)) m.outgroupIndex = static_cast<std::int32_t>(i);
    }
    if (m.outgroupIndex == -1) {
        failWith(*console.err, "\"Out\" taxon specified by user: " + wanted + " not found in the input file.",
                 exit_code::kIllegalValue);
    }
    *console.out << "\"Out\" taxon specified: " << wanted << ", number: " << (m.outgroupIndex + 1) << std::endl;
    *console.out << "Only characters with valid \"Out\" taxon will be printed." << std::endl;
}

}  // namespace

bool startsAsNexus(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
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

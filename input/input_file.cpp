#include "input/input_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/ascii_case.h"
#include "core/failure.h"
#include "input/matrix_reader.h"
#include "input/missing_cells.h"
#include "input/nexus_reader.h"
#include "input/nexus_tokenizer.h"
#include "input/outgroup.h"
#include "input/phylip_reader.h"
#include "input/text_mode_file.h"
#include "input/tnt_reader.h"

namespace kelvoran {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Text in an encoding whose every other byte (or three of four) is NUL for
// ASCII: read as bytes it would silently give no taxon, so it is refused.
// Longest first: a UTF-32 little-endian mark starts like a UTF-16 one.
struct WideEncoding {
    std::string_view byteOrderMark;
    std::string_view name;
};
constexpr std::string_view kUtf32LittleEndian("\xFF\xFE\0\0", 4);
constexpr std::string_view kUtf32BigEndian("\0\0\xFE\xFF", 4);
constexpr WideEncoding kWideEncodings[] = {
    {kUtf32LittleEndian, "UTF-32 text"},
    {kUtf32BigEndian, "UTF-32 text"},
    {"\xFF\xFE", "UTF-16 text"},
    {"\xFE\xFF", "UTF-16 text"},
};

void refuseWideText(TextModeFile& file) {
    const std::string_view start = file.peek(4);
    for (const WideEncoding& encoding : kWideEncodings) {
        if (start.starts_with(encoding.byteOrderMark)) {
            fail(exit_code::kCannotReadInput,
                 "Cannot read input file: " + std::string(encoding.name) + " (line 1, column 1)");
        }
    }
}

void applyOutgroupOption(Matrix& m, const std::string& wanted, Report& report) {
    if (m.outgroupIndex != -1) {
        fail(exit_code::kIllegalValue, "Outgroup named twice: by the file and by -outgroup=");
    }
    nameOutgroup(m, wanted, report, /*offerNearest=*/true);
}

}  // namespace

bool startsAsNexus(std::string_view text) {
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && NexusTokenizer::isBlank(static_cast<unsigned char>(text[i]))) ++i;
        if (i == text.size() || text[i] != '[') break;
        // A comment, which may hold further comments; one that does not end
        // in the text looked at leaves the file to the text reader.
        std::size_t depth = 0;
        do {
            if (text[i] == '[') ++depth;
            if (text[i] == ']') --depth;
            ++i;
        } while (depth > 0 && i < text.size());
        if (depth > 0) return false;
    }
    constexpr std::string_view kHeader = "#NEXUS";
    if (text.size() - i < kHeader.size()) return false;
    for (std::size_t k = 0; k < kHeader.size(); ++k) {
        if (asciiUpper(text[i + k]) != kHeader[k]) return false;
    }
    return true;
}

InputFormat inputFormatOf(std::string_view start) {
    if (startsAsNexus(start)) return InputFormat::Nexus;
    if (startsAsTnt(start)) return InputFormat::Tnt;
    if (startsAsPhylip(start)) return InputFormat::Phylip;
    return InputFormat::Text;
}

SourceMatrix readSource(const MatrixSource& source, Report& report) {
    TextModeFile file;
    if (!file.open(source.path, source.cancel)) {
        fail(exit_code::kCannotOpenInput,
             "Cannot open input file: " + source.path + "\nReason: " + std::strerror(errno));
    }
    if (source.beforeReading) source.beforeReading();
    refuseWideText(file);
    if (file.peek(kByteOrderMark.size()) == kByteOrderMark) file.skip(kByteOrderMark.size());
    SourceMatrix read;
    const InputFormat format = inputFormatOf(file.peek(TextModeFile::kPeekLimit));
    if (format == InputFormat::Text) {
        const InputType kind = source.kindGiven ? source.kind : InputType::Binary;
        // A text file's columns are read as the kind they are converted as;
        // mixed ones decode as symbols.
        read.matrix =
            readTextMatrix(file, kind == InputType::Mixed ? InputType::UnorderedMultistate : kind, report, &read.noState);
    } else {
        // These formats tell the kind; until the characters are chosen their
        // cells decode as symbols.
        const InputType kind = source.kindGiven ? source.kind : InputType::UnorderedMultistate;
        NexusFile nexus = format == InputFormat::Nexus ? readNexusFile(file, kind, source.kindGiven, report)
                          : format == InputFormat::Tnt ? readTntFile(file, kind, report)
                                                       : readPhylipFile(file, kind, source.kindGiven, report);
        read.matrix = std::move(nexus.matrix);
        read.nexus = std::move(nexus.characters);
    }
    if (source.outgroupName) applyOutgroupOption(read.matrix, *source.outgroupName, report);
    return read;
}

void warnOfUnreadCells(const SourceMatrix& source, const std::vector<bool>& excluded, std::string_view kindOption,
                       Report& report) {
    if (source.nexus) warnOfMissingCells(source.nexus->missingCells, excluded, report);
    if (source.noState) {
        warnIfNoCellIsAState(source.noState, source.matrix.names[static_cast<std::size_t>(source.noState->taxon)],
                             kindOption, report);
    }
}

Matrix readMatrix(const MatrixSource& source, Report& report) { return std::move(readSource(source, report).matrix); }

std::optional<InputFormat> inputFormatOfFile(const std::string& path) {
    TextModeFile file;
    if (!file.open(path)) return std::nullopt;
    if (file.peek(kByteOrderMark.size()) == kByteOrderMark) file.skip(kByteOrderMark.size());
    return inputFormatOf(file.peek(TextModeFile::kPeekLimit));
}

}  // namespace kelvoran

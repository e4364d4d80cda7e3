#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kinds.h"
#include "core/matrix.h"
#include "core/report.h"
#include "input/kind_evidence.h"
#include "input/nexus_reader.h"

namespace kelvoran {

// What to read: the file, its kind and the outgroup named by "-outgroup=".
// kindGiven false: the user named no kind, so a NEXUS file's own types are
// read and its cells decoded as a symbol kind (kind is then not used).
struct MatrixSource {
    std::string path;
    InputType kind = InputType::Binary;
    std::optional<std::string> outgroupName;
    bool kindGiven = true;
    // Set by the host to stop a run that waits for a pipe's writer.
    const std::atomic<bool>* cancel = nullptr;
    // Called once the file is open, before it is read.
    std::function<void()> beforeReading = {};
};

// A matrix as read, with what a NEXUS file says about its characters.
struct SourceMatrix {
    Matrix matrix;
    std::optional<NexusCharacterInfo> nexus;
    // A text matrix none of whose cells is a state: its first word.
    std::optional<WordWithoutState> noState;
};
SourceMatrix readSource(const MatrixSource& source, Report& report);

// The warnings about cells read as no state, given once the characters
// converted are known (excluded: per character of the file, empty for none):
// a NEXUS file's missing cells among them, a text matrix without any state
// under kindOption.
void warnOfUnreadCells(const SourceMatrix& source, const std::vector<bool>& excluded, std::string_view kindOption,
                       Report& report);

// Opens the input file once and reads it front to back as the format its
// start shows (inputFormatOf). A UTF-8 byte-order mark at
// its start is skipped; a UTF-16 or UTF-32 one ends the run. Applies
// "-outgroup=". Ends the run on a bad file.
Matrix readMatrix(const MatrixSource& source, Report& report);

// Whether the text, after blanks and "[...]" comments (which may nest),
// starts with "#NEXUS" in any case.
bool startsAsNexus(std::string_view text);

// The formats an input file may have. All but the semicolon text matrix say
// what kind their characters are.
enum class InputFormat { Text, Nexus, Tnt, Phylip };

// The format whose start the text is: "#NEXUS"; a TNT command (startsAsTnt);
// a first line of two numbers (PHYLIP); else a semicolon text matrix.
InputFormat inputFormatOf(std::string_view start);

// The format of the file at path (nothing when it cannot be opened: reading
// it will say so).
std::optional<InputFormat> inputFormatOfFile(const std::string& path);

}  // namespace kelvoran

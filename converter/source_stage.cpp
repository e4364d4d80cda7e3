/*
 * Reads the input matrix and settles what the conversion works on. That covers the excluded
 * characters, the input kind, and, for mixed input, which characters are ordered. prepareSource
 * does these steps in order and returns a PreparedSource, which columnsToConvert then takes. For
 * mixed or ordered multistate input it recodes the ordered characters into binary columns; for
 * other kinds it moves the matrix and its numbering over unchanged. SourceColumns::statementInput
 * hands the result to statement building. Excluded characters are removed from every row, so the
 * columns kept are numbered densely, and sourceOfColumn maps each one back to its number in the
 * file.
 */
#include "converter/source_stage.h"

#include <algorithm>

#include "converter/option_check.h"
#include "core/character_list.h"
#include "core/limits.h"
#include "core/printable.h"
#include "core/report.h"
#include "statements/ordered_recoding.h"

namespace kelvoran {
namespace {

// The character sets a list may name: those of the file.
CharacterSetLookup setsOf(const SourceMatrix& source) {
    // The lookup holds a reference to source and must not outlive it. Without a NEXUS block every
    // set name is unknown.
    return [&source](std::string_view name) -> const std::vector<bool>* {
        if (!source.nexus) return nullptr;
        const auto found = source.nexus->characterSets.find(characterSetKey(name));
        return found == source.nexus->characterSets.end() ? nullptr : &found->second;
    };
}

// A list option ("-chars=", "-exclude=", "-ordered=") resolved against count
// characters: one flag per character.
std::vector<bool> resolveListOption(std::string_view name, const std::string& text, std::int64_t count,
                                    const SourceMatrix& source) {
    // Failures name the option and its whole text, as "NAME=TEXT: reason", with the
    // unsupported-option exit code.
    const std::string option = std::string(name) + "=";
    auto failure = [&](const std::string& reason) {
        return Failure{exit_code::kUnsupportedOption, option + text + ": " + reason};
    };
    // The parser reports a word it cannot read; badStep picks the message for a malformed step.
    const CharacterList list = parseCharacterListText(text, [&](std::string_view word, bool badStep) {
        std::string reason = badStep ? "bad step in '" : "'";
        reason.append(word).append(badStep ? "'" : "' is not a character, a range or a set name");
        return failure(reason);
    });
    // An empty list is refused rather than read as naming no characters.
    if (list.empty()) throw failure("the list is empty");
    return resolveCharacterList(list, count, setsOf(source), failure);
}

// Which characters of the matrix read take part: "-chars=" first, then
// "-exclude=" and the file's own exclusions. Empty when all do.
std::vector<bool> excludedCharacters(const ConvertOptions& o, const SourceMatrix& source) {
    const std::int64_t count = source.matrix.characterCount;
    // The three sources can only add exclusions, so a character is dropped when any of them drops
    // it.
    std::vector<bool> excluded(static_cast<std::size_t>(count), false);
    bool any = false;
    if (o.keptCharacters) {
        const std::vector<bool> kept = resolveListOption(kKeptCharactersOption, *o.keptCharacters, count, source);
        for (std::size_t c = 0; c < kept.size(); ++c) {
            if (!kept[c]) excluded[c] = any = true;
        }
    }
    if (o.excludedCharacters) {
        const std::vector<bool> dropped = resolveListOption(kExcludedCharactersOption, *o.excludedCharacters, count, source);
        for (std::size_t c = 0; c < dropped.size(); ++c) {
            if (dropped[c]) excluded[c] = any = true;
        }
    }
    if (source.nexus) {
        for (std::size_t c = 0; c < source.nexus->excluded.size(); ++c) {
            if (source.nexus->excluded[c]) excluded[c] = any = true;
        }
    }
    // Empty means nothing was dropped, so the caller skips dropCharacters and the numbering stays
    // empty.
    if (!any) excluded.clear();
    return excluded;
}

// The matrix without its excluded characters, and the kept ones' numbers.
CharacterNumbering dropCharacters(Matrix& m, const std::vector<bool>& excluded) {
    CharacterNumbering numbering;
    numbering.sourceCount = static_cast<std::size_t>(m.characterCount);
    // Example: excluded {false, true, false, false} gives sourceOfColumn {0, 2, 3}.
    for (std::size_t c = 0; c < excluded.size(); ++c) {
        if (!excluded[c]) numbering.sourceOfColumn.push_back(static_cast<std::int32_t>(c));
    }
    for (std::vector<std::int8_t>& row : m.rows) {
        std::size_t kept = 0;
        // Compacting in place works because each kept column moves to an index no larger than its
        // own: row [a, b, c, d] becomes [a, c, d].
        for (std::int32_t c : numbering.sourceOfColumn) row[kept++] = row[static_cast<std::size_t>(c)];
        row.resize(kept);
        row.shrink_to_fit();
    }
    // characterCount becomes the kept count, while sourceCount keeps the file's count for list
    // resolution and reporting.
    m.characterCount = static_cast<std::int32_t>(numbering.sourceOfColumn.size());
    return numbering;
}

std::string_view datatypeName(NexusDatatype datatype) {
    switch (datatype) {
        case NexusDatatype::Standard: return "STANDARD";
        case NexusDatatype::Dna: return "DNA";
        case NexusDatatype::Rna: return "RNA";
        case NexusDatatype::Nucleotide: return "NUCLEOTIDE";
        case NexusDatatype::Protein: return "PROTEIN";
    }
    // Reached only for a value outside the listed cases.
    return "";
}

bool molecular(NexusDatatype datatype) { return datatype != NexusDatatype::Standard; }

// The datatype of the characters kept, or the -12 naming the parts of a
// MIXED matrix whose kept characters are of more than one.
NexusDatatype keptDatatype(const NexusCharacterInfo& info, const CharacterNumbering& numbering) {
    // A matrix that is not MIXED has one DATATYPE, the first entry.
    if (!info.mixed) return info.datatypes.front();
    // RNA and NUCLEOTIDE count as DNA, so kept characters mixing those three still form one kind.
    auto kindOf = [](NexusDatatype d) { return d == NexusDatatype::Rna || d == NexusDatatype::Nucleotide ? NexusDatatype::Dna : d; };
    std::optional<NexusDatatype> single;
    bool several = false;
    // When the numbering maps columns, only kept characters are checked, through their source
    // numbers; otherwise every character is.
    const std::size_t kept = numbering.columns() ? numbering.sourceOfColumn.size() : info.datatypes.size();
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t c = numbering.columns() ? static_cast<std::size_t>(numbering.sourceOfColumn[k]) : k;
        const NexusDatatype d = kindOf(info.datatypes[c]);
        if (single && *single != d) several = true;
        if (!single) single = d;
    }
    // Example: kept DNA and RNA characters give DNA; kept DNA and PROTEIN characters fall through
    // to the error.
    if (!several && single) return *single;
    // Name each part by its runs of characters in the whole matrix.
    std::string message = "Cannot read NEXUS file: the matrix is MIXED (";
    std::size_t c = 0;
    bool first = true;
    // Runs are of exact datatypes over the whole matrix, numbered from 1: datatypes [DNA, DNA,
    // PROTEIN] give "DNA:1-2, PROTEIN:3".
    while (c < info.datatypes.size()) {
        std::size_t end = c;
        while (end + 1 < info.datatypes.size() && info.datatypes[end + 1] == info.datatypes[c]) ++end;
        if (!first) message += ", ";
        first = false;
        message.append(datatypeName(info.datatypes[c])).append(":").append(std::to_string(c + 1));
        if (end > c) message.append("-").append(std::to_string(end + 1));
        c = end + 1;
    }
    message += "); choose the characters of one kind with -chars= or give an input kind";
    fail(exit_code::kCannotReadMatrixFile, message);
}

std::string kindOption(InputType kind) {
    for (const KindName<InputType>& entry : kInputKindNames) {
        if (entry.kind == kind) return std::string("-").append(entry.name);
    }
    // Empty when the kind has no entry in kInputKindNames.
    return "";
}

// The kind a NEXUS file's own DATATYPE gives to the characters kept.
InputType kindOfFile(const SourceMatrix& source, const CharacterNumbering& numbering) {
    const NexusCharacterInfo& info = *source.nexus;
    const NexusDatatype datatype = keptDatatype(info, numbering);
    if (datatype == NexusDatatype::Protein) return InputType::Protein;
    if (molecular(datatype)) return InputType::DnaRna;
    // With zeroOneFirst set, the input counts as binary only if every state in every kept row is
    // at most 1; a single higher state makes it mixed.
    if (info.zeroOneFirst) {
        bool zeroOne = true;
        for (const std::vector<std::int8_t>& row : source.matrix.rows) {
            for (std::int8_t state : row) zeroOne = zeroOne && state <= 1;
        }
        if (zeroOne) return InputType::Binary;
    }
    return InputType::Mixed;
}

// An explicit kind that the file's DATATYPE contradicts.
void warnIfKindContradictsFile(InputType kind, const NexusCharacterInfo& info, Report& report) {
    // A MIXED file has no single DATATYPE to compare against, so it never warns.
    if (info.mixed) return;
    const NexusDatatype datatype = info.datatypes.front();
    bool contradicts;
    switch (kind) {
        // DNA/RNA input conflicts with STANDARD or PROTEIN, protein input with anything but
        // PROTEIN, and every other kind with any molecular DATATYPE.
        case InputType::DnaRna: contradicts = datatype == NexusDatatype::Standard || datatype == NexusDatatype::Protein; break;
        case InputType::Protein: contradicts = datatype != NexusDatatype::Protein; break;
        default: contradicts = molecular(datatype); break;
    }
    if (contradicts) {
        report.err() << "Warning: input kind " << kindOption(kind) << " given for a file of DATATYPE="
                     << datatypeName(datatype) << std::endl;
    }
}

// Which characters are ordered, for mixed input: "-ordered=", else the file.
std::vector<bool> orderedCharacters(const ConvertOptions& o, const SourceMatrix& source, const Matrix& kept,
                                    const CharacterNumbering& numbering) {
    std::vector<bool> bySource;
    // Lists use the file's numbering, so they are resolved against the source count when
    // characters were dropped.
    const std::int64_t count = static_cast<std::int64_t>(numbering.columns() ? numbering.sourceCount
                                                                             : static_cast<std::size_t>(kept.characterCount));
    if (o.orderedCharacters) {
        bySource = resolveListOption(kOrderedCharactersOption, *o.orderedCharacters, count, source);
    } else if (source.nexus) {
        // A DATATYPE problem in the file stops the run only when the file's ordering is used;
        // -ordered= overrides it.
        if (!source.nexus->typeProblem.empty()) fail(exit_code::kCannotReadMatrixFile, source.nexus->typeProblem);
        bySource = source.nexus->ordered;
    } else {
        bySource.assign(static_cast<std::size_t>(count), false);
    }
    std::vector<bool> ordered(static_cast<std::size_t>(kept.characterCount));
    // Each kept column takes the flag of its source character.
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        const std::size_t c = numbering.columns() ? static_cast<std::size_t>(numbering.sourceOfColumn[k]) : k;
        ordered[k] = bySource[c];
    }
    return ordered;
}

}  // namespace

PreparedSource prepareSource(Run& run, const std::function<void()>& beforeReading) {
    ConvertOptions& o = run.options;
    std::ostream& out = run.report.out();
    out << "Source file: " << printable(o.inputPath) << std::endl;
    // With no kind given, -ordered= implies mixed input; otherwise binary is assumed.
    const InputType givenKind =
        o.inputType ? *o.inputType : (o.orderedCharacters ? InputType::Mixed : InputType::Binary);
    const bool kindGiven = o.inputType.has_value() || o.orderedCharacters.has_value();
    PreparedSource prepared{
        readSource(MatrixSource{o.inputPath, givenKind, o.outgroupName, kindGiven, o.cancel, beforeReading}, run.report),
                            givenKind, {}, {}};
    SourceMatrix& source = prepared.source;
    Matrix& m = source.matrix;
    CharacterNumbering& numbering = prepared.numbering;
    // Exclusions are applied before the dimensions are printed, so the count shown is of the
    // characters kept.
    const std::vector<bool> excluded = excludedCharacters(o, source);
    std::size_t excludedCount = 0;
    if (!excluded.empty()) {
        numbering = dropCharacters(m, excluded);
        excludedCount = numbering.sourceCount - numbering.sourceOfColumn.size();
    }
    out << "Source matrix dimensions: characters: " << m.characterCount << ", taxa: " << m.taxonCount() << std::endl;
    if (excludedCount > 0) out << "Characters excluded: " << excludedCount << std::endl;
    warnOfUnreadCells(source, excluded, kindOption(givenKind), run.report);
    run.summary.sourceCharacters = m.characterCount;
    run.summary.taxa = m.taxonCount();

    // Only an explicit kind other than mixed leaves the file's ordering declarations unused.
    if (source.nexus && o.inputType && *o.inputType != InputType::Mixed) {
        warnOrderedUnused(*source.nexus, excluded, run.report.err());
    }
    InputType& kind = prepared.kind;
    // The file's DATATYPE decides the kind only when neither a kind nor -ordered= was given.
    if (!kindGiven && source.nexus) {
        kind = kindOfFile(source, numbering);
        out << "Input kind from the file: " << kindOption(kind) << std::endl;
    } else if (o.inputType && source.nexus) {
        warnIfKindContradictsFile(*o.inputType, *source.nexus, run.report);
    }
    std::vector<bool>& ordered = prepared.ordered;
    if (kind == InputType::Mixed) ordered = orderedCharacters(o, source, m, numbering);
    // For ordered multistate input every character is ordered, so every one takes its declared
    // state placement.
    if (source.nexus && (kind == InputType::Mixed || kind == InputType::OrderedMultistate)) {
        const std::vector<bool> all(static_cast<std::size_t>(m.characterCount), true);
        placeOrderedStatesAsDeclared(m, source.nexus->statePlaces, kind == InputType::Mixed ? ordered : all,
                                     numbering.columns());
    }
    if (kind == InputType::Mixed) {
        // Each ordered character recodes into as many binary columns as its highest state: two
        // ordered characters with highest states 2 and 3 report 5.
        const std::vector<std::int8_t> highest = highestStates(m);
        std::int64_t orderedCount = 0;
        std::int64_t recodedCount = 0;
        for (std::size_t c = 0; c < ordered.size(); ++c) {
            if (!ordered[c]) continue;
            ++orderedCount;
            recodedCount += highest[c];
        }
        out << "Ordered characters: " << orderedCount << ", recoded into " << recodedCount << " binary characters"
            << std::endl;
    }
    const bool anyOrdered = std::find(ordered.begin(), ordered.end(), true) != ordered.end();
    // checkKind runs here when the kind came from the file, and always for mixed input, whose
    // check needs anyOrdered; o.inputType must be set first.
    const bool checkedBefore = o.inputType.has_value() || !source.nexus;
    o.inputType = kind;
    if (!checkedBefore || kind == InputType::Mixed) {
        // The rules that depend on the kind, now that it is known.
        const Status status = checkKind(o, anyOrdered, run.report);
        if (!status.ok()) fail(status.code, status.message);
    }
    run.checkCancelled();
    return prepared;
}

StatementInput SourceColumns::statementInput() const {
    // Recoded columns always carry their source character, so the map is passed even when nothing
    // was dropped.
    if (kind == InputType::Mixed || orderedInput()) {
        // Every column recoded from an ordered character takes the binary rule.
        StatementInput input{columns.matrix, orderedInput(), &columns.sourceCharacterOfColumn, columns.sourceCount};
        // Only mixed input marks which of its columns are binary; ordered input is all binary.
        if (!orderedInput()) input.binaryColumns = &columns.binaryColumns;
        return input;
    }
    // The map is empty when nothing was excluded, and a null map then means each column is its own
    // source character.
    const bool mapped = !columns.sourceCharacterOfColumn.empty();
    return StatementInput{columns.matrix, kind == InputType::Binary, mapped ? &columns.sourceCharacterOfColumn : nullptr,
                          columns.sourceCount};
}

SourceColumns columnsToConvert(PreparedSource prepared) {
    Matrix& m = prepared.source.matrix;
    const CharacterNumbering& numbering = prepared.numbering;
    SourceColumns converted{{}, prepared.kind};
    if (prepared.kind == InputType::Mixed || prepared.kind == InputType::OrderedMultistate) {
        std::vector<bool>& ordered = prepared.ordered;
        // Ordered multistate input treats every character as ordered, whatever the flags say.
        if (prepared.kind == InputType::OrderedMultistate) ordered.assign(static_cast<std::size_t>(m.characterCount), true);
        converted.columns = recodeOrderedCharacters(m, ordered, numbering.columns(), numbering.sourceCount);
    } else {
        // The matrix and numbering are moved out of prepared, which was taken by value.
        converted.columns.matrix = std::move(m);
        converted.columns.sourceCharacterOfColumn = std::move(prepared.numbering.sourceOfColumn);
        converted.columns.sourceCount = prepared.numbering.sourceCount;
    }
    return converted;
}

}  // namespace kelvoran

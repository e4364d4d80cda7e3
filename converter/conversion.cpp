#include "converter/output_paths.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <sstream>
#include <string>

#include "converter/option_rules.h"
#include "core/character_list.h"
#include "core/failure.h"
#include "core/report.h"
#include "input/input_file.h"
#include "output/output_names.h"
#include "output/output_stage.h"
#include "output/strict_symbols.h"
#include "core/column_map.h"
#include "statements/fractional_weights.h"
#include "statements/ordered_recoding.h"
#include "statements/pooled_rows.h"
#include "statements/pooling.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "statements/unique_reduction.h"
#include "statements/written_states.h"

namespace kelvoran {
namespace {

// The files this run writes, in table order.
std::vector<OutputFormat> filesToWrite(const ConvertOptions& o) {
    std::vector<OutputFormat> files;
    if (o.writes(OutputFormat::Phylip)) files.push_back(OutputFormat::Phylip);
    if (o.writes(OutputFormat::Nexus)) files.push_back(OutputFormat::Nexus);
    // A reduced matrix has no CSV file.
    if (o.writes(OutputFormat::Csv) && !o.uniquePerStatement) files.push_back(OutputFormat::Csv);
    if (o.writes(OutputFormat::Tnt)) files.push_back(OutputFormat::Tnt);
    if (o.pool && !o.binOutput) files.push_back(OutputFormat::Weights);
    return files;
}

void printList(std::ostream& out, const auto& values) {
    std::string list;
    for (auto value : values) {
        list += std::to_string(value);
        list += ' ';
    }
    out << list << std::endl;
}

// One run: its options, where it reports, and what it has made so far.
struct Run {
    // A copy: the input kind is settled, and its rules applied, once the
    // file is read.
    ConvertOptions options;
    Report& report;
    ConversionSummary summary;
    WarningsOnce nameWarnings;

    void checkCancelled() const { throwIfCancelled(options.cancel); }
};

// How the columns handed to the statement stage relate to the characters
// the user numbers: each column's source character (from 0) and how many
// there are. Empty columns: one column per character, in order.
struct CharacterNumbering {
    std::vector<std::int32_t> sourceOfColumn;
    std::size_t sourceCount = 0;
    const std::vector<std::int32_t>* columns() const { return sourceOfColumn.empty() ? nullptr : &sourceOfColumn; }
};

// The source matrix's statements, from counting them to the written files.
// basePath: the output files' names without suffix. sourceColumn and
// ownerCount: the second run of ordered input.
void convertStatements(Run& run, InputType inputType, const std::string& basePath, const Matrix& m,
                       const std::vector<std::int32_t>* sourceColumn, std::size_t ownerCount,
                       const std::vector<std::uint8_t>* binaryColumns = nullptr, bool exactSources = true) {
    const ConvertOptions& o = run.options;
    Report& report = run.report;
    std::ostream& out = report.out();
    StatementInput input{m, inputType == InputType::Binary, sourceColumn, ownerCount};
    input.binaryColumns = binaryColumns;
    const int outputTaxa = m.taxonCount() + (o.outRow ? 1 : 0);
    StateHistograms histograms = countStates(input);
    const std::int64_t statementCount = countStatements(input, histograms);
    out << "Output matrix dimensions: characters: " << statementCount << ", taxa: " << outputTaxa << std::endl;
    out << "Reserving memory for the output matrix" << std::endl;
    const std::vector<OutputFormat> files = filesToWrite(o);
    OutputStage outputStage(files, statementCount, run.nameWarnings, false, o.cancel);
    run.summary.statementColumns = statementCount;
    out << "Converting..." << std::endl;
    run.checkCancelled();
    StatementColumns columns = layOutStatements(input, std::move(histograms));
    // One entry per source character when columns are mapped to them (the
    // second run of ordered input keeps its longer list, as it always has).
    if (sourceColumn != nullptr && exactSources) {
        columns.statementEnd.resize(ownerCount, -1);
    }
    out << "result header" << std::endl;
    printList(out, columns.statementEnd);
    const bool binaryOutput = o.outputType == OutputType::Binary;
    const std::uint64_t writtenStates = statesWritten(m, columns.plan, binaryOutput);
    if (o.writes(OutputFormat::Tnt) && (writtenStates >> 32) != 0) {
        fail(exit_code::kRunError, "Error: TNT output holds at most 32 states");
    }
    if (o.strict && (o.writes(OutputFormat::Phylip) || o.writes(OutputFormat::Nexus))) {
        strictFormatFor(o.outputType, writtenStates);  // ends the run, before any file, when no strict file can hold them
    }
    run.checkCancelled();

    UniqueReduction reduction;
    if (o.uniquePerStatement) {
        out << "Count of unique output statements: " << countUniqueStatements(input, columns) << std::endl;
        out << "Reserving memory for the unique statement matrix" << std::endl;
        reduction = reduceUniqueStatements(input, columns, out);
    }

    // Fractional weights are computed where a file takes them: the NEXUS
    // weights block, or, from the pooled sums, every file of a pooled run and
    // the TNT file. The pooled sums need them before the weights step reports
    // them, so its notice waits.
    const bool weightsWanted =
        o.fractionalWeights && (o.writes(OutputFormat::Nexus) || o.pool || o.writes(OutputFormat::Tnt));
    std::optional<std::vector<float>> characterWeights;
    std::ostringstream weightsNotice;
    if (weightsWanted) {
        characterWeights = computeFractionalWeights(m, input.binaryInput, columns.outgroupStatementCount, weightsNotice);
    }
    std::optional<PooledColumns> pooled;
    if (o.pool) {
        out << "Pooling identical statement columns..." << std::endl;
        pooled = poolStatements(input, columns, reduction, binaryOutput, characterWeights ? &*characterWeights : nullptr);
        out << "Count of pooled statement columns: " << pooled->count << std::endl;
        run.summary.pooledColumns = pooled->count;
    }
    out << "Conversion successful. " << std::endl;
    if (o.fractionalWeights) {
        if (weightsWanted) {
            out << "Calculating fractional weights..." << std::endl;
            out << weightsNotice.str() << std::flush;
        } else {
            out << "Fractional weights will not be calculated because NEXUS output is not requested." << std::endl;
        }
    }
    if (o.writes(OutputFormat::Csv) && o.uniquePerStatement) {
        report.err() << "Warning: CSV output is not written with -mus" << std::endl;
    }
    out << "Writing output files..." << std::endl;
    run.checkCancelled();

    const ColumnSelection* selection = pooled ? &pooled->kept : reduction.keepsAll() ? nullptr : &reduction.kept;
    ColumnMap columnMap = ColumnMap::fromStatementEnd(columns.statementEnd, selection);
    if (pooled) {
        columnMap.weights = ColumnMap::Weights::PerColumn;
        columnMap.columnWeights = std::move(pooled->weights);
        columnMap.fractional = characterWeights.has_value();
    } else if (characterWeights) {
        columnMap.weights = ColumnMap::Weights::PerCharacter;
        if (sourceColumn != nullptr) {
            // The weights are per column of the matrix converted; the map
            // names each block by its source character.
            std::vector<float> bySource(columns.statementEnd.size(), 0.0f);
            for (std::size_t p = 0; p < sourceColumn->size() && p < characterWeights->size(); ++p) {
                bySource[static_cast<std::size_t>((*sourceColumn)[p])] = (*characterWeights)[p];
            }
            columnMap.characterWeights = std::move(bySource);
        } else {
            columnMap.characterWeights = std::move(*characterWeights);
        }
    }
    StatementRows fullRows(m, columns.plan, binaryOutput, o.outRow);
    std::optional<SelectedRows> selectedRows;
    std::optional<PooledRows> pooledRows;
    RowSource* rows = &fullRows;
    if (pooled) {
        // Pooled rows are written from the pooled statements, not cut out of
        // the full rows.
        pooledRows.emplace(pooled->statements, m.taxonCount(), o.outRow, binaryOutput);
        pooled->statements = {};
        rows = &*pooledRows;
    } else if (selection != nullptr) {
        selectedRows.emplace(fullRows, *selection, columnMap.columnCount);
        rows = &*selectedRows;
    }
    const std::vector<std::string> names = rowNamesOf(m.names, o.outRow);
    const std::vector<std::string> written = outputStage.writeAll(
        basePath, WrittenMatrix{*rows, columnMap, names, m.nexusNames, o.outputType, writtenStates, o.strict}, report);
    run.summary.files.insert(run.summary.files.end(), written.begin(), written.end());
}

// Ordered input: recoded into binary characters, written to the ".bin" file,
// and converted from memory in a second run named after that file.
void convertOrdered(Run& run, const std::string& basePath, Matrix ordered, const CharacterNumbering& numbering) {
    const ConvertOptions& o = run.options;
    Report& report = run.report;
    std::ostream& out = report.out();
    const std::vector<std::int8_t> highest = highestStates(ordered);
    const std::int64_t binaryColumns = countRecodedColumns(highest);
    const int outputTaxa = ordered.taxonCount() + (o.outRow ? 1 : 0);
    out << "Output matrix dimensions: characters: " << binaryColumns << ", taxa: " << outputTaxa << std::endl;
    out << "Reserving memory for the output matrix" << std::endl;
    OutputStage recodedStage({}, binaryColumns, run.nameWarnings, true, o.cancel);
    out << "Converting ordered multistate to binary..." << std::endl;
    RecodedMatrix recoded = recodeOrderedMultistate(ordered, highest, {});
    if (const std::vector<std::int32_t>* source = numbering.columns()) {
        for (std::int32_t& column : recoded.sourceColumn) column = (*source)[static_cast<std::size_t>(column)];
    }
    out << "source column numbers" << std::endl;
    printList(out, recoded.sourceColumn);
    out << "Conversion successful. " << std::endl;
    out << "Writing output files..." << std::endl;
    // The second run takes the names as read, so that each of its files
    // writes them by its own rule (a NEXUS file's names whole).
    recoded.binary.names = ordered.names;
    const std::string binPath = recodedMatrixPath(basePath);
    BinaryMatrixRows binaryRows(recoded.binary);
    recodedStage.writeRecoded(binPath, binaryRows, recoded.binary.names, recoded.binary.nexusNames, report);
    run.summary.files.push_back(binPath);

    const std::size_t orderedCharacters =
        numbering.columns() != nullptr ? numbering.sourceCount : static_cast<std::size_t>(ordered.characterCount);
    ordered = Matrix();  // the second run needs only the recoded matrix

    out << "Source file: " << binPath << std::endl;
    out << "Source matrix dimensions: characters: " << recoded.binary.characterCount
        << ", taxa: " << recoded.binary.taxonCount() << std::endl;
    convertStatements(run, InputType::Binary, binPath, recoded.binary, &recoded.sourceColumn, orderedCharacters,
                      nullptr, false);
    out << "Done." << std::endl;
}

// Mixed input in one run: each ordered character recoded into binary
// columns taking the binary rule, each unordered one kept as it is, in
// source order.
void convertMixed(Run& run, const std::string& basePath, const Matrix& m, const std::vector<bool>& ordered,
                  const CharacterNumbering& numbering) {
    const std::vector<std::int8_t> highest = highestStates(m);
    std::vector<std::int32_t> columnSource;
    std::vector<std::uint8_t> binaryColumns;
    for (std::int32_t c = 0; c < m.characterCount; ++c) {
        const std::int32_t source = numbering.columns() ? (*numbering.columns())[static_cast<std::size_t>(c)] : c;
        const bool isOrdered = ordered[static_cast<std::size_t>(c)];
        const int width = isOrdered ? highest[static_cast<std::size_t>(c)] : 1;
        columnSource.insert(columnSource.end(), static_cast<std::size_t>(width), source);
        binaryColumns.insert(binaryColumns.end(), static_cast<std::size_t>(width), isOrdered ? 1 : 0);
    }
    Matrix columns;
    columns.names = m.names;
    columns.characterCount = static_cast<std::int32_t>(columnSource.size());
    columns.outgroupIndex = m.outgroupIndex;
    columns.nexusNames = m.nexusNames;
    columns.rows.reserve(m.rows.size());
    for (const std::vector<std::int8_t>& source : m.rows) {
        std::vector<std::int8_t> row;
        row.reserve(columnSource.size());
        for (std::int32_t c = 0; c < m.characterCount; ++c) {
            const std::int8_t state = source[static_cast<std::size_t>(c)];
            if (!ordered[static_cast<std::size_t>(c)]) {
                row.push_back(state);
                continue;
            }
            for (int k = 0; k < highest[static_cast<std::size_t>(c)]; ++k) {
                row.push_back(state < 0 ? -1 : (k < state ? 1 : 0));
            }
        }
        columns.rows.push_back(std::move(row));
    }
    const std::size_t sourceCount = numbering.columns() ? numbering.sourceCount : static_cast<std::size_t>(m.characterCount);
    convertStatements(run, InputType::UnorderedMultistate, basePath, columns, &columnSource, sourceCount,
                      &binaryColumns);
}

// Which characters of the matrix read take part: "-chars=" first, then
// "-exclude=" and the file's own exclusions. Empty when all do.
std::vector<bool> excludedCharacters(const ConvertOptions& o, const SourceMatrix& source) {
    const std::int64_t count = source.matrix.characterCount;
    const CharacterSetLookup sets = [&](std::string_view name) -> const std::vector<bool>* {
        if (!source.nexus) return nullptr;
        const auto found = source.nexus->characterSets.find(characterSetKey(name));
        return found == source.nexus->characterSets.end() ? nullptr : &found->second;
    };
    auto resolveOption = [&](const std::string& option, const std::string& text) {
        const ParsedCharacterList parsed = parseCharacterList(text);
        if (!parsed.problem.empty()) fail(exit_code::kUnsupportedOption, option + text + ": " + parsed.problem);
        ResolvedCharacters resolved = resolveCharacterList(parsed.items, count, sets);
        if (!resolved.problem.empty()) fail(exit_code::kUnsupportedOption, option + text + ": " + resolved.problem);
        return resolved.chosen;
    };
    std::vector<bool> excluded(static_cast<std::size_t>(count), false);
    bool any = false;
    if (o.keptCharacters) {
        const std::vector<bool> kept = resolveOption("-chars=", *o.keptCharacters);
        for (std::size_t c = 0; c < kept.size(); ++c) {
            if (!kept[c]) excluded[c] = any = true;
        }
    }
    if (o.excludedCharacters) {
        const std::vector<bool> dropped = resolveOption("-exclude=", *o.excludedCharacters);
        for (std::size_t c = 0; c < dropped.size(); ++c) {
            if (dropped[c]) excluded[c] = any = true;
        }
    }
    if (source.nexus) {
        for (std::size_t c = 0; c < source.nexus->excluded.size(); ++c) {
            if (source.nexus->excluded[c]) excluded[c] = any = true;
        }
    }
    if (!any) excluded.clear();
    return excluded;
}

// The matrix without its excluded characters, and the kept ones' numbers.
CharacterNumbering dropCharacters(Matrix& m, const std::vector<bool>& excluded) {
    CharacterNumbering numbering;
    numbering.sourceCount = static_cast<std::size_t>(m.characterCount);
    for (std::size_t c = 0; c < excluded.size(); ++c) {
        if (!excluded[c]) numbering.sourceOfColumn.push_back(static_cast<std::int32_t>(c));
    }
    for (std::vector<std::int8_t>& row : m.rows) {
        std::size_t kept = 0;
        for (std::int32_t c : numbering.sourceOfColumn) row[kept++] = row[static_cast<std::size_t>(c)];
        row.resize(kept);
        row.shrink_to_fit();
    }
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
    return "";
}

bool molecular(NexusDatatype datatype) { return datatype != NexusDatatype::Standard; }

// The datatype of the characters kept, or the -12 naming the parts of a
// MIXED matrix whose kept characters are of more than one.
NexusDatatype keptDatatype(const NexusCharacterInfo& info, const CharacterNumbering& numbering) {
    if (!info.mixed) return info.datatypes.front();
    auto kindOf = [](NexusDatatype d) { return d == NexusDatatype::Rna || d == NexusDatatype::Nucleotide ? NexusDatatype::Dna : d; };
    std::optional<NexusDatatype> single;
    bool several = false;
    const std::size_t kept = numbering.columns() ? numbering.sourceOfColumn.size() : info.datatypes.size();
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t c = numbering.columns() ? static_cast<std::size_t>(numbering.sourceOfColumn[k]) : k;
        const NexusDatatype d = kindOf(info.datatypes[c]);
        if (single && *single != d) several = true;
        if (!single) single = d;
    }
    if (!several && single) return *single;
    // Name each part by its runs of characters in the whole matrix.
    std::string message = "Cannot read NEXUS file: the matrix is MIXED (";
    std::size_t c = 0;
    bool first = true;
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
    fail(exit_code::kCannotReadNexus, message);
}

std::string_view kindOption(InputType kind) {
    switch (kind) {
        case InputType::Binary: return "-ib";
        case InputType::Integer: return "-iint";
        case InputType::OrderedMultistate: return "-iom";
        case InputType::UnorderedMultistate: return "-ium";
        case InputType::DnaRna: return "-idna";
        case InputType::Protein: return "-ip";
        case InputType::Mixed: return "-imixed";
    }
    return "";
}

// The kind a NEXUS file's own DATATYPE gives to the characters kept.
InputType kindOfFile(const SourceMatrix& source, const CharacterNumbering& numbering) {
    const NexusCharacterInfo& info = *source.nexus;
    const NexusDatatype datatype = keptDatatype(info, numbering);
    if (datatype == NexusDatatype::Protein) return InputType::Protein;
    if (molecular(datatype)) return InputType::DnaRna;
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
    if (info.mixed) return;
    const NexusDatatype datatype = info.datatypes.front();
    bool contradicts;
    switch (kind) {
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
    const std::int64_t count = static_cast<std::int64_t>(numbering.columns() ? numbering.sourceCount
                                                                             : static_cast<std::size_t>(kept.characterCount));
    if (o.orderedCharacters) {
        const CharacterSetLookup sets = [&](std::string_view name) -> const std::vector<bool>* {
            if (!source.nexus) return nullptr;
            const auto found = source.nexus->characterSets.find(characterSetKey(name));
            return found == source.nexus->characterSets.end() ? nullptr : &found->second;
        };
        const ParsedCharacterList parsed = parseCharacterList(*o.orderedCharacters);
        if (!parsed.problem.empty()) {
            fail(exit_code::kUnsupportedOption, "-ordered=" + *o.orderedCharacters + ": " + parsed.problem);
        }
        ResolvedCharacters resolved = resolveCharacterList(parsed.items, count, sets);
        if (!resolved.problem.empty()) {
            fail(exit_code::kUnsupportedOption, "-ordered=" + *o.orderedCharacters + ": " + resolved.problem);
        }
        bySource = std::move(resolved.chosen);
    } else if (source.nexus) {
        if (!source.nexus->typeProblem.empty()) fail(exit_code::kCannotReadNexus, source.nexus->typeProblem);
        bySource = source.nexus->ordered;
    } else {
        bySource.assign(static_cast<std::size_t>(count), false);
    }
    std::vector<bool> ordered(static_cast<std::size_t>(kept.characterCount));
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        const std::size_t c = numbering.columns() ? static_cast<std::size_t>(numbering.sourceOfColumn[k]) : k;
        ordered[k] = bySource[c];
    }
    return ordered;
}

void runStages(Run& run) {
    ConvertOptions& o = run.options;
    std::ostream& out = run.report.out();
    out << "Source file: " << o.inputPath << std::endl;
    const InputType givenKind =
        o.inputType ? *o.inputType : (o.orderedCharacters ? InputType::Mixed : InputType::Binary);
    const bool kindGiven = o.inputType.has_value() || o.orderedCharacters.has_value();
    SourceMatrix source =
        readSource(MatrixSource{o.inputPath, givenKind, o.outgroupName, kindGiven}, run.report);
    Matrix& m = source.matrix;
    const std::vector<bool> excluded = excludedCharacters(o, source);
    CharacterNumbering numbering;
    std::size_t excludedCount = 0;
    if (!excluded.empty()) {
        numbering = dropCharacters(m, excluded);
        excludedCount = numbering.sourceCount - numbering.sourceOfColumn.size();
    }
    out << "Source matrix dimensions: characters: " << m.characterCount << ", taxa: " << m.taxonCount() << std::endl;
    if (excludedCount > 0) out << "Characters excluded: " << excludedCount << std::endl;
    run.summary.sourceCharacters = m.characterCount;
    run.summary.taxa = m.taxonCount();

    InputType kind = givenKind;
    if (!kindGiven && source.nexus) {
        kind = kindOfFile(source, numbering);
        out << "Input kind from the file: " << kindOption(kind) << std::endl;
    } else if (o.inputType && source.nexus) {
        warnIfKindContradictsFile(*o.inputType, *source.nexus, run.report);
    }
    std::vector<bool> ordered;
    if (kind == InputType::Mixed) {
        ordered = orderedCharacters(o, source, m, numbering);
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
    const bool checkedBefore = o.inputType.has_value() || !source.nexus;
    o.inputType = kind;
    if (!checkedBefore || kind == InputType::Mixed) {
        // The rules that depend on the kind, now that it is known.
        const Status status = checkKind(o, anyOrdered, run.report);
        if (!status.ok()) fail(status.code, status.message);
    }
    run.checkCancelled();
    const std::string basePath = outputBasePath(o);
    if (kind == InputType::OrderedMultistate) {
        convertOrdered(run, basePath, std::move(m), numbering);
    } else if (kind == InputType::Mixed) {
        convertMixed(run, basePath, m, ordered, numbering);
    } else {
        convertStatements(run, kind, basePath, m, numbering.columns(), numbering.sourceCount);
    }
    out << "Done." << std::endl;
}

}  // namespace

Status convert(const ConvertOptions& options, Report& report, ConversionSummary* summary) {
    Run run{options, report, {}, {}};
    try {
        try {
            runStages(run);
        } catch (const std::exception& error) {
            // A failure must not pass for a finished run: it ends with its
            // own exit code.
            return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
        }
    } catch (const Failure& failure) {
        return Status{failure.code, failure.message};
    }
    if (summary != nullptr) *summary = std::move(run.summary);
    return Status{};
}

}  // namespace kelvoran

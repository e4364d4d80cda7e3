#include "input/nexus_reader.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/character_list.h"
#include "core/failure.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "input/ascii_case.h"
#include "input/matrix_limits.h"
#include "input/nexus_matrix.h"
#include "input/nexus_symbols.h"
#include "input/nexus_tokenizer.h"

namespace kelvoran {
namespace {

struct TaxaBlock {
    std::vector<std::string> labels;
    std::vector<std::string> keys;
};

// A range of characters of a MIXED datatype; `last` -1 stands for ".".
struct CharacterRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
};
struct MixedPart {
    NexusDatatype datatype;
    std::vector<CharacterRange> ranges;
};

// What DIMENSIONS and FORMAT of a DATA or CHARACTERS block said.
struct CharactersSettings {
    std::optional<std::int64_t> taxonCount;
    std::optional<std::int64_t> characterCount;
    bool newTaxa = false;
    NexusDatatype datatype = NexusDatatype::Standard;
    std::vector<MixedPart> mixed;
    NexusPosition datatypePosition;
    NexusSymbolSettings symbols;
    bool interleaved = false;
    bool labels = true;
};

class NexusFileReader {
public:
    NexusFileReader(TextModeFile& file, InputType kind, bool kindGiven, Report& report)
        : tokenizer_(file, report.err()),
          // Every symbol kind decodes a cell alike; MIXED input reads its
          // cells as unordered ones.
          kind_(kind == InputType::Mixed ? InputType::UnorderedMultistate : kind),
          typesUnused_(kindGiven && kind != InputType::Mixed),
          err_(report.err()) {}

    NexusFile read() {
        const NexusToken& header = tokenizer_.next();
        if (!header.is("#NEXUS")) tokenizer_.fail("the file does not start with #NEXUS", header.position);
        while (matrixBlockRead_ ? readBlockAfterMatrix() : readBlock()) {
        }
        if (!matrix_) tokenizer_.fail("no DATA or CHARACTERS block", tokenizer_.position());
        NexusFile result;
        result.characters = resolveCharacterInfo();
        result.matrix = std::move(*matrix_);
        return result;
    }

private:
    // One block; false at the end of the file.
    bool readBlock() {
        const NexusToken& token = tokenizer_.next();
        if (token.atEnd) return false;
        if (!token.is("BEGIN")) tokenizer_.fail("expected BEGIN, found " + token.quotedForMessage(), token.position);
        const NexusToken blockName = tokenizer_.next();
        if (blockName.atEnd || blockName.punctuation) {
            tokenizer_.fail("expected a block name after BEGIN, found " + blockName.quotedForMessage(), blockName.position);
        }
        expectPunctuation(';', "after BEGIN " + blockName.text);
        if (blockName.is("TAXA") && !taxa_ && !matrix_) {
            readTaxaBlock();
        } else if (blockName.is("DATA") || blockName.is("CHARACTERS")) {
            if (!matrix_) {
                readCharactersBlock(blockName);
                matrixBlockRead_ = true;
            } else {
                // A block of labels alone adds nothing that is lost.
                const bool hadMatrix = skipBlock(blockName);
                if (hadMatrix && !warnedSecondBlock_) {
                    err_ << "Warning: only the first characters block is read" << std::endl;
                    warnedSecondBlock_ = true;
                }
            }
        } else if (blockName.is("ASSUMPTIONS") || blockName.is("SETS") || blockName.is("PAUP") || blockName.is("MRBAYES")) {
            readingUsedBlock_ = true;
            readAssumptionsBlock(blockName);
            readingUsedBlock_ = false;
        } else {
            skipBlock(blockName);
        }
        return true;
    }

    // After the matrix, a block that cannot be read ends the reading with a
    // warning: what it held is not used. A block whose sets, types and
    // exclusions the run uses still ends the run.
    bool readBlockAfterMatrix() {
        try {
            return readBlock();
        } catch (const Failure& failure) {
            if (failure.code != exit_code::kCannotReadNexus || readingUsedBlock_) throw;
            const NexusTokenizer::Problem& problem = tokenizer_.lastProblem();
            err_ << "Warning: the file is not read past line " << problem.at.line << " (" << problem.reason
                 << "); the matrix above is used" << std::endl;
            return false;
        }
    }

    // ---- tokens ----

    void expectPunctuation(char c, const std::string& where) {
        const NexusToken& token = tokenizer_.next();
        if (!token.isPunctuation(c)) {
            tokenizer_.fail("expected '" + std::string(1, c) + "' " + where + ", found " + token.quotedForMessage(),
                            token.position);
        }
    }

    // A command name, or nothing for an empty command (";"). Ends the run
    // when the file ends inside a block.
    std::optional<NexusToken> nextCommand(const NexusToken& block) {
        const NexusToken& token = tokenizer_.next();
        if (token.atEnd) tokenizer_.fail("block " + block.text + " has no END", token.position);
        if (token.isPunctuation(';')) return std::nullopt;
        return token;
    }

    static bool isEnd(const NexusToken& command) { return command.is("END") || command.is("ENDBLOCK"); }

    // Steps over the rest of a command, its ";" included.
    void skipCommand(const NexusToken& command) {
        tokenizer_.setSkipping(true);
        for (;;) {
            const NexusToken& token = tokenizer_.next();
            if (token.atEnd) tokenizer_.fail("command " + command.text + " has no ';'", command.position);
            if (token.isPunctuation(';')) break;
        }
        tokenizer_.setSkipping(false);
    }

    // A non-negative whole number. Numbers too large for any limit saturate.
    std::int64_t readNumber(const std::string& what) {
        const NexusToken& token = tokenizer_.next();
        if (token.quoted || token.punctuation || !allDigits(token.text)) {
            tokenizer_.fail("expected a number for " + what + ", found " + token.quotedForMessage(), token.position);
        }
        return saturatingNumber(token.text);
    }

    std::int64_t readCount(const std::string& what) {
        expectPunctuation('=', "after " + what);
        const std::int64_t value = readNumber(what);
        if (value == 0) tokenizer_.fail(what + " must be at least 1", tokenizer_.current().position);
        return value;
    }

    void checkTaxonCount(std::int64_t count) {
        if (count > kMaxTaxa) failTooManyTaxa(tokenizer_.current().text);
    }

    void checkCharacterCount(std::int64_t count) {
        if (count > kMaxCharacters) failTooManyCharacters();
    }

    // ---- TAXA ----

    void readTaxaBlock() {
        const NexusToken block = tokenizer_.current();
        std::optional<std::int64_t> taxonCount;
        TaxaBlock taxa;
        bool haveLabels = false;
        std::unordered_set<std::string> seen;
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                expectPunctuation(';', "after END");
                if (!haveLabels) tokenizer_.fail("the TAXA block has no TAXLABELS", command->position);
                taxa_ = std::move(taxa);
                return;
            }
            if (command->is("DIMENSIONS")) {
                const NexusToken& word = tokenizer_.next();
                if (!word.is("NTAX")) tokenizer_.fail("expected NTAX in DIMENSIONS, found " + word.quotedForMessage(), word.position);
                taxonCount = readCount("NTAX");
                checkTaxonCount(*taxonCount);
                expectPunctuation(';', "after DIMENSIONS");
            } else if (command->is("TAXLABELS")) {
                if (!taxonCount) tokenizer_.fail("TAXLABELS before DIMENSIONS NTAX", command->position);
                haveLabels = true;
                for (;;) {
                    const NexusToken& label = tokenizer_.next();
                    if (label.isPunctuation(';')) break;
                    if (label.atEnd || label.punctuation || label.truncated) {
                        tokenizer_.fail("expected a taxon label, found " + label.quotedForMessage(), label.position);
                    }
                    if (static_cast<std::int64_t>(taxa.labels.size()) == *taxonCount) {
                        tokenizer_.fail("TAXLABELS lists more than NTAX labels", label.position);
                    }
                    std::string key = nexusNameKey(label.text);
                    if (!seen.insert(key).second) tokenizer_.fail("taxon label " + label.quotedForMessage() + " is listed twice", label.position);
                    taxa.labels.push_back(label.text);
                    taxa.keys.push_back(std::move(key));
                }
                if (static_cast<std::int64_t>(taxa.labels.size()) != *taxonCount) {
                    tokenizer_.fail("TAXLABELS lists " + std::to_string(taxa.labels.size()) + " labels, NTAX is " +
                                        std::to_string(*taxonCount),
                                    tokenizer_.current().position);
                }
            } else {
                skipCommand(*command);
            }
        }
    }

    // ---- DATA and CHARACTERS ----

    void readCharactersBlock(const NexusToken& block) {
        CharactersSettings settings;
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                if (!matrix_) tokenizer_.fail("block " + block.text + " has no MATRIX", command->position);
                expectPunctuation(';', "after END");
                return;
            }
            if (command->is("DIMENSIONS")) {
                readDimensions(settings);
            } else if (command->is("FORMAT")) {
                readFormat(settings);
            } else if (command->is("MATRIX")) {
                if (matrix_) tokenizer_.fail("a second MATRIX in one block", command->position);
                readMatrix(settings, command->position);
            } else if (command->is("OPTIONS")) {
                readOptions(*command);
            } else if (command->is("TITLE") || command->is("LINK") || command->is("CHARLABELS") ||
                       command->is("CHARSTATELABELS") || command->is("STATELABELS") || command->is("BLOCKID")) {
                // Names of characters and states, and the block's identity
                // (BLOCKID, which a common editor writes into every block),
                // change nothing in the matrix.
                skipCommand(*command);
            } else {
                tokenizer_.fail("command " + command->quotedForMessage() + " in a " + block.text +
                                    " block is not supported",
                                command->position);
            }
        }
    }

    void readDimensions(CharactersSettings& settings) {
        for (;;) {
            const NexusToken word = tokenizer_.next();
            if (word.isPunctuation(';')) return;
            if (word.is("NEWTAXA")) {
                settings.newTaxa = true;
            } else if (word.is("NTAX")) {
                settings.taxonCount = readCount("NTAX");
                checkTaxonCount(*settings.taxonCount);
            } else if (word.is("NCHAR")) {
                settings.characterCount = readCount("NCHAR");
                checkCharacterCount(*settings.characterCount);
            } else {
                tokenizer_.fail("DIMENSIONS " + word.quotedForMessage() + " is not supported", word.position);
            }
        }
    }

    // A one-character value such as MISSING=?.
    char readFormatCharacter(const std::string& what) {
        expectPunctuation('=', "after " + what);
        const NexusToken& value = tokenizer_.next();
        if (value.atEnd || value.text.size() != 1 || value.isPunctuation(';')) {
            tokenizer_.fail(what + " must be one character, found " + value.quotedForMessage(), value.position);
        }
        return value.text[0];
    }

    // YES or NO after an optional "=" (INTERLEAVE, LABELS); true without one.
    bool readOptionalSwitch(const std::string& what) {
        const NexusToken& next = tokenizer_.next();
        if (!next.isPunctuation('=')) {
            tokenizer_.putBack();
            return true;
        }
        const NexusToken& value = tokenizer_.next();
        if (value.is("YES") || value.is("LEFT")) return true;
        if (value.is("NO")) return false;
        tokenizer_.fail(what + "=" + value.text + " is not supported", value.position);
    }

    void readFormat(CharactersSettings& settings) {
        for (;;) {
            const NexusToken word = tokenizer_.next();
            if (word.isPunctuation(';')) return;
            if (word.atEnd) tokenizer_.fail("FORMAT has no ';'", word.position);
            if (word.is("DATATYPE")) {
                readDatatype(settings);
            } else if (word.is("RESPECTCASE")) {
                settings.symbols.respectCase = readOptionalSwitch("RESPECTCASE");
            } else if (word.is("MISSING")) {
                settings.symbols.missing = readFormatCharacter("MISSING");
            } else if (word.is("GAP")) {
                settings.symbols.gap = readFormatCharacter("GAP");
            } else if (word.is("MATCHCHAR")) {
                settings.symbols.matchChar = readFormatCharacter("MATCHCHAR");
            } else if (word.is("SYMBOLS")) {
                settings.symbols.symbols = readSymbols();
            } else if (word.is("INTERLEAVE")) {
                settings.interleaved = readOptionalSwitch("INTERLEAVE");
            } else if (word.is("LABELS")) {
                settings.labels = readOptionalSwitch("LABELS");
            } else if (word.is("NOLABELS")) {
                settings.labels = false;
            } else if (word.is("NOTOKENS") || word.is("NOTRANSPOSE")) {
                // The defaults for the datatypes read here.
            } else if (word.is("TOKENS") || word.is("TRANSPOSE")) {
                // Stated at their default (=NO) they change nothing; else
                // the layout is one this reader does not take.
                if (readOptionalSwitch(word.text)) {
                    tokenizer_.fail("FORMAT " + word.quotedForMessage() + " is not supported", word.position);
                }
            } else if (word.is("ITEMS") || word.is("STATESFORMAT")) {
                readDefaultOnly(word, word.is("ITEMS") ? "STATES" : "STATESPRESENT");
            } else if (word.is("NOINTERLEAVE")) {
                settings.interleaved = false;
            } else if (word.is("EQUATE")) {
                tokenizer_.fail("FORMAT " + word.quotedForMessage() + " is not supported", word.position);
            } else {
                skipUnknownFormatWord(word);
            }
        }
    }

    // A word FORMAT does not have (a typo such as "data=standard"): said,
    // and stepped over with its value, as other readers of the format do.
    void skipUnknownFormatWord(const NexusToken& word) {
        err_ << "Warning: FORMAT " << word.quotedForMessage() << " is not a FORMAT word and is not used (line "
             << word.position.line << ", column " << word.position.column << ")" << std::endl;
        if (!tokenizer_.next().isPunctuation('=')) {
            tokenizer_.putBack();
            return;
        }
        const NexusToken& value = tokenizer_.next();
        if (value.atEnd || value.isPunctuation(';')) tokenizer_.putBack();
        if (!value.isPunctuation('(')) return;
        for (const NexusToken* inside = &tokenizer_.next(); !inside->isPunctuation(')'); inside = &tokenizer_.next()) {
            if (inside->atEnd || inside->isPunctuation(';')) tokenizer_.fail("'(' not closed in FORMAT", value.position);
        }
    }

    // ITEMS=STATES, STATESFORMAT=STATESPRESENT: accepted at their default
    // only (a parenthesised ITEMS list is not).
    void readDefaultOnly(const NexusToken& word, std::string_view defaultValue) {
        expectPunctuation('=', "after " + word.text);
        const NexusToken& value = tokenizer_.next();
        if (!value.is(defaultValue)) {
            tokenizer_.fail("FORMAT " + word.quotedForMessage() + " is not supported", word.position);
        }
    }

    void readDatatype(CharactersSettings& settings) {
        expectPunctuation('=', "after DATATYPE");
        const NexusToken name = tokenizer_.next();
        settings.datatypePosition = name.position;
        settings.mixed.clear();
        if (name.is("MIXED")) {
            readMixedParts(settings);
            return;
        }
        const std::optional<NexusDatatype> datatype = name.quoted ? std::nullopt : nexusDatatypeNamed(name.text);
        if (!datatype) tokenizer_.fail("DATATYPE=" + name.text + " is not supported", name.position);
        settings.datatype = *datatype;
    }

    // MIXED(kind:ranges, kind:ranges, ...), a range being "n", "n-m" or
    // "n-." with an optional "\step".
    void readMixedParts(CharactersSettings& settings) {
        expectPunctuation('(', "after MIXED");
        for (;;) {
            const NexusToken kindName = tokenizer_.next();
            const std::optional<NexusDatatype> datatype =
                kindName.quoted || kindName.punctuation ? std::nullopt : nexusDatatypeNamed(kindName.text);
            if (!datatype) tokenizer_.fail("MIXED datatype " + kindName.quotedForMessage() + " is not supported", kindName.position);
            expectPunctuation(':', "after a MIXED datatype");
            MixedPart part{*datatype, {}};
            for (;;) {
                const NexusToken& token = tokenizer_.next();
                if (token.isPunctuation(',') || token.isPunctuation(')')) {
                    if (part.ranges.empty()) tokenizer_.fail("MIXED datatype without characters", token.position);
                    const bool last = token.isPunctuation(')');
                    settings.mixed.push_back(std::move(part));
                    if (last) return;
                    break;
                }
                tokenizer_.putBack();
                CharacterRange range;
                range.first = range.last = readNumber("a MIXED range");
                if (tokenizer_.next().isPunctuation('-')) {
                    const NexusToken& end = tokenizer_.next();
                    if (end.is(".")) {
                        range.last = -1;
                    } else {
                        tokenizer_.putBack();
                        range.last = readNumber("a MIXED range");
                    }
                } else {
                    tokenizer_.putBack();
                }
                if (tokenizer_.next().isPunctuation('\\')) {
                    range.step = readNumber("a MIXED range step");
                } else {
                    tokenizer_.putBack();
                }
                if (range.first == 0 || range.step == 0 || (range.last != -1 && range.last < range.first)) {
                    tokenizer_.fail("bad MIXED range", tokenizer_.current().position);
                }
                part.ranges.push_back(range);
            }
        }
    }

    // SYMBOLS="0 1 2", SYMBOLS="012" or SYMBOLS=abc; "a~d" lists a to d.
    std::string readSymbols() {
        expectPunctuation('=', "after SYMBOLS");
        tokenizer_.skipBlanksAndComments();
        std::string written;
        const NexusPosition at = tokenizer_.position();
        if (tokenizer_.peekChar() == '"') {
            written = tokenizer_.readDoubleQuoted();
        } else {
            const NexusToken& token = tokenizer_.next();
            if (token.atEnd || token.isPunctuation(';') || token.truncated) {
                tokenizer_.fail("expected the symbols after SYMBOLS=, found " + token.quotedForMessage(), token.position);
            }
            written = token.text;
        }
        std::string compact;
        for (char c : written) {
            if (!NexusTokenizer::isBlank(static_cast<unsigned char>(c))) compact += c;
        }
        std::string symbols;
        for (std::size_t i = 0; i < compact.size(); ++i) {
            if (compact[i] == '~' && !symbols.empty() && i + 1 < compact.size()) {
                const char from = symbols.back();
                const char to = compact[++i];
                const bool sameClass = (std::isdigit(static_cast<unsigned char>(from)) && std::isdigit(static_cast<unsigned char>(to))) ||
                                       (std::isupper(static_cast<unsigned char>(from)) && std::isupper(static_cast<unsigned char>(to))) ||
                                       (std::islower(static_cast<unsigned char>(from)) && std::islower(static_cast<unsigned char>(to)));
                if (!sameClass || to < from) tokenizer_.fail("bad symbol range in SYMBOLS", at);
                for (char c = static_cast<char>(from + 1); c <= to; ++c) symbols += c;
            } else {
                symbols += compact[i];
            }
        }
        return symbols;
    }

    CellDecoder buildDecoder(const CharactersSettings& settings, std::int32_t characterCount, NexusPosition at) {
        auto tableFor = [&](NexusDatatype datatype, bool userSymbolsApply) {
            CellTableOrProblem built = buildCellTable(datatype, settings.symbols, kind_, userSymbolsApply);
            if (!built.problem.empty()) tokenizer_.fail(built.problem, at);
            return built.table;
        };
        const std::string& symbols = settings.symbols.symbols;
        zeroOneFirst_ = symbols.empty() || symbols.starts_with("01");
        if (settings.mixed.empty()) {
            datatypes_ = {settings.datatype};
            return CellDecoder(tableFor(settings.datatype, true));
        }

        // Declared SYMBOLS belong to the standard parts of MIXED data; the
        // molecular parts keep their own. A file may have as many parts as
        // characters.
        constexpr std::uint32_t kUnassigned = UINT32_MAX;
        std::vector<CellTable> tables;
        std::vector<std::uint32_t> tableOfCharacter(static_cast<std::size_t>(characterCount), kUnassigned);
        // One table per datatype, however many parts name it.
        std::map<NexusDatatype, std::uint32_t> tableOfDatatype;
        for (const MixedPart& part : settings.mixed) {
            auto [found, added] = tableOfDatatype.emplace(part.datatype, static_cast<std::uint32_t>(tables.size()));
            if (added) tables.push_back(tableFor(part.datatype, part.datatype == NexusDatatype::Standard));
            const std::uint32_t table = found->second;
            for (const CharacterRange& range : part.ranges) {
                const std::int64_t last = range.last == -1 ? characterCount : range.last;
                if (last > characterCount) {
                    tokenizer_.fail("MIXED range beyond NCHAR=" + std::to_string(characterCount), settings.datatypePosition);
                }
                for (std::int64_t c = range.first; c <= last; c += range.step) {
                    std::uint32_t& slot = tableOfCharacter[static_cast<std::size_t>(c - 1)];
                    if (slot != kUnassigned) {
                        tokenizer_.fail("character " + std::to_string(c) + " has two MIXED datatypes", settings.datatypePosition);
                    }
                    slot = table;
                }
            }
        }
        for (std::size_t c = 0; c < tableOfCharacter.size(); ++c) {
            if (tableOfCharacter[c] == kUnassigned) {
                tokenizer_.fail("character " + std::to_string(c + 1) + " has no MIXED datatype", settings.datatypePosition);
            }
        }
        mixed_ = true;
        datatypes_.clear();
        std::vector<NexusDatatype> datatypeOfTable(tables.size());
        for (const auto& [datatype, table] : tableOfDatatype) datatypeOfTable[table] = datatype;
        for (std::uint32_t table : tableOfCharacter) datatypes_.push_back(datatypeOfTable[table]);
        return CellDecoder(std::move(tables), std::move(tableOfCharacter));
    }

    void readMatrix(const CharactersSettings& settings, NexusPosition at) {
        if (!settings.characterCount) tokenizer_.fail("MATRIX before DIMENSIONS NCHAR", at);
        const bool useTaxa = taxa_ && !settings.newTaxa;
        NexusMatrixLayout layout;
        layout.characterCount = static_cast<std::int32_t>(*settings.characterCount);
        layout.interleaved = settings.interleaved;
        layout.labels = settings.labels;
        if (useTaxa) {
            const auto available = static_cast<std::int64_t>(taxa_->labels.size());
            if (settings.taxonCount && *settings.taxonCount > available) {
                tokenizer_.fail("NTAX=" + std::to_string(*settings.taxonCount) + " is more than the " +
                                    std::to_string(available) + " taxa of the TAXA block",
                                at);
            }
            layout.rowCount = static_cast<std::int32_t>(settings.taxonCount.value_or(available));
            layout.taxonKeys = &taxa_->keys;
        } else {
            if (!settings.taxonCount) tokenizer_.fail("MATRIX before DIMENSIONS NTAX", at);
            if (!settings.labels) tokenizer_.fail("a MATRIX without labels needs a TAXA block", at);
            layout.rowCount = static_cast<std::int32_t>(*settings.taxonCount);
        }
        const CellDecoder decoder = buildDecoder(settings, layout.characterCount, at);
        NexusMatrixCells cells = readNexusMatrixCells(tokenizer_, layout, decoder, err_);

        Matrix matrix;
        matrix.characterCount = layout.characterCount;
        matrix.outgroupIndex = -1;
        matrix.nexusNames = true;
        matrix.rows = std::move(cells.rows);
        if (useTaxa) {
            for (std::int32_t index : cells.taxonIndices) matrix.names.push_back(taxa_->labels[static_cast<std::size_t>(index)]);
        } else {
            matrix.names = std::move(cells.names);
        }
        warnMissingCells(cells.missing, err_);
        matrix_ = std::move(matrix);
    }

    // ---- character sets, types and exclusions ----

    // A list of characters up to ";" (or, with stopAtComma, up to ","):
    // numbers, ranges "3-7" or "3-." with "\step", "." and set names. An
    // empty one is said: it declares nothing.
    CharacterList readCharacterList(const std::string& where, bool stopAtComma) {
        std::vector<ListToken> tokens;
        std::vector<NexusToken> read;
        for (;;) {
            const NexusToken& token = tokenizer_.next();
            if (token.atEnd) tokenizer_.fail(where + " has no ';'", token.position);
            if (token.isPunctuation(';') || (stopAtComma && token.isPunctuation(','))) {
                tokenizer_.putBack();
                break;
            }
            const bool mark = token.isPunctuation('-') || token.isPunctuation('\\');
            if (token.punctuation && !mark) {
                tokenizer_.fail("unexpected " + token.quotedForMessage() + " in the list of " + where, token.position);
            }
            tokens.push_back({token.text, mark, token.quoted});
            read.push_back(token);
        }
        if (tokens.empty()) {
            const NexusPosition end = tokenizer_.current().position;
            err_ << "Warning: " << where << " has an empty list of characters (line " << end.line << ", column "
                 << end.column << ")" << std::endl;
        }
        return parseCharacterList(tokens, [&](ListProblem problem, std::size_t i) {
            const NexusPosition at = i < read.size() ? read[i].position : tokenizer_.current().position;
            const std::string found = i < read.size() ? read[i].quotedForMessage() : tokenizer_.current().quotedForMessage();
            std::string reason;
            switch (problem) {
                case ListProblem::UnexpectedMark: reason = "unexpected " + found + " in the list of " + where; break;
                case ListProblem::NoRangeEnd: reason = "expected the end of a range, found " + found; break;
                case ListProblem::BadStep: reason = "expected a number for a range step, found " + found; break;
                case ListProblem::ZeroStep: reason = "a range step must be at least 1"; break;
            }
            return failureAt(reason, at);
        });
    }

    Failure failureAt(const std::string& reason, NexusPosition at) const {
        return Failure{exit_code::kCannotReadNexus, problemMessage(reason, at)};
    }

    struct PendingList {
        CharacterList list;
        NexusPosition at;
    };
    struct TypeAssignment {
        bool ordered;
        PendingList characters;
    };
    struct SelectionStep {
        bool exclude;
        PendingList characters;
        // A program's EXCLUDE or INCLUDE, which may name what only that
        // program knows ("exclude constant"): not applied, with a warning,
        // rather than refusing the file.
        bool programCommand = false;
    };

    // "ord", "ordered", "unord", "unordered"; any other type is remembered
    // as the reason the file's types cannot be used.
    std::optional<bool> typeNamed(const NexusToken& name) {
        if (namesOrderedType(name)) return true;
        if (isTypeName(name, "UNORD") || isTypeName(name, "UNORDERED")) return false;
        if (typeProblem_.empty()) {
            typeProblem_ = problemMessage("character type " + name.quotedForMessage() +
                                              " is not supported (only ordered and unordered)",
                                          name.position);
        }
        return std::nullopt;
    }

    // A type's name, quoted ('ord') or not, in any case.
    static bool isTypeName(const NexusToken& token, std::string_view name) {
        return !token.punctuation && equalIgnoringCase(token.text, name);
    }
    static bool namesOrderedType(const NexusToken& token) {
        return isTypeName(token, "ORD") || isTypeName(token, "ORDERED");
    }

    std::string problemMessage(const std::string& reason, NexusPosition at) const {
        return "Cannot read NEXUS file: " + reason + " (line " + std::to_string(at.line) + ", column " +
               std::to_string(at.column) + ")";
    }

    // "[*] name [(...)] =" of CHARSET, TYPESET and EXSET.
    struct SetHeader {
        bool isDefault = false;  // "*"
        bool vector = false;     // "(VECTOR)": one entry per character, not a list
    };
    SetHeader readSetHeader(const NexusToken& command) {
        SetHeader header;
        const NexusToken* token = &tokenizer_.next();
        if (token->isPunctuation('*')) {
            header.isDefault = true;
            token = &tokenizer_.next();
        }
        if (token->atEnd || token->punctuation) {
            tokenizer_.fail("expected a name after " + command.text + ", found " + token->quotedForMessage(),
                            token->position);
        }
        lastSetName_ = token->text;
        if (tokenizer_.next().isPunctuation('(')) {
            // "(STANDARD)", "(CHARACTERS = block)", "(VECTOR)"...
            for (;;) {
                const NexusToken& word = tokenizer_.next();
                if (word.atEnd || word.isPunctuation(';')) {
                    tokenizer_.fail("expected ')' in " + command.text + ", found " + word.quotedForMessage(),
                                    word.position);
                }
                if (word.isPunctuation(')')) break;
                if (word.is("VECTOR")) header.vector = true;
            }
        } else {
            tokenizer_.putBack();
        }
        expectPunctuation('=', "in " + command.text);
        return header;
    }

    // "type: list, type: list ;" of CTYPE and TYPESET.
    void readTypeAssignments(const NexusToken& command, bool apply) {
        for (;;) {
            const NexusToken typeName = tokenizer_.next();
            if (typeName.atEnd || typeName.punctuation) {
                tokenizer_.fail("expected a character type in " + command.text + ", found " + typeName.quotedForMessage(),
                                typeName.position);
            }
            expectPunctuation(':', "after a character type");
            const NexusPosition at = tokenizer_.position();
            CharacterList list = readCharacterList(command.text, true);
            const bool namesOrdered = namesOrderedType(typeName);
            if (!apply && namesOrdered) noteOrderedCharacters();
            const std::optional<bool> ordered = apply ? typeNamed(typeName) : std::nullopt;
            if (ordered) {
                types_.push_back({*ordered, {std::move(list), at}});
            }
            if (tokenizer_.next().isPunctuation(';')) return;
        }
    }

    void readOptions(const NexusToken& command) {
        for (;;) {
            const NexusToken word = tokenizer_.next();
            if (word.atEnd) tokenizer_.fail("command " + command.text + " has no ';'", command.position);
            if (word.isPunctuation(';')) return;
            if (!word.is("DEFTYPE")) continue;
            expectPunctuation('=', "after DEFTYPE");
            const NexusToken value = tokenizer_.next();
            if (const std::optional<bool> ordered = typeNamed(value)) defaultOrdered_ = *ordered;
        }
    }

    // ASSUMPTIONS, SETS, PAUP and MRBAYES blocks: CHARSET, CTYPE, the default
    // TYPESET and EXSET, OPTIONS DEFTYPE, and the EXCLUDE and INCLUDE of the
    // programs' blocks. Every other command is stepped over.
    void readAssumptionsBlock(const NexusToken& block) {
        const bool programBlock = block.is("PAUP") || block.is("MRBAYES");
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                expectPunctuation(';', "after END");
                return;
            }
            if (command->is("CHARSET") || command->is("TYPESET") || command->is("EXSET")) {
                const SetHeader header = readSetHeader(*command);
                const bool used = command->is("CHARSET") || header.isDefault;
                if (header.vector || !used) {
                    // Only the default TYPESET and EXSET apply; sets written
                    // as vectors are not read (naming one fails as unknown).
                    if (header.vector && header.isDefault && command->is("TYPESET") && typeProblem_.empty()) {
                        typeProblem_ = problemMessage("TYPESET (VECTOR) is not supported", command->position);
                    }
                    if (header.vector && header.isDefault && command->is("EXSET")) {
                        tokenizer_.fail("EXSET (VECTOR) is not supported", command->position);
                    }
                    if (command->is("TYPESET") && !header.vector) {
                        readTypeAssignments(*command, false);
                    } else {
                        skipCommand(*command);
                    }
                    continue;
                }
                if (command->is("TYPESET")) {
                    readTypeAssignments(*command, true);
                    continue;
                }
                const std::string key = characterSetKey(lastSetName_);
                const NexusPosition at = tokenizer_.position();
                CharacterList list = readCharacterList(command->text, false);
                tokenizer_.next();  // ";"
                if (command->is("CHARSET")) {
                    charsets_.push_back({key, {std::move(list), at}});
                } else {
                    selection_.push_back({true, {std::move(list), at}});
                }
            } else if (command->is("CTYPE")) {
                readTypeAssignments(*command, true);
            } else if (programBlock && (command->is("EXCLUDE") || command->is("INCLUDE"))) {
                const NexusPosition at = tokenizer_.position();
                CharacterList list = readCharacterList(command->text, false);
                tokenizer_.next();
                selection_.push_back({command->is("EXCLUDE"), {std::move(list), at}, true});
            } else if (command->is("OPTIONS")) {
                readOptions(*command);
            } else {
                skipCommand(*command);
            }
        }
    }

    // The sets, types and exclusions resolved against the matrix read.
    NexusCharacterInfo resolveCharacterInfo() {
        NexusCharacterInfo info;
        const std::int64_t count = matrix_->characterCount;
        info.datatypes = datatypes_;
        info.mixed = mixed_;
        info.zeroOneFirst = zeroOneFirst_;
        // A set may name the sets defined before it.
        for (const auto& [key, pending] : charsets_) info.characterSets[key] = resolvePending(pending, count, info.characterSets);
        info.ordered.assign(static_cast<std::size_t>(count), defaultOrdered_);
        info.declaresOrdered = defaultOrdered_;
        info.typeProblem = typeProblem_;
        info.orderedUnusedWarned = warnedOrdered_;
        for (const TypeAssignment& assignment : types_) {
            std::vector<bool> chosen;
            try {
                chosen = resolvePending(assignment.characters, count, info.characterSets);
            } catch (const Failure& failure) {
                // Used only when the file's types are: kept as the reason.
                if (info.typeProblem.empty()) info.typeProblem = failure.message;
                // Which characters it meant is unknown: said whatever is chosen.
                if (assignment.ordered) info.orderedUnresolved = true;
                continue;
            }
            for (std::size_t c = 0; c < chosen.size(); ++c) {
                if (chosen[c]) info.ordered[c] = assignment.ordered;
            }
            if (assignment.ordered) info.declaresOrdered = true;
        }
        info.excluded.assign(static_cast<std::size_t>(count), false);
        for (const SelectionStep& step : selection_) applySelection(step, count, info);
        return info;
    }

    // A list resolved against the matrix; one that cannot be resolved throws
    // the NEXUS failure at the list's place. fatal: also the run's end
    // (sets and exclusions, which are always used).
    std::vector<bool> resolvePending(const PendingList& pending, std::int64_t count,
                                     const std::map<std::string, std::vector<bool>>& sets) {
        return resolveCharacterList(
            pending.list, count,
            [&](std::string_view name) {
                const auto found = sets.find(characterSetKey(name));
                return found == sets.end() ? nullptr : &found->second;
            },
            [&](const std::string& reason) {
                lastResolveProblem_ = reason;
                return failureAt(reason, pending.at);
            });
    }

    // A program's EXCLUDE or INCLUDE that cannot be resolved is not applied,
    // with a warning; an EXSET that cannot be ends the run.
    void applySelection(const SelectionStep& step, std::int64_t count, NexusCharacterInfo& info) {
        std::vector<bool> chosen;
        try {
            chosen = resolvePending(step.characters, count, info.characterSets);
        } catch (const Failure&) {
            if (!step.programCommand) throw;
            err_ << "Warning: " << (step.exclude ? "EXCLUDE" : "INCLUDE") << " is not applied: " << lastResolveProblem_
                 << " (line " << step.characters.at.line << ", column " << step.characters.at.column << ")" << std::endl;
            return;
        }
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            if (chosen[c]) info.excluded[c] = step.exclude;
        }
    }

    // ---- other blocks ----

    // Steps over a block, watching for declarations of ordered characters
    // ("CTYPE ord: 1-3", "TYPESET * x = ord: 2 5", "OPTIONS DEFTYPE=ord"),
    // which are not used there. Whether the block holds a MATRIX.
    bool skipBlock(const NexusToken& block) {
        bool hasMatrix = false;
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                expectPunctuation(';', "after END");
                return hasMatrix;
            }
            if (command->is("MATRIX")) hasMatrix = true;
            const bool typeCommand = command->is("CTYPE") || command->is("TYPESET");
            const bool options = command->is("OPTIONS");
            bool previousWasOrdered = false;
            bool previousWasDeftypeEquals = false;
            bool previousWasDeftype = false;
            tokenizer_.setSkipping(true);
            for (;;) {
                const NexusToken& token = tokenizer_.next();
                if (token.atEnd) tokenizer_.fail("command " + command->text + " has no ';'", command->position);
                if (token.isPunctuation(';')) break;
                const bool ordered = token.is("ORD") || token.is("ORDERED");
                if (typeCommand && previousWasOrdered && token.isPunctuation(':')) warnOrderedUnused();
                if (options && previousWasDeftypeEquals && ordered) warnOrderedUnused();
                previousWasDeftypeEquals = previousWasDeftype && token.isPunctuation('=');
                previousWasDeftype = token.is("DEFTYPE");
                previousWasOrdered = ordered;
            }
            tokenizer_.setSkipping(false);
        }
    }

    // Ordered characters declared in a set that is never used (a TYPESET
    // other than the default): said when the user chose a kind. Those of the
    // types used are said by warnOrderedUnused once the characters are chosen.
    void noteOrderedCharacters() {
        if (typesUnused_) warnOrderedUnused();
    }

    void warnOrderedUnused() {
        if (!warnedOrdered_) {
            err_ << kOrderedUnusedWarning << std::endl;
        }
        warnedOrdered_ = true;
    }

    NexusTokenizer tokenizer_;
    InputType kind_;
    bool typesUnused_;
    std::ostream& err_;
    std::optional<TaxaBlock> taxa_;
    std::optional<Matrix> matrix_;
    bool warnedSecondBlock_ = false;
    bool matrixBlockRead_ = false;
    bool readingUsedBlock_ = false;
    bool warnedOrdered_ = false;
    std::vector<NexusDatatype> datatypes_;
    bool mixed_ = false;
    bool zeroOneFirst_ = true;
    std::string lastSetName_;
    std::string lastResolveProblem_;
    std::vector<std::pair<std::string, PendingList>> charsets_;
    std::vector<TypeAssignment> types_;
    std::vector<SelectionStep> selection_;
    bool defaultOrdered_ = false;
    std::string typeProblem_;
};

}  // namespace

NexusFile readNexusFile(TextModeFile& file, InputType kind, bool kindGiven, Report& report) {
    return NexusFileReader(file, kind, kindGiven, report).read();
}

Matrix readNexusMatrix(TextModeFile& file, InputType kind, Report& report) {
    NexusFile read = readNexusFile(file, kind, true, report);
    if (kind != InputType::Mixed) warnOrderedUnused(read.characters, {}, report.err());
    return std::move(read.matrix);
}

void warnOrderedUnused(const NexusCharacterInfo& info, const std::vector<bool>& excluded, std::ostream& err) {
    if (info.orderedUnusedWarned) return;
    if (info.orderedUnresolved) {
        err << kOrderedUnusedWarning << std::endl;
        return;
    }
    for (std::size_t c = 0; c < info.ordered.size(); ++c) {
        if (info.ordered[c] && (excluded.empty() || !excluded[c])) {
            err << kOrderedUnusedWarning << std::endl;
            return;
        }
    }
}

}  // namespace kelvoran

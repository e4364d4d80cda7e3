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
#include "input/missing_cells.h"
#include "input/nexus_matrix.h"
#include "input/nexus_symbols.h"
#include "input/nexus_tokenizer.h"

namespace kelvoran {
namespace {

constexpr std::int64_t kMaxCharacters = 100000;

struct TaxaBlock {
    std::vector<std::string> labels;
    std::vector<bool> quoted;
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
        for (;;) {
            const NexusToken& token = tokenizer_.next();
            if (token.atEnd) break;
            if (!token.is("BEGIN")) {
                tokenizer_.fail("expected BEGIN, found " + token.quotedForMessage(), token.position);
            }
            const NexusToken blockName = tokenizer_.next();
            if (blockName.atEnd || blockName.punctuation) {
                tokenizer_.fail("expected a block name after BEGIN, found " + blockName.quotedForMessage(),
                                blockName.position);
            }
            expectPunctuation(';', "after BEGIN " + blockName.text);
            if (blockName.is("TAXA") && !taxa_ && !matrix_) {
                readTaxaBlock();
            } else if (blockName.is("DATA") || blockName.is("CHARACTERS")) {
                if (!matrix_) {
                    readCharactersBlock(blockName);
                } else {
                    // A block of labels alone adds nothing that is lost.
                    const bool hadMatrix = skipBlock(blockName);
                    if (hadMatrix && !warnedSecondBlock_) {
                        err_ << "Warning: only the first characters block is read" << std::endl;
                        warnedSecondBlock_ = true;
                    }
                }
            } else if (blockName.is("ASSUMPTIONS") || blockName.is("SETS") || blockName.is("PAUP") ||
                       blockName.is("MRBAYES")) {
                readAssumptionsBlock(blockName);
            } else {
                skipBlock(blockName);
            }
        }
        if (!matrix_) tokenizer_.fail("no DATA or CHARACTERS block", tokenizer_.position());
        NexusFile result;
        result.characters = resolveCharacterInfo();
        result.matrix = std::move(*matrix_);
        return result;
    }

private:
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
        bool digits = !token.text.empty() && !token.quoted && !token.punctuation;
        std::int64_t value = 0;
        for (char c : token.text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            if (value < 1000000000000LL) value = value * 10 + (c - '0');
        }
        if (!digits) tokenizer_.fail("expected a number for " + what + ", found " + token.quotedForMessage(), token.position);
        return value;
    }

    std::int64_t readCount(const std::string& what) {
        expectPunctuation('=', "after " + what);
        const std::int64_t value = readNumber(what);
        if (value == 0) tokenizer_.fail(what + " must be at least 1", tokenizer_.current().position);
        return value;
    }

    void checkTaxonCount(std::int64_t count) {
        if (count > kMaxTaxa) {
            std::string written = tokenizer_.current().text;
            while (written.size() > 1 && written[0] == '0') written.erase(0, 1);
            fail(exit_code::kTooManyTaxa, "Too many taxa: " + written + "\nMaximum number of taxa is " + std::to_string(kMaxTaxa));
        }
    }

    void checkCharacterCount(std::int64_t count) {
        if (count > kMaxCharacters) {
            fail(exit_code::kLineTooLong, "Taxon is longer than allowed maximum of 100000 symbols");
        }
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
                    taxa.quoted.push_back(label.quoted);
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
            } else {
                tokenizer_.fail("FORMAT " + word.quotedForMessage() + " is not supported", word.position);
            }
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
            for (std::int32_t index : cells.taxonIndices) {
                matrix.names.push_back(taxa_->labels[static_cast<std::size_t>(index)]);
                matrix.quotedNames.push_back(taxa_->quoted[static_cast<std::size_t>(index)]);
            }
        } else {
            matrix.names = std::move(cells.names);
            matrix.quotedNames = std::move(cells.quotedNames);
        }
        // Reported once the characters converted are known.
        missingCells_ = std::move(cells.missingByCharacter);
        matrix_ = std::move(matrix);
    }

    // ---- character sets, types and exclusions ----

    // A list of characters up to ";" (or, with stopAtComma, up to ","):
    // numbers, ranges "3-7" or "3-." with "\step", "." and set names.
    CharacterList readCharacterList(const std::string& where, bool stopAtComma) {
        CharacterList list;
        for (;;) {
            const NexusToken& token = tokenizer_.next();
            if (token.atEnd) tokenizer_.fail(where + " has no ';'", token.position);
            if (token.isPunctuation(';') || (stopAtComma && token.isPunctuation(','))) {
                tokenizer_.putBack();
                return list;
            }
            if (token.punctuation) {
                tokenizer_.fail("unexpected " + token.quotedForMessage() + " in the list of " + where, token.position);
            }
            CharacterListItem item;
            const std::optional<std::int64_t> first = listNumber(token);
            if (!first) {
                item.name = token.text;
                list.push_back(std::move(item));
                continue;
            }
            item.first = item.last = *first;
            if (tokenizer_.next().isPunctuation('-')) {
                const NexusToken& end = tokenizer_.next();
                const std::optional<std::int64_t> last = listNumber(end);
                if (!last) tokenizer_.fail("expected the end of a range, found " + end.quotedForMessage(), end.position);
                item.last = *last;
            } else {
                tokenizer_.putBack();
            }
            if (tokenizer_.next().isPunctuation('\\')) {
                item.step = readNumber("a range step");
                if (item.step == 0) tokenizer_.fail("a range step must be at least 1", tokenizer_.current().position);
            } else {
                tokenizer_.putBack();
            }
            list.push_back(std::move(item));
        }
    }

    // A character number or "." for the last one; nothing for another word.
    static std::optional<std::int64_t> listNumber(const NexusToken& token) {
        if (token.quoted || token.punctuation) return std::nullopt;
        if (token.text == ".") return CharacterListItem::kLast;
        if (token.text.empty()) return std::nullopt;
        std::int64_t value = 0;
        for (char c : token.text) {
            if (c < '0' || c > '9') return std::nullopt;
            if (value < 1000000000000LL) value = value * 10 + (c - '0');
        }
        return value;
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
        if (name.is("ORD") || name.is("ORDERED")) return true;
        if (name.is("UNORD") || name.is("UNORDERED")) return false;
        if (typeProblem_.empty()) {
            typeProblem_ = problemMessage("character type " + name.quotedForMessage() +
                                              " is not supported (only ordered and unordered)",
                                          name.position);
        }
        return std::nullopt;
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
            const bool namesOrdered = typeName.is("ORD") || typeName.is("ORDERED");
            if (!apply && namesOrdered) noteOrderedCharacters();
            const std::optional<bool> ordered = apply ? typeNamed(typeName) : std::nullopt;
            if (ordered) {
                if (*ordered) noteOrderedCharacters();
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
            if (const std::optional<bool> ordered = typeNamed(value)) {
                if (*ordered) noteOrderedCharacters();
                defaultOrdered_ = *ordered;
            }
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
        info.missingCells = std::move(missingCells_);
        // A set may name the sets defined before it.
        for (const auto& [key, pending] : charsets_) {
            info.characterSets[key] = resolvePending(pending, count, info.characterSets, true).chosen;
        }
        info.ordered.assign(static_cast<std::size_t>(count), defaultOrdered_);
        info.declaresOrdered = defaultOrdered_;
        info.typeProblem = typeProblem_;
        for (const TypeAssignment& assignment : types_) {
            const ResolvedCharacters resolved = resolvePending(assignment.characters, count, info.characterSets, false);
            if (!resolved.problem.empty()) {
                if (info.typeProblem.empty()) info.typeProblem = problemMessage(resolved.problem, assignment.characters.at);
                continue;
            }
            for (std::size_t c = 0; c < resolved.chosen.size(); ++c) {
                if (resolved.chosen[c]) info.ordered[c] = assignment.ordered;
            }
            if (assignment.ordered) info.declaresOrdered = true;
        }
        info.excluded.assign(static_cast<std::size_t>(count), false);
        for (const SelectionStep& step : selection_) {
            const ResolvedCharacters resolved =
                resolvePending(step.characters, count, info.characterSets, !step.programCommand);
            if (!resolved.problem.empty()) {
                err_ << "Warning: " << (step.exclude ? "EXCLUDE" : "INCLUDE") << " is not applied: " << resolved.problem
                     << " (line " << step.characters.at.line << ", column " << step.characters.at.column << ")"
                     << std::endl;
                continue;
            }
            for (std::size_t c = 0; c < resolved.chosen.size(); ++c) {
                if (resolved.chosen[c]) info.excluded[c] = step.exclude;
            }
        }
        return info;
    }

    // fatal: a list that cannot be resolved ends the run (sets and
    // exclusions, which are always used); else its problem is returned.
    ResolvedCharacters resolvePending(const PendingList& pending, std::int64_t count,
                                      const std::map<std::string, std::vector<bool>>& sets, bool fatal) {
        ResolvedCharacters resolved = resolveCharacterList(pending.list, count, [&](std::string_view name) {
            const auto found = sets.find(characterSetKey(name));
            return found == sets.end() ? nullptr : &found->second;
        });
        if (!resolved.problem.empty() && fatal) tokenizer_.fail(resolved.problem, pending.at);
        return resolved;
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

    // Ordered characters declared where they are read: not used when the
    // user chose a kind.
    void noteOrderedCharacters() {
        if (typesUnused_) warnOrderedUnused();
    }

    void warnOrderedUnused() {
        if (!warnedOrdered_) {
            err_ << "Warning: ordered characters declared in the file are not used; every character is read as the "
                    "input kind says"
                 << std::endl;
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
    bool warnedOrdered_ = false;
    std::vector<NexusDatatype> datatypes_;
    std::vector<MissingCellCounts> missingCells_;
    bool mixed_ = false;
    bool zeroOneFirst_ = true;
    std::string lastSetName_;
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
    warnOfMissingCells(read.characters.missingCells, {}, report);
    return std::move(read.matrix);
}

}  // namespace kelvoran

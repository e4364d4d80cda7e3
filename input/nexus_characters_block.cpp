/*
 * Reads one DATA or CHARACTERS block of a NEXUS file into a CharactersBlock: the matrix, the
 * datatype of each character, whether the block is MIXED, whether its symbols begin with "01", the
 * missing cells per character and the state places. read walks the commands until END. DIMENSIONS
 * and FORMAT fill a CharactersSettings that readMatrix consumes, so they count only when they come
 * before MATRIX. readMatrix builds a CellDecoder from those settings (a single table, or one table
 * per datatype for MIXED) and hands it to readNexusMatrixCells. OPTIONS is passed to the shared
 * CharacterInfoReader, labels and block identity are stepped over, and any other command ends the
 * reading.
 */
#include "input/nexus_blocks.h"

#include <cctype>
#include <map>

#include "core/character_list.h"
#include "input/nexus_matrix.h"

namespace kelvoran {
namespace {

// A range of characters of a MIXED datatype; `last` -1 stands for ".".
// Its numbers saturate; messages name it as written.
struct CharacterRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
    // The range as it appeared, such as "3-.\2", so that messages quote the user's own text rather
    // than the numbers.
    std::string written;
    NexusPosition at;
};
// One datatype of MIXED(...) with the ranges listed after it; several parts may name the same
// datatype.
struct MixedPart {
    NexusDatatype datatype;
    std::vector<CharacterRange> ranges;
};

// What DIMENSIONS and FORMAT of a DATA or CHARACTERS block said.
struct CharactersSettings {
    // Left empty when DIMENSIONS does not give them, so that readMatrix can fail or fall back on
    // the TAXA block.
    std::optional<std::int64_t> taxonCount;
    std::optional<std::int64_t> characterCount;
    // Set by DIMENSIONS NEWTAXA: the rows are then named by the matrix itself, even when a TAXA
    // block was read.
    bool newTaxa = false;
    NexusDatatype datatype = NexusDatatype::Standard;
    // Empty unless the latest DATATYPE was MIXED; readDatatype clears it, so a later plain
    // DATATYPE replaces an earlier MIXED.
    std::vector<MixedPart> mixed;
    // Where messages about a character with two MIXED datatypes, or with none, point.
    NexusPosition datatypePosition;
    NexusSymbolSettings symbols;
    bool interleaved = false;
    bool labels = true;
};

// Both lists go to commandMeant through kCharactersCommands, and its answer becomes the "it may
// be" hint of refuseCommand.
constexpr std::string_view kCharactersCommandsRead[] = {
    "DIMENSIONS", "FORMAT", "MATRIX", "OPTIONS", "CHARLABELS", "CHARSTATELABELS", "STATELABELS", "END", "ENDBLOCK"};
constexpr std::string_view kCharactersCommandsRefused[] = {"ELIMINATE", "TAXLABELS", "TITLE", "LINK", "BLOCKID"};
constexpr BlockCommands kCharactersCommands{kCharactersCommandsRead, kCharactersCommandsRefused};

class CharactersBlockReader : NexusCommands {
public:
    CharactersBlockReader(NexusTokenizer& tokenizer, InputType kind, const TaxaBlock* taxa, CharacterInfoReader& info,
                          std::ostream& err)
        : NexusCommands(tokenizer), kind_(kind), taxa_(taxa), info_(info), err_(err) {}

    // The results are filled in members as commands arrive and are moved out at END, so each
    // reader gives one block.
    CharactersBlock read(const NexusToken& block) {
        CharactersSettings settings;
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                // END without a MATRIX fails, since the block would hold no data.
                if (!matrix_) tokenizer_.fail("block " + block.text + " has no MATRIX", command->position);
                expectPunctuation(';', "after END");
                return CharactersBlock{std::move(*matrix_), std::move(datatypes_), mixed_, zeroOneFirst_,
                                       std::move(missingCells_), std::move(statePlaces_)};
            }
            if (command->is("DIMENSIONS")) {
                readDimensions(settings);
            } else if (command->is("FORMAT")) {
                readFormat(settings);
            } else if (command->is("MATRIX")) {
                // A second MATRIX fails rather than replacing the first.
                if (matrix_) tokenizer_.fail("a second MATRIX in one block", command->position);
                // Uses the settings as they stand at MATRIX; DIMENSIONS or FORMAT written after it
                // change nothing already read.
                readMatrix(settings, command->position);
            } else if (command->is("OPTIONS")) {
                // A DEFTYPE here sets the default type that the shared reader applies later in
                // resolve.
                info_.readOptions(*command);
            } else if (command->is("CHARLABELS") || command->is("CHARSTATELABELS") || command->is("STATELABELS")) {
                // Names of characters and states change nothing in the
                // matrix; their quotes are watched as the matrix's are.
                const QuotedNamesWatched watched(tokenizer_);
                skipCommand(*command);
            } else if (command->is("TITLE") || command->is("LINK") || command->is("BLOCKID")) {
                // The block's identity (BLOCKID, which a common editor
                // writes into every block) changes nothing either.
                skipCommand(*command);
            } else {
                // refuseCommand never returns, so an unknown command always ends the loop with a
                // failure.
                refuseCommand(*command, block);
            }
        }
    }

    // An unknown command here may change the matrix, so it ends the
    // reading; one that may be a slip says for which command.
    [[noreturn]] void refuseCommand(const NexusToken& command, const NexusToken& block) {
        const std::optional<std::string_view> meant = commandMeant(command, kCharactersCommands);
        tokenizer_.fail("command " + command.quotedForMessage() + " in a " + block.text + " block is not supported" +
                            (meant ? "; it may be " + std::string(*meant) : std::string()),
                        command.position);
    }

    // Words are read up to ";"; at the end of input the token matches none of these and falls to
    // the "not supported" failure.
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
        // Exactly one character is taken, and ";" is refused even though it is one character, so
        // "MISSING=;" fails instead of ending FORMAT.
        if (value.atEnd || value.text.size() != 1 || value.isPunctuation(';')) {
            tokenizer_.fail(what + " must be one character, found " + value.quotedForMessage(), value.position);
        }
        return value.text[0];
    }

    // YES or NO after an optional "=" (INTERLEAVE, LABELS); true without one.
    bool readOptionalSwitch(const std::string& what) {
        const NexusToken& next = tokenizer_.next();
        // With no "=", the token is put back and the switch counts as on, so "INTERLEAVE;" means
        // interleaved.
        if (!next.isPunctuation('=')) {
            tokenizer_.putBack();
            return true;
        }
        const NexusToken& value = tokenizer_.next();
        // LEFT also counts as yes, as in LABELS=LEFT.
        if (value.is("YES") || value.is("LEFT")) return true;
        if (value.is("NO")) return false;
        tokenizer_.fail(what + "=" + value.text + " is not supported", value.position);
    }

    void readFormat(CharactersSettings& settings) {
        for (;;) {
            const NexusToken word = tokenizer_.next();
            if (word.isPunctuation(';')) return;
            // Checked after ";", so a FORMAT that runs to the end of input fails here instead of
            // looping.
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
                // Only ITEMS=STATES and STATESFORMAT=STATESPRESENT pass; any other value, a
                // parenthesised list included, fails.
                readDefaultOnly(word, word.is("ITEMS") ? "STATES" : "STATESPRESENT");
            } else if (word.is("NOINTERLEAVE")) {
                settings.interleaved = false;
            } else if (word.is("EQUATE")) {
                // EQUATE always fails here; it is never read.
                tokenizer_.fail("FORMAT " + word.quotedForMessage() + " is not supported", word.position);
            } else {
                skipUnknownFormatWord(word);
            }
        }
    }

    // A word FORMAT does not have (a typo such as "data=standard"): said,
    // and stepped over with its value, as other readers of the format do.
    void skipUnknownFormatWord(const NexusToken& word) {
        // The word is only warned about; readFormat goes on with the next word.
        err_ << "Warning: FORMAT " << word.quotedForMessage() << " is not a FORMAT word and is not used (line "
             << word.position.line << ", column " << word.position.column << ")" << std::endl;
        // A word with no "=" has nothing more to step over.
        if (!tokenizer_.next().isPunctuation('=')) {
            tokenizer_.putBack();
            return;
        }
        const NexusToken& value = tokenizer_.next();
        // A ";" or the end is put back so that readFormat sees it and stops.
        if (value.atEnd || value.isPunctuation(';')) tokenizer_.putBack();
        if (!value.isPunctuation('(')) return;
        // A parenthesised value is stepped over up to ")", failing on ";" or the end, e.g. "foo=(a
        // b" without ")".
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
        // Cleared before either branch, so the last DATATYPE in FORMAT wins.
        settings.mixed.clear();
        if (name.is("MIXED")) {
            readMixedParts(settings);
            return;
        }
        // A quoted name is refused even when its text names a known datatype.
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
                    // A datatype with no ranges, as in "MIXED(DNA:)", fails.
                    if (part.ranges.empty()) tokenizer_.fail("MIXED datatype without characters", token.position);
                    const bool last = token.isPunctuation(')');
                    settings.mixed.push_back(std::move(part));
                    if (last) return;
                    break;
                }
                // The token is put back so that readMixedRange reads the number itself.
                tokenizer_.putBack();
                part.ranges.push_back(readMixedRange());
            }
        }
    }

    // "n", "n-m" or "n-." with an optional "\step".
    CharacterRange readMixedRange() {
        CharacterRange range;
        // A lone "n" is the range n-n.
        range.first = range.last = readNumber("a MIXED range");
        range.at = tokenizer_.current().position;
        range.written = tokenizer_.current().text;
        if (tokenizer_.next().isPunctuation('-')) {
            const NexusToken& end = tokenizer_.next();
            // "." becomes -1, which buildDecoder turns into NCHAR.
            if (end.is(".")) {
                range.last = -1;
            } else {
                tokenizer_.putBack();
                range.last = readNumber("a MIXED range");
            }
            range.written += "-" + tokenizer_.current().text;
        } else {
            tokenizer_.putBack();
        }
        if (tokenizer_.next().isPunctuation('\\')) {
            range.step = readNumber("a MIXED range step");
            range.written += "\\" + tokenizer_.current().text;
        } else {
            tokenizer_.putBack();
        }
        // Later checks overwrite earlier ones, so only one fault is told: "0-5\0" reports the zero
        // step, and "7-3" gives "MIXED range 7-3 runs backwards".
        std::string fault;
        if (range.first == 0) fault = ": characters are numbered from 1";
        if (range.step == 0) fault = ": a range step must be at least 1";
        if (range.last != -1 && range.last < range.first) fault = " runs backwards";
        if (!fault.empty()) tokenizer_.fail("MIXED range " + range.written + fault, range.at);
        return range;
    }

    // SYMBOLS="0 1 2", SYMBOLS="012" or SYMBOLS=abc; "a~d" lists a to d.
    std::string readSymbols() {
        expectPunctuation('=', "after SYMBOLS");
        // Blanks are skipped first so that peekChar sees the opening '"' and the quoted form is
        // read whole.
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
        // Blanks are dropped, so "0 1 2" and "012" give the same symbols.
        std::string compact;
        for (char c : written) {
            if (!NexusTokenizer::isBlank(static_cast<unsigned char>(c))) compact += c;
        }
        std::string symbols;
        for (std::size_t i = 0; i < compact.size(); ++i) {
            // "~" expands from the symbol already taken to the next character, e.g. "0~3" gives
            // "0123"; a "~" at the start or end is kept as a symbol.
            if (compact[i] == '~' && !symbols.empty() && i + 1 < compact.size()) {
                const char from = symbols.back();
                const char to = compact[++i];
                // Both ends must be digits, both upper case or both lower case, so "a~D" fails;
                // "3~1" fails as running backwards.
                const bool sameClass = (std::isdigit(static_cast<unsigned char>(from)) && std::isdigit(static_cast<unsigned char>(to))) ||
                                       (std::isupper(static_cast<unsigned char>(from)) && std::isupper(static_cast<unsigned char>(to))) ||
                                       (std::islower(static_cast<unsigned char>(from)) && std::islower(static_cast<unsigned char>(to)));
                if (!sameClass || to < from) tokenizer_.fail("bad symbol range in SYMBOLS", at);
                // Starts at from + 1 because from is already in symbols.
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
            // A problem in building a table fails at the MATRIX command.
            if (!built.problem.empty()) tokenizer_.fail(built.problem, at);
            return built.table;
        };
        const std::string& symbols = settings.symbols.symbols;
        // True when no SYMBOLS were given or when they begin "01".
        zeroOneFirst_ = symbols.empty() || symbols.starts_with("01");
        // Plain data: a single table to which the declared SYMBOLS apply.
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
            // emplace returns the existing index when the datatype was already seen, so two DNA
            // parts share one table.
            auto [found, added] = tableOfDatatype.emplace(part.datatype, static_cast<std::uint32_t>(tables.size()));
            // Declared SYMBOLS apply only to the Standard table.
            if (added) tables.push_back(tableFor(part.datatype, part.datatype == NexusDatatype::Standard));
            const std::uint32_t table = found->second;
            for (const CharacterRange& range : part.ranges) {
                // E.g. with NCHAR=10, "5-.\2" runs to 10 and marks characters 5, 7 and 9.
                const std::int64_t last = range.last == -1 ? characterCount : range.last;
                // A range ending beyond NCHAR fails before any of its characters is marked.
                if (last > characterCount) {
                    tokenizer_.fail("MIXED range " + range.written + " is beyond NCHAR=" + std::to_string(characterCount),
                                    range.at);
                }
                for (std::int64_t c = range.first; c <= last; c += range.step) {
                    std::uint32_t& slot = tableOfCharacter[static_cast<std::size_t>(c - 1)];
                    // A character named by two parts fails, even when both parts name the same
                    // datatype.
                    if (slot != kUnassigned) {
                        tokenizer_.fail("character " + std::to_string(c) + " has two MIXED datatypes", settings.datatypePosition);
                    }
                    slot = table;
                }
            }
        }
        // Every character from 1 to NCHAR must be covered by some part.
        for (std::size_t c = 0; c < tableOfCharacter.size(); ++c) {
            if (tableOfCharacter[c] == kUnassigned) {
                tokenizer_.fail("character " + std::to_string(c + 1) + " has no MIXED datatype", settings.datatypePosition);
            }
        }
        mixed_ = true;
        datatypes_.clear();
        // Inverts tableOfDatatype so that each character's table index gives its datatype.
        std::vector<NexusDatatype> datatypeOfTable(tables.size());
        for (const auto& [datatype, table] : tableOfDatatype) datatypeOfTable[table] = datatype;
        for (std::uint32_t table : tableOfCharacter) datatypes_.push_back(datatypeOfTable[table]);
        return CellDecoder(std::move(tables), std::move(tableOfCharacter));
    }

    void readMatrix(const CharactersSettings& settings, NexusPosition at) {
        // NCHAR is needed to lay out the rows.
        if (!settings.characterCount) tokenizer_.fail("MATRIX before DIMENSIONS NCHAR", at);
        // The TAXA block names the rows unless there is none or DIMENSIONS said NEWTAXA.
        const bool useTaxa = taxa_ && !settings.newTaxa;
        NexusMatrixLayout layout;
        layout.characterCount = static_cast<std::int32_t>(*settings.characterCount);
        layout.interleaved = settings.interleaved;
        layout.labels = settings.labels;
        if (useTaxa) {
            const auto available = static_cast<std::int64_t>(taxa_->labels.size());
            // NTAX may be at most the number of TAXA labels; without NTAX, every label gives a
            // row.
            if (settings.taxonCount && *settings.taxonCount > available) {
                tokenizer_.fail("NTAX=" + std::to_string(*settings.taxonCount) + " is more than the " +
                                    std::to_string(available) + " taxa of the TAXA block",
                                at);
            }
            layout.rowCount = static_cast<std::int32_t>(settings.taxonCount.value_or(available));
            layout.taxonKeys = &taxa_->keys;
        } else {
            if (!settings.taxonCount) tokenizer_.fail("MATRIX before DIMENSIONS NTAX", at);
            // Without a TAXA block, the rows can be named only by the labels in the matrix.
            if (!settings.labels) tokenizer_.fail("a MATRIX without labels needs a TAXA block", at);
            layout.rowCount = static_cast<std::int32_t>(*settings.taxonCount);
        }
        // The decoder is built only now, when FORMAT and NCHAR are final.
        const CellDecoder decoder = buildDecoder(settings, layout.characterCount, at);
        NexusMatrixCells cells = readNexusMatrixCells(tokenizer_, layout, decoder, err_);
        // Every row read as NTAX and NCHAR say: a quoted name that ran on
        // over a line end was meant to.
        tokenizer_.forgetRunOnQuote();
        // Taken from the decoder after the cells are read.
        statePlaces_ = decoder.statePlaces();

        Matrix matrix;
        matrix.characterCount = layout.characterCount;
        // -1: no outgroup is chosen here.
        matrix.outgroupIndex = -1;
        matrix.nexusNames = true;
        matrix.rows = std::move(cells.rows);
        if (useTaxa) {
            // Each row's name and quoting come from the TAXA label at the index that the matrix
            // reader matched.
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

private:
    const InputType kind_;
    const TaxaBlock* taxa_;
    CharacterInfoReader& info_;
    std::ostream& err_;
    // Empty until MATRIX is read; read and readMatrix use it to catch a block with no MATRIX or
    // with two.
    std::optional<Matrix> matrix_;
    std::vector<NexusDatatype> datatypes_;
    bool mixed_ = false;
    // True until buildDecoder sees SYMBOLS that do not begin "01".
    bool zeroOneFirst_ = true;
    std::vector<MissingCellCounts> missingCells_;
    StatePlaces statePlaces_;
};

}  // namespace

// A fresh reader for each block, so no matrix or datatype carries over from one block to the next.
CharactersBlock readCharactersBlock(NexusTokenizer& tokenizer, const NexusToken& block, InputType kind,
                                    const TaxaBlock* taxa, CharacterInfoReader& info, std::ostream& err) {
    return CharactersBlockReader(tokenizer, kind, taxa, info, err).read(block);
}

}  // namespace kelvoran

#pragma once

// The pieces of the NEXUS reader: the commands every block is made of, and a
// reader per kind of block over the one tokenizer of the file.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "input/nexus_reader.h"
#include "input/nexus_symbols.h"
#include "input/nexus_tokenizer.h"

namespace kelvoran {

// The commands a kind of block reads, and the format's others that it steps
// over as they are (a word that is one of those is no slip).
struct BlockCommands {
    std::span<const std::string_view> read;
    std::span<const std::string_view> others;
};

// Reading at the level of commands, which every block reader builds on.
class NexusCommands {
public:
    explicit NexusCommands(NexusTokenizer& tokenizer) : tokenizer_(tokenizer) {}

    // The command of the block that an unknown one may be a slip for
    // ("DIMENSION" for DIMENSIONS), if any.
    static std::optional<std::string_view> commandMeant(const NexusToken& command, const BlockCommands& commands);
    // Steps over a command the block does not read, as readers of the format
    // do; one that may be a slip is said with the block's later failures.
    void skipUnknownCommand(const NexusToken& command, const BlockCommands& commands);

    void expectPunctuation(char c, const std::string& where);
    // A command name, or nothing for an empty command (";"). Ends the run
    // when the file ends inside a block.
    std::optional<NexusToken> nextCommand(const NexusToken& block);
    static bool isEnd(const NexusToken& command) { return command.is("END") || command.is("ENDBLOCK"); }
    // Steps over the rest of a command, its ";" included.
    void skipCommand(const NexusToken& command);
    // A non-negative whole number. Numbers too large for any limit saturate.
    std::int64_t readNumber(const std::string& what);
    // "= N", N at least 1.
    std::int64_t readCount(const std::string& what);
    void checkTaxonCount(std::int64_t count);
    void checkCharacterCount(std::int64_t count);
    // "Cannot read NEXUS file: REASON (line L, column C)" as a failure to throw.
    static std::string problemMessage(const std::string& reason, NexusPosition at);
    static Failure failureAt(const std::string& reason, NexusPosition at) {
        return Failure{exit_code::kCannotReadMatrixFile, problemMessage(reason, at)};
    }

protected:
    NexusTokenizer& tokenizer_;
};

// The labels of a TAXA block, and their keys (nexusNameKey).
struct TaxaBlock {
    std::vector<std::string> labels;
    std::vector<bool> quoted;  // per label: it was quoted (its "_" are underscores)
    std::vector<std::string> keys;
};
// Reads a TAXA block after its "BEGIN TAXA;".
TaxaBlock readTaxaBlock(NexusTokenizer& tokenizer);

class CharacterInfoReader;

// The matrix of a DATA or CHARACTERS block and what its FORMAT says of its
// characters.
struct CharactersBlock {
    Matrix matrix;
    std::vector<NexusDatatype> datatypes;  // one per character (MIXED), or one for all
    bool mixed = false;
    bool zeroOneFirst = true;
    std::vector<MissingCellCounts> missingCells;  // per character
    StatePlaces statePlaces;
};
// Reads a DATA or CHARACTERS block after its BEGIN; its rows in the order of
// taxa (when not null); kind decodes the cells. OPTIONS go to info.
CharactersBlock readCharactersBlock(NexusTokenizer& tokenizer, const NexusToken& block, InputType kind,
                                    const TaxaBlock* taxa, CharacterInfoReader& info, std::ostream& err);

// The character sets, types and exclusions of ASSUMPTIONS, SETS, PAUP and
// MRBAYES blocks, gathered while the file is read and resolved against the
// matrix at its end; and the blocks that are stepped over.
class CharacterInfoReader {
public:
    // typesUnused: the user chose a kind, so the declared types are not used.
    CharacterInfoReader(NexusTokenizer& tokenizer, bool typesUnused, std::ostream& err);
    ~CharacterInfoReader();

    void readAssumptionsBlock(const NexusToken& block);
    // OPTIONS DEFTYPE=...
    void readOptions(const NexusToken& command);
    // Steps over a block, watching for declarations of ordered characters;
    // whether the block holds a MATRIX.
    bool skipBlock(const NexusToken& block);
    // The sets, types and exclusions resolved against count characters.
    NexusCharacterInfo resolve(std::int64_t count);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvoran

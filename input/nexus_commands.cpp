/*
 * Reads the commands of a NEXUS block one token at a time from a shared tokenizer, and reports
 * every problem through `tokenizer_.fail` with the token's position. `NexusCommands` holds the
 * steps that block readers share: expecting punctuation, taking the next command, skipping a
 * command up to its ';', suggesting a near miss for an unknown command, and reading counts.
 * `TaxaBlockReader` loops over commands until END. It requires DIMENSIONS NTAX before TAXLABELS,
 * reads the labels, and skips every other command. `readTaxaBlock` uses the tokenizer's current
 * token as the block name, so it expects to be called just after that name is read.
 */
#include "input/nexus_blocks.h"

#include <string>
#include <unordered_set>

#include "core/character_list.h"
#include "core/near_miss.h"
#include "input/matrix_limits.h"
#include "input/nexus_matrix.h"

namespace kelvoran {
namespace {

// The count just read, as written: a number too long to keep whole is
// shown as cut.
std::string countAsWritten(const NexusToken& count) { return count.text + (count.truncated ? "..." : ""); }

}  // namespace

void NexusCommands::expectPunctuation(char c, const std::string& where) {
    const NexusToken& token = tokenizer_.next();
    if (!token.isPunctuation(c)) {
        tokenizer_.fail("expected '" + std::string(1, c) + "' " + where + ", found " + token.quotedForMessage(),
                        token.position);
    }
}

// A lone ';' is an empty command and gives nullopt, so callers just loop again. Reaching the end
// of the file inside a block fails, naming the block.
std::optional<NexusToken> NexusCommands::nextCommand(const NexusToken& block) {
    const NexusToken& token = tokenizer_.next();
    if (token.atEnd) tokenizer_.fail("block " + block.text + " has no END", token.position);
    if (token.isPunctuation(';')) return std::nullopt;
    return token;
}

void NexusCommands::skipCommand(const NexusToken& command) {
    // Skipping is switched on only for the walk to ';' and off again after it. A missing ';' fails
    // at the command's own position, not at the end of the file.
    tokenizer_.setSkipping(true);
    for (;;) {
        const NexusToken& token = tokenizer_.next();
        if (token.atEnd) tokenizer_.fail("command " + command.text + " has no ';'", command.position);
        if (token.isPunctuation(';')) break;
    }
    tokenizer_.setSkipping(false);
}

std::optional<std::string_view> NexusCommands::commandMeant(const NexusToken& command, const BlockCommands& commands) {
    // No suggestion is made for quoted or punctuation tokens, or for commands the block knowingly
    // skips (`others`, e.g. TITLE in a TAXA block). Otherwise the result is whatever
    // `nearMissAmong` finds among the commands the block reads.
    if (command.quoted || command.punctuation) return std::nullopt;
    for (std::string_view other : commands.others) {
        if (command.is(other)) return std::nullopt;
    }
    return nearMissAmong(command.text, commands.read);
}

void NexusCommands::skipUnknownCommand(const NexusToken& command, const BlockCommands& commands) {
    // The note is added only when a near miss is found; the command is skipped either way.
    if (const std::optional<std::string_view> meant = commandMeant(command, commands)) {
        tokenizer_.noteForBlock("the block's unknown command " + command.quotedForMessage() + " (line " +
                                std::to_string(command.position.line) + ", column " +
                                std::to_string(command.position.column) + ") may be " + std::string(*meant));
    }
    skipCommand(command);
}

std::int64_t NexusCommands::readNumber(const std::string& what) {
    const NexusToken& token = tokenizer_.next();
    // Only an unquoted run of digits is accepted, so a sign, decimal point or quoted number fails
    // here. Negative values cannot reach the callers.
    if (token.quoted || token.punctuation || !allDigits(token.text)) {
        tokenizer_.fail("expected a number for " + what + ", found " + token.quotedForMessage(), token.position);
    }
    return saturatingNumber(token.text);
}

std::int64_t NexusCommands::readCount(const std::string& what) {
    expectPunctuation('=', "after " + what);
    const std::int64_t value = readNumber(what);
    // Zero is the only value left to reject. The position is that of the number just read, which
    // is still the current token.
    if (value == 0) tokenizer_.fail(what + " must be at least 1", tokenizer_.current().position);
    return value;
}

void NexusCommands::checkTaxonCount(std::int64_t count) {
    // The message shows the count as the file wrote it (with "..." if cut), not the value kept,
    // which may differ for a very long number.
    if (count > kMaxTaxa) failTooManyTaxa(countAsWritten(tokenizer_.current()));
}

void NexusCommands::checkCharacterCount(std::int64_t count) {
    if (count > kMaxCharacters) failTooManyDeclaredCharacters(countAsWritten(tokenizer_.current()));
}

std::string NexusCommands::problemMessage(const std::string& reason, NexusPosition at) {
    return "Cannot read NEXUS file: " + reason + " (line " + std::to_string(at.line) + ", column " +
           std::to_string(at.column) + ")";
}

namespace {

constexpr std::string_view kTaxaCommandsRead[] = {"DIMENSIONS", "TAXLABELS", "END", "ENDBLOCK"};
constexpr std::string_view kTaxaCommandsSkipped[] = {"TITLE", "LINK", "BLOCKID"};
constexpr BlockCommands kTaxaCommands{kTaxaCommandsRead, kTaxaCommandsSkipped};

class TaxaBlockReader : NexusCommands {
public:
    using NexusCommands::NexusCommands;

    TaxaBlock read() {
        // A copy, because the tokenizer moves on. It names the block in the "has no END" failure.
        const NexusToken block = tokenizer_.current();
        std::optional<std::int64_t> taxonCount;
        TaxaBlock taxa;
        bool haveLabels = false;
        for (;;) {
            const std::optional<NexusToken> command = nextCommand(block);
            if (!command) continue;
            if (isEnd(*command)) {
                // END must be followed by ';'. A block that ends without any TAXLABELS fails even
                // if DIMENSIONS was given.
                expectPunctuation(';', "after END");
                if (!haveLabels) tokenizer_.fail("the TAXA block has no TAXLABELS", command->position);
                return taxa;
            }
            if (command->is("DIMENSIONS")) {
                const NexusToken& word = tokenizer_.next();
                // DIMENSIONS here accepts only NTAX, then '=' and a count, then ';'.
                if (!word.is("NTAX")) tokenizer_.fail("expected NTAX in DIMENSIONS, found " + word.quotedForMessage(), word.position);
                taxonCount = readCount("NTAX");
                checkTaxonCount(*taxonCount);
                expectPunctuation(';', "after DIMENSIONS");
            } else if (command->is("TAXLABELS")) {
                // The count must be known first, since every label is checked against it as it is
                // read.
                if (!taxonCount) tokenizer_.fail("TAXLABELS before DIMENSIONS NTAX", command->position);
                haveLabels = true;
                readLabels(*taxonCount, taxa);
            } else {
                skipUnknownCommand(*command, kTaxaCommands);
            }
        }
    }

private:
    // The labels of TAXLABELS up to its ";", exactly taxonCount of them.
    void readLabels(std::int64_t taxonCount, TaxaBlock& taxa) {
        const QuotedNamesWatched watched(tokenizer_);
        // The set is seeded with keys already read, so a second TAXLABELS adds to the first and
        // counts against the same NTAX. For example, with NTAX=3, a first list of three fills the
        // block, and the second list's first label fails as "more than NTAX".
        std::unordered_set<std::string> seen(taxa.keys.begin(), taxa.keys.end());
        for (;;) {
            const NexusToken& label = tokenizer_.next();
            if (label.isPunctuation(';')) break;
            // A ';' ends the list before this check. Any other punctuation, the end of the file,
            // or a cut label fails.
            if (label.atEnd || label.punctuation || label.truncated) {
                tokenizer_.fail("expected a taxon label, found " + label.quotedForMessage(), label.position);
            }
            if (static_cast<std::int64_t>(taxa.labels.size()) == taxonCount) {
                tokenizer_.fail("TAXLABELS lists more than NTAX labels", label.position);
            }
            // Duplicates are found by key, so two spellings that differ only in case or in '_'
            // against ' ' count as the same taxon.
            std::string key = nexusNameKey(label.text);
            if (!seen.insert(key).second) tokenizer_.fail("taxon label " + label.quotedForMessage() + " is listed twice", label.position);
            taxa.labels.push_back(label.text);
            taxa.quoted.push_back(label.quoted);
            taxa.keys.push_back(std::move(key));
            if (!label.quoted) tokenizer_.noteGluedName(label.text);
        }
        // The count is checked after the ';', so a list that is too short fails at the ';'.
        if (static_cast<std::int64_t>(taxa.labels.size()) != taxonCount) {
            tokenizer_.fail("TAXLABELS lists " + std::to_string(taxa.labels.size()) + " labels, NTAX is " +
                                std::to_string(taxonCount),
                            tokenizer_.current().position);
        }
    }
};

}  // namespace

TaxaBlock readTaxaBlock(NexusTokenizer& tokenizer) { return TaxaBlockReader(tokenizer).read(); }

}  // namespace kelvoran

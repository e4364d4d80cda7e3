/*
 * Reads a NEXUS file into a matrix and the character information around it. NexusFileReader walks
 * the blocks in file order through one tokenizer. It gives TAXA, DATA or CHARACTERS and the
 * assumption-like blocks to their readers and hands every other block to CharacterInfoReader to
 * step over. Once the characters block is read, later blocks go through readBlockAfterMatrix, so a
 * file broken after its matrix still yields that matrix. read() then joins the resolved sets and
 * types with the block's datatypes, missing-cell counts and state places.
 */
#include "input/nexus_reader.h"

#include <optional>
#include <string>

#include "core/failure.h"
#include "core/printable.h"
#include "input/missing_cells.h"
#include "input/nexus_blocks.h"

namespace kelvoran {
namespace {

// The file block by block: the first TAXA block, the first DATA or
// CHARACTERS block, the sets, types and exclusions of the blocks that hold
// them; every other block stepped over.
class NexusFileReader {
public:
    // Fields are built in declaration order, and info_ takes tokenizer_, so tokenizer_ must stay
    // declared before info_. With MIXED, kindGiven is passed as false, so the types the file
    // declares stay in use.
    NexusFileReader(TextModeFile& file, InputType kind, bool kindGiven, Report& report)
        : tokenizer_(file, report.err()),
          // Every symbol kind decodes a cell alike; MIXED input reads its
          // cells as unordered ones.
          kind_(kind == InputType::Mixed ? InputType::UnorderedMultistate : kind),
          err_(report.err()),
          info_(tokenizer_, kindGiven && kind != InputType::Mixed, report.err()) {}

    NexusFile read() {
        const NexusToken& header = tokenizer_.next();
        if (!header.is("#NEXUS")) tokenizer_.fail("the file does not start with #NEXUS", header.position);
        // Before the characters block, any failure ends the run; after it, readBlockAfterMatrix
        // decides.
        while (matrixBlockRead_ ? readBlockAfterMatrix() : readBlock()) {
        }
        // fail ends the run, so characters_ is set from here on and may be dereferenced.
        if (!characters_) tokenizer_.fail("no DATA or CHARACTERS block", tokenizer_.position());
        NexusFile result;
        result.characters = info_.resolve(characters_->matrix.characterCount);
        result.characters.datatypes = std::move(characters_->datatypes);
        result.characters.mixed = characters_->mixed;
        result.characters.zeroOneFirst = characters_->zeroOneFirst;
        result.characters.missingCells = std::move(characters_->missingCells);
        result.characters.statePlaces = std::move(characters_->statePlaces);
        result.matrix = std::move(characters_->matrix);
        return result;
    }

private:
    // One block; false at the end of the file.
    bool readBlock() {
        tokenizer_.startBlock();
        const NexusToken& token = tokenizer_.next();
        if (token.atEnd) return false;
        if (!token.is("BEGIN")) tokenizer_.fail("expected BEGIN, found " + token.quotedForMessage(), token.position);
        const NexusToken blockName = tokenizer_.next();
        if (blockName.atEnd || blockName.punctuation) {
            tokenizer_.fail("expected a block name after BEGIN, found " + blockName.quotedForMessage(), blockName.position);
        }
        NexusCommands(tokenizer_).expectPunctuation(';', "after BEGIN " + blockName.text);
        // Only the first TAXA block, and only one before the characters block, is read; a later
        // TAXA block falls through to skipBlock below.
        if (blockName.is("TAXA") && !taxa_ && !characters_) {
            taxa_ = readTaxaBlock(tokenizer_);
        } else if (blockName.is("DATA") || blockName.is("CHARACTERS")) {
            if (!characters_) {
                // A null taxa pointer makes the matrix keep its own row order and names.
                characters_ = readCharactersBlock(tokenizer_, blockName, kind_, taxa_ ? &*taxa_ : nullptr, info_, err_);
                matrixBlockRead_ = true;
            } else {
                // A block of labels alone adds nothing that is lost.
                const bool hadMatrix = info_.skipBlock(blockName);
                // The warning is said once however many further matrices follow.
                if (hadMatrix && !warnedSecondBlock_) {
                    err_ << "Warning: only the first characters block is read" << std::endl;
                    warnedSecondBlock_ = true;
                }
            }
        } else if (blockName.is("ASSUMPTIONS") || blockName.is("SETS") || blockName.is("PAUP") || blockName.is("MRBAYES")) {
            // The flag is up only while a block whose sets, types or exclusions are used is being
            // read, so readBlockAfterMatrix rethrows its failures.
            readingUsedBlock_ = true;
            info_.readAssumptionsBlock(blockName);
            readingUsedBlock_ = false;
        } else {
            info_.skipBlock(blockName);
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
            // Other exit codes (such as -6 or -7 for a bad state) always end the run.
            if (failure.code != exit_code::kCannotReadMatrixFile || readingUsedBlock_) throw;
            // The tokenizer's fail records the problem before it throws, so its line is the one
            // that failed.
            const NexusTokenizer::Problem& problem = tokenizer_.lastProblem();
            err_ << "Warning: the file is not read past line " << problem.at.line << " (" << printable(problem.reason)
                 << "); the matrix above is used" << std::endl;
            return false;
        }
    }

    NexusTokenizer tokenizer_;
    const InputType kind_;
    std::ostream& err_;
    CharacterInfoReader info_;
    std::optional<TaxaBlock> taxa_;
    std::optional<CharactersBlock> characters_;
    bool warnedSecondBlock_ = false;
    bool matrixBlockRead_ = false;
    bool readingUsedBlock_ = false;
};

}  // namespace

NexusFile readNexusFile(TextModeFile& file, InputType kind, bool kindGiven, Report& report) {
    return NexusFileReader(file, kind, kindGiven, report).read();
}

Matrix readNexusMatrix(TextModeFile& file, InputType kind, Report& report) {
    NexusFile read = readNexusFile(file, kind, true, report);
    warnOfMissingCells(read.characters.missingCells, {}, report);
    // With MIXED the declared types are used, so there is nothing to warn of.
    if (kind != InputType::Mixed) warnOrderedUnused(read.characters, {}, report.err());
    return std::move(read.matrix);
}

void warnOrderedUnused(const NexusCharacterInfo& info, const std::vector<bool>& excluded, std::ostream& err) {
    // The reader has already said it; saying it again would repeat the line.
    if (info.orderedUnusedWarned) return;
    // An unresolvable list cannot say which characters it means, so the warning is given whatever
    // is excluded.
    if (info.orderedUnresolved) {
        err << kOrderedUnusedWarning << std::endl;
        return;
    }
    for (std::size_t c = 0; c < info.ordered.size(); ++c) {
        // Example: ordered {false, true} and excluded {false, true} say nothing; with excluded
        // empty, character 1 takes part and the warning is given.
        if (info.ordered[c] && (excluded.empty() || !excluded[c])) {
            err << kOrderedUnusedWarning << std::endl;
            return;
        }
    }
}

void placeOrderedStatesAsDeclared(Matrix& m, const StatePlaces& places, const std::vector<bool>& ordered,
                                  const std::vector<std::int32_t>* sourceOfColumn) {
    // Without tables, forCharacter would index an empty vector; files of another format take this
    // path.
    if (places.tables.empty()) return;
    for (std::size_t column = 0; column < ordered.size(); ++column) {
        if (!ordered[column]) continue;
        // sourceOfColumn maps a column of m back to its character in the file when columns were
        // dropped or reordered.
        const std::size_t source = sourceOfColumn ? static_cast<std::size_t>((*sourceOfColumn)[column]) : column;
        const StatePlaceTable& place = places.forCharacter(source);
        for (std::vector<std::int8_t>& row : m.rows) {
            std::int8_t& state = row[column];
            // Missing and other negative cells, and values with no declared place (-1), keep their
            // values; only places that exist replace states.
            if (state >= 0 && static_cast<std::size_t>(state) < place.size() && place[static_cast<std::size_t>(state)] >= 0)
                state = place[static_cast<std::size_t>(state)];
        }
    }
}

}  // namespace kelvoran

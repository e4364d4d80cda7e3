#include "input/tnt_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/character_list.h"
#include "core/failure.h"
#include "core/printable.h"
#include "core/ascii_case.h"
#include "input/matrix_limits.h"
#include "input/tnt_commands.h"
#include "input/tnt_matrix.h"

namespace kelvoran {
namespace {

std::string quoted(std::string_view word) {
    std::string text;
    text.reserve(word.size() + 2);
    text.push_back('\'');
    text.append(word);
    text.push_back('\'');
    return text;
}

// ccode's specifiers before a list of characters: they apply to the
// characters that follow, up to the next specifier after them.
struct CcodeSpecifiers {
    std::optional<bool> ordered;
    std::optional<bool> active;
};

class TntFileReader {
public:
    TntFileReader(TextModeFile& file, InputType kind, Report& report)
        : bytes_(file, report.err()),
          kind_(kind == InputType::Mixed ? InputType::UnorderedMultistate : kind),
          err_(report.err()) {
        bytes_.setFormatName("TNT");
    }

    NexusFile read() {
        readCommandsBeforeXread();
        readTitle();
        characterCount_ = readDimension("the number of characters (NCHAR)");
        if (characterCount_ > kMaxCharacters) failTooManyDeclaredCharacters(lastWord_);
        taxonCount_ = readDimension("the number of taxa (NTAX)");
        if (taxonCount_ > kMaxTaxa) failTooManyTaxa(lastWord_);
        TntMatrix matrix = readTntMatrixRows(bytes_, static_cast<std::int32_t>(characterCount_),
                                             static_cast<std::int32_t>(taxonCount_), states_, kind_);
        ordered_.assign(static_cast<std::size_t>(characterCount_), false);
        excluded_.assign(static_cast<std::size_t>(characterCount_), false);
        readCommandsAfterMatrix();
        return finish(std::move(matrix));
    }

private:
    void skipBlanks() {
        while (NexusTokenizer::isBlank(bytes_.peekChar())) bytes_.skipChar();
    }

    // Blanks and '...' comments between commands.
    void skipBlanksAndComments() {
        for (skipBlanks(); bytes_.peekChar() == '\''; skipBlanks()) skipQuoted("comment");
    }

    void skipQuoted(const std::string& what) {
        const NexusPosition start = bytes_.position();
        bytes_.skipChar();
        for (int c = bytes_.peekChar(); c != '\''; c = bytes_.peekChar()) {
            if (c < 0) bytes_.fail(what + " not closed", start);
            bytes_.skipChar();
        }
        bytes_.skipChar();
    }

    // A command's name: its letters, or the one byte that stands there.
    std::string readCommandName() {
        std::string name;
        while (isAsciiLetter(bytes_.peekChar())) {
            name += asciiLower(static_cast<char>(bytes_.peekChar()));
            bytes_.skipChar();
        }
        if (name.empty()) {
            name = describeByte(bytes_.peekChar());
            bytes_.skipChar();
        }
        return name;
    }

    // A word up to a blank, ";" or (for ccode lists) a specifier.
    std::string readWord(std::string_view stops = "") {
        std::string word;
        for (int c = bytes_.peekChar(); c >= 0 && !NexusTokenizer::isBlank(c) && c != ';'; c = bytes_.peekChar()) {
            if (stops.find(static_cast<char>(c)) != std::string_view::npos) break;
            if (word.size() < NexusTokenizer::kMaxKeptText) word += static_cast<char>(c);
            bytes_.skipChar();
        }
        return word;
    }

    void skipCommand() {
        for (int c = bytes_.peekChar(); c >= 0 && c != ';'; c = bytes_.peekChar()) bytes_.skipChar();
        if (bytes_.peekChar() == ';') bytes_.skipChar();
    }

    void readCommandsBeforeXread() {
        for (;;) {
            skipBlanksAndComments();
            const NexusPosition at = bytes_.position();
            if (bytes_.peekChar() < 0) {
                // A file of TNT commands that holds no matrix.
                fail(exit_code::kCannotReadInput,
                     "Cannot read input file: no matrix found in TNT commands without xread (line " +
                         std::to_string(firstCommandLine_) + ", column 1)");
            }
            if (firstCommandLine_ == 0) firstCommandLine_ = at.line;
            const std::string command = readCommandName();
            if (command == "xread") return;
            if (isTntCommand(command) && !isPreambleCommand(command)) {
                bytes_.fail("TNT command '" + command + "' is not read before xread (only mxram, nstates and taxname are)", at);
            }
            if (!isPreambleCommand(command)) bytes_.fail("unknown command '" + command + "' before xread", at);
            if (command == "nstates") {
                readNstates(at);
            } else {
                skipCommand();
            }
        }
    }

    // "nstates 8;", "nstates num 16;", "nstates dna;", "nstates prot;".
    void readNstates(NexusPosition at) {
        for (;;) {
            skipBlanks();
            if (bytes_.peekChar() < 0) bytes_.fail("nstates has no ';'", at);
            if (bytes_.peekChar() == ';') break;
            const std::string word = readWord();
            const std::string lower = foldedCase(word);
            if (allDigits(word)) {
                const std::int64_t states = saturatingNumber(word);
                if (states < 1 || states > kTntStates) {
                    bytes_.fail("nstates " + word + ": TNT has 1 to 32 states", at);
                }
                states_.states = static_cast<int>(states);
            } else if (lower == "dna") {
                states_.defaultKind = TntBlockKind::Dna;
            } else if (lower == "prot" || lower == "protein") {
                states_.defaultKind = TntBlockKind::Protein;
            } else if (lower == "cont" || lower == "continuous") {
                states_.defaultKind = TntBlockKind::Continuous;
            } else if (word.empty()) {
                bytes_.skipChar();  // a stray byte such as "/"
            }
        }
        bytes_.skipChar();
    }

    // The optional title in single quotes after xread.
    void readTitle() {
        skipBlanks();
        if (bytes_.peekChar() == '\'') skipQuoted("the title");
    }

    std::int64_t readDimension(const std::string& what) {
        skipBlanks();
        const NexusPosition at = bytes_.position();
        lastWord_ = readWord();
        if (!allDigits(lastWord_)) {
            const std::string found = lastWord_.empty() ? describeAt() : quoted(lastWord_.substr(0, 60));
            bytes_.fail("expected " + what + " after xread, found " + found, at);
        }
        const std::int64_t value = saturatingNumber(lastWord_);
        if (value == 0) bytes_.fail(what + " must be at least 1", at);
        return value;
    }

    std::string describeAt() { return describeFound(bytes_.peekChar()); }

    void readCommandsAfterMatrix() {
        for (;;) {
            skipBlanksAndComments();
            if (bytes_.peekChar() < 0) return;
            const NexusPosition at = bytes_.position();
            const std::string command = readCommandName();
            if (command == "proc") return;  // "proc/;" ends the file
            if (isCcode(command)) {
                readCcode(at);
            } else if (isCnames(command)) {
                skipCnames(at);
            } else {
                err_ << "Warning: TNT command '" << printable(command) << "' after the matrix is not read (line " << at.line
                     << ", column " << at.column << ")" << std::endl;
                skipCommand();
            }
        }
    }

    // "cnames {0 name state ...; {1 ...; ;": entries up to an empty one.
    void skipCnames(NexusPosition at) {
        for (;;) {
            skipBlanks();
            if (bytes_.peekChar() < 0) bytes_.fail("cnames has no ';'", at);
            if (bytes_.peekChar() == ';') break;
            while (bytes_.peekChar() >= 0 && bytes_.peekChar() != ';') bytes_.skipChar();
            if (bytes_.peekChar() == ';') bytes_.skipChar();
        }
        bytes_.skipChar();
    }

    // "ccode +1 3.5 -2 ]4 /3 0.;": "+" ordered, "-" unordered, "[" active,
    // "]" inactive (excluded), "/N" a weight (read, not used); characters
    // numbered from 0, "N.M" a range, "." all of them.
    void readCcode(NexusPosition at) {
        CcodeSpecifiers specifiers;
        bool afterCharacters = false;
        for (;;) {
            skipBlanks();
            const int c = bytes_.peekChar();
            if (c < 0) bytes_.fail("ccode has no ';'", at);
            if (c == ';') break;
            if (std::string_view("+-[]/()").find(static_cast<char>(c)) != std::string_view::npos) {
                if (afterCharacters) specifiers = {};
                afterCharacters = false;
                readSpecifier(specifiers);
                continue;
            }
            applyCcode(specifiers, readCcodeRange());
            afterCharacters = true;
        }
        bytes_.skipChar();
    }

    void readSpecifier(CcodeSpecifiers& specifiers) {
        const NexusPosition at = bytes_.position();
        const char c = static_cast<char>(bytes_.peekChar());
        bytes_.skipChar();
        switch (c) {
            case '+': specifiers.ordered = true; break;
            case '-': specifiers.ordered = false; break;
            case '[': specifiers.active = true; break;
            case ']': specifiers.active = false; break;
            case ')': break;  // not a step matrix: the default
            case '(': bytes_.fail("ccode '(' (step-matrix characters) is not supported", at);
            default: {
                skipBlanks();
                const std::string weight = readWord("+-[]/()");
                if (!allDigits(weight)) bytes_.fail("expected a weight after ccode '/'", at);
                weightsGiven_ = true;
            }
        }
    }

    struct Range {
        std::int64_t first;
        std::int64_t last;
    };

    Range readCcodeRange() {
        const NexusPosition at = bytes_.position();
        const std::string word = readWord("+-[]/()");
        const std::size_t dot = word.find('.');
        const std::string firstText = word.substr(0, dot);
        const std::string lastText = dot == std::string::npos ? firstText : word.substr(dot + 1);
        const bool firstOk = firstText.empty() ? dot != std::string::npos : allDigits(firstText);
        const bool lastOk = lastText.empty() ? dot != std::string::npos : allDigits(lastText);
        if (word.empty() || !firstOk || !lastOk) {
            bytes_.fail("ccode '" + word.substr(0, 60) + "' is not a character number or range (numbered from 0)", at);
        }
        const Range range{firstText.empty() ? 0 : saturatingNumber(firstText),
                          lastText.empty() ? characterCount_ - 1 : saturatingNumber(lastText)};
        // A number past any matrix has saturated: it is named as written.
        for (const auto& [end, text] : {std::pair{range.first, firstText}, std::pair{range.last, lastText}}) {
            if (end >= characterCount_) {
                bytes_.fail("ccode character " + numberAsWritten(text) + " is beyond the matrix of " +
                                std::to_string(characterCount_) + " characters (numbered from 0)",
                            at);
            }
        }
        if (range.last < range.first) bytes_.fail("ccode range '" + word + "' runs backwards", at);
        return range;
    }

    void applyCcode(const CcodeSpecifiers& specifiers, Range range) {
        for (std::int64_t c = range.first; c <= range.last; ++c) {
            const auto i = static_cast<std::size_t>(c);
            if (specifiers.ordered) ordered_[i] = *specifiers.ordered;
            if (specifiers.active) excluded_[i] = !*specifiers.active;
        }
    }

    NexusFile finish(TntMatrix read) {
        NexusFile file;
        Matrix& m = file.matrix;
        m.characterCount = static_cast<std::int32_t>(characterCount_);
        m.names = std::move(read.names);
        m.rows = assembleRows(read, m.characterCount);
        warnMissingCells(read.missing, err_);
        NexusCharacterInfo& info = file.characters;
        info.datatypes = {read.kind == TntBlockKind::Dna       ? NexusDatatype::Dna
                          : read.kind == TntBlockKind::Protein ? NexusDatatype::Protein
                                                               : NexusDatatype::Standard};
        info.declaresOrdered = std::find(ordered_.begin(), ordered_.end(), true) != ordered_.end();
        info.ordered = std::move(ordered_);
        info.excluded = std::move(excluded_);
        if (weightsGiven_) err_ << "Warning: the character weights of ccode (/N) are read and not used" << std::endl;
        return file;
    }

    NexusTokenizer bytes_;
    const InputType kind_;
    std::ostream& err_;
    std::int64_t firstCommandLine_ = 0;
    TntStateSettings states_;
    std::int64_t characterCount_ = 0;
    std::int64_t taxonCount_ = 0;
    std::string lastWord_;
    std::vector<bool> ordered_;
    std::vector<bool> excluded_;
    bool weightsGiven_ = false;
};

}  // namespace

NexusFile readTntFile(TextModeFile& file, InputType kind, Report& report) {
    return TntFileReader(file, kind, report).read();
}

}  // namespace kelvoran

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "input/nexus_position.h"
#include "input/nexus_quote_watch.h"
#include "input/text_mode_file.h"

namespace kelvoran {

// One NEXUS token: a word, a quoted word or one punctuation character.
struct NexusToken {
    // Text of a quoted word without its quotes, '' read as '. Only the first
    // kMaxKeptText characters are kept; longer words set truncated.
    std::string text;
    bool quoted = false;
    bool punctuation = false;
    bool truncated = false;
    bool atEnd = false;  // the file ended before a token started
    NexusPosition position;

    // Case-insensitive comparison of an unquoted word.
    bool is(std::string_view word) const;
    bool isPunctuation(char c) const { return punctuation && text.size() == 1 && text[0] == c; }
    // The token as a message names it.
    std::string quotedForMessage() const;
};

// Splits a NEXUS file into tokens while reading it once, front to back, in
// the chunks the file hands out. Comments (nested) and blanks are skipped.
// The matrix reader works below the token level, on the buffered bytes.
class NexusTokenizer {
public:
    static constexpr std::size_t kMaxKeptText = 100000;

    // Warnings would go to err; the tokenizer has none to give yet.
    NexusTokenizer(TextModeFile& file, std::ostream& /* err */) : file_(file) {}

    // The next token; an atEnd token once the file is exhausted.
    const NexusToken& next();
    // Makes the next call of next() return the current token again.
    void putBack() { putBack_ = true; }
    const NexusToken& current() const { return token_; }

    // Byte level. peekChar is -1 at the end of the file.
    int peekChar() {
        if (position_ == chunk_.size() && !refill()) return -1;
        return static_cast<unsigned char>(chunk_[position_]);
    }
    // Steps over the byte peekChar returned, counting line ends.
    void skipChar();
    // The buffered bytes from the current one on (refilled when used up;
    // empty at the end of the file), and stepping over some of them that
    // hold no line end.
    std::string_view buffered() {
        if (position_ == chunk_.size()) refill();
        return chunk_.substr(position_);
    }
    void skipBufferedWithoutLineEnds(std::size_t count) { position_ += count; }

    // Skips blanks and comments (nested); stops at the end of the file or at
    // the first other byte. With stopAtLineEnd, a line end outside a comment
    // also stops it, unread.
    void skipBlanksAndComments(bool stopAtLineEnd = false);
    // The current byte is "[": skips the comment.
    void skipComment();
    // The current byte is a double quote: reads up to the closing one.
    std::string readDoubleQuoted();
    // A word that may hold - + * / \ < > and . (a taxon name in a matrix row).
    NexusToken readName();

    // While set, a control character where a token would start is read as
    // part of a word instead of ending the run: the commands that are
    // stepped over may hold labels with stray bytes, and they change nothing.
    void setSkipping(bool skipping) { skipping_ = skipping; }

    NexusPosition position() const {
        return {line_, consumedBefore_ + static_cast<std::int64_t>(position_) - lineStart_ + 1};
    }

    // The format named by fail(): the TNT reader reads bytes through this
    // tokenizer as well.
    void setFormatName(std::string_view name) { formatName_ = name; }

    // One line "Cannot read NEXUS file: REASON (line L, column C)", exit -12.
    // The reason and place are kept as lastProblem(). A failure among bytes
    // glued to a name (noteGluedName) says how to write the name, and the
    // block's note (noteForBlock) follows; a quoted word of a list that ran
    // on over a line end moves the place to where it opened (RunOnQuoteWatch).
    [[noreturn]] void fail(std::string_view reason, NexusPosition at) const;
    [[noreturn]] void fail(std::string_view reason) const { fail(reason, position()); }

    using Problem = NexusProblem;
    const Problem& lastProblem() const { return lastProblem_; }

    // While set, quoted words are watched for running on over a line end:
    // set while the names of a list are read. A matrix read in full forgets
    // a word that ran on.
    void watchQuotesOverLines(bool watching) { quotes_.setWatching(watching); }
    void forgetRunOnQuote() { quotes_.forget(); }

    // A note said with every failure until the next block starts (the first
    // note of a block is kept): a command stepped over that may be a slip
    // for one the block reads.
    void noteForBlock(std::string note) {
        if (blockNote_.empty()) blockNote_ = std::move(note);
    }
    const std::string& blockNote() const { return blockNote_; }
    void startBlock() { blockNote_.clear(); }

    // The name just read ends where punctuation is glued to it
    // ("Artibeus_(Artibeus)", "Smith's_frog"): a failure among the glued
    // bytes says that such a name must be quoted. A blank or a comment after
    // the name clears the note.
    void noteGluedName(std::string_view name);

    static bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool isLineEnd(int c) { return c == '\n' || c == '\r'; }
    static bool isControl(int c) { return (c >= 0 && c < 0x20 && !isBlank(c)) || c == 0x7f; }
    static bool isPunctuation(int c);

private:
    bool refill();
    void readToken(NexusToken& token, bool nameCharacters);
    void readWord(NexusToken& token, bool nameCharacters);
    void readQuoted(NexusToken& token);
    void append(NexusToken& token, char c) const;

    TextModeFile& file_;
    std::string_view chunk_;
    std::size_t position_ = 0;
    // Bytes of the file before chunk_, and the offset where the current line starts.
    std::int64_t consumedBefore_ = 0;
    std::int64_t lineStart_ = 0;
    std::int64_t line_ = 1;
    NexusToken token_;
    bool putBack_ = false;
    bool skipping_ = false;
    std::string_view formatName_ = "NEXUS";
    // The hint of a name with punctuation glued to it, for failures in the
    // glued bytes: on one line, from column `from` up to column `to`.
    struct GluedName {
        std::int64_t line = 0;
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::string hint;
    };
    std::string gluedNameHintAt(NexusPosition at) const;

    mutable Problem lastProblem_;
    RunOnQuoteWatch quotes_;
    std::string blockNote_;
    GluedName gluedName_;
};

// Quoted words read while one lives are watched for running on over a line
// end: those of the names of a list.
class QuotedNamesWatched {
public:
    explicit QuotedNamesWatched(NexusTokenizer& tokenizer) : tokenizer_(tokenizer) {
        tokenizer_.watchQuotesOverLines(true);
    }
    ~QuotedNamesWatched() { tokenizer_.watchQuotesOverLines(false); }
    QuotedNamesWatched(const QuotedNamesWatched&) = delete;
    QuotedNamesWatched& operator=(const QuotedNamesWatched&) = delete;

private:
    NexusTokenizer& tokenizer_;
};

// A byte as a message shows it: itself when printable, else as \xNN.
std::string describeByte(int c);
// A name or word as a message shows it: in quotes, bytes as describeByte
// shows them, cut after 60 with "..." (also when truncated).
std::string quotedForMessage(std::string_view text, bool truncated = false);
// The byte found where something else was expected, in quotes, or "the end
// of the file" for -1.
std::string describeFound(int c);

}  // namespace kelvoran

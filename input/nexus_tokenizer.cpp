/*
 * Splits a NEXUS file into tokens, reading it a chunk at a time and tracking line and column as
 * bytes are skipped. next() gives a quoted word, one punctuation character or a word, and can hand
 * back the last token once more. readName() reads the same way but with the narrower break set
 * used for taxon names. readDoubleQuoted() reads a "..." symbol list. Quoted words report line
 * crossings to the run-on quote watch, and noteGluedName marks punctuation stuck to a name. fail()
 * folds both of these, and the block note, into its message before ending the run.
 */
#include "input/nexus_tokenizer.h"

#include <array>
#include <cstdio>

#include "core/failure.h"
#include "core/ascii_case.h"

namespace kelvoran {
namespace {

// Built at compile time. The apostrophe is listed, but readToken tests for a quote before it
// consults this table.
constexpr std::array<bool, 256> kPunctuation = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("()[]{}/\\,;:=*'\"`+-<>")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Inside a taxon name of a matrix row these stay part of the word: names such
// as "Homo-sapiens" or "sp.1/2" are common and unambiguous there.
constexpr std::array<bool, 256> kNameBreak = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("()[]{},;:='\"`")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

}  // namespace

// Quoted and punctuation tokens never match a keyword, so a quoted 'BEGIN' is a plain word.
bool NexusToken::is(std::string_view word) const {
    return !quoted && !punctuation && equalIgnoringCase(text, word);
}

std::string NexusToken::quotedForMessage() const {
    if (atEnd) return "the end of the file";
    return kelvoran::quotedForMessage(text, truncated);
}

// Shows at most 60 bytes, each through describeByte, and adds "..." when more were read or kept.
std::string quotedForMessage(std::string_view text, bool truncated) {
    std::string shown;
    for (char c : text.substr(0, 60)) shown += describeByte(static_cast<unsigned char>(c));
    if (text.size() > 60 || truncated) shown += "...";
    return "'" + shown + "'";
}

std::string describeByte(int c) {
    // Bytes from 0x80 up pass through as they are; control bytes and 0x7F become, for example,
    // "\x09" for a tab.
    if (c >= 0x20 && c != 0x7f) return std::string(1, static_cast<char>(c));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c) & 0xffu);
    return hex;
}

std::string describeFound(int c) {
    // A negative value is the end of the file, as peekChar reports it.
    if (c < 0) return "the end of the file";
    std::string shown = "'";
    shown += describeByte(c);
    shown += '\'';
    return shown;
}

bool NexusTokenizer::isPunctuation(int c) { return c >= 0 && kPunctuation[static_cast<unsigned>(c)]; }

bool NexusTokenizer::refill() {
    // The old chunk's size is added before it is replaced, so offsets such as lineStart_ stay
    // counted from the start of the file.
    consumedBefore_ += static_cast<std::int64_t>(chunk_.size());
    chunk_ = file_.readChunk();
    position_ = 0;
    return !chunk_.empty();
}

void NexusTokenizer::skipChar() {
    const char c = chunk_[position_++];
    if (isLineEnd(static_cast<unsigned char>(c))) {
        ++line_;
        // Holds the file offset just past the line end, so a column can be measured from it.
        lineStart_ = consumedBefore_ + static_cast<std::int64_t>(position_);
    }
}

void NexusTokenizer::fail(std::string_view reason, NexusPosition at) const {
    std::string said(reason);
    // The glued-name hint is added first, then the block note; the run-on quote watch may then
    // rewrite the whole message and move its place to the suspect quote.
    if (const std::string hint = gluedNameHintAt(at); !hint.empty()) said += "; " + hint;
    if (!blockNote_.empty()) said += "; " + blockNote_;
    lastProblem_ = quotes_.explain(said, at);
    const Problem& problem = lastProblem_;
    kelvoran::fail(exit_code::kCannotReadMatrixFile, "Cannot read " + std::string(formatName_) + " file: " + problem.reason +
                                                    " (line " + std::to_string(problem.at.line) + ", column " +
                                                    std::to_string(problem.at.column) + ")");
}

void NexusTokenizer::noteGluedName(std::string_view name) {
    gluedName_ = {};
    const std::string_view rest = buffered();
    // Only punctuation other than a comment or the matrix end, right after the name, counts as
    // glued.
    if (rest.empty() || rest[0] == '[' || rest[0] == ';' || !isPunctuation(static_cast<unsigned char>(rest[0]))) return;
    // The rest of the word as its writer meant it: up to a blank, a line end
    // or (rarely) the end of the bytes at hand.
    constexpr std::size_t kLongestShown = 100;
    std::size_t length = 0;
    while (length < rest.size() && length < kLongestShown && !isBlank(static_cast<unsigned char>(rest[length]))) ++length;
    const std::string written = std::string(name) + std::string(rest.substr(0, length));
    std::string meant;
    for (char c : std::string_view(written).substr(0, kLongestShown)) {
        // Quotes are doubled, so the hint shows the name as it must be written inside quotes.
        meant += c == '\'' ? std::string("''") : describeByte(static_cast<unsigned char>(c));
    }
    if (written.size() > kLongestShown) meant += "...";
    // The hint is for failures at the glued punctuation, or inside the group
    // it opens ("(Artibeus)"), not for those of the cells after it: "a(01)1"
    // is a name and two cells.
    std::size_t span = 1;
    if (rest[0] == '(' || rest[0] == '{') {
        const std::size_t close = rest.substr(0, length).find(rest[0] == '(' ? ')' : '}');
        span = close == std::string_view::npos ? length : close + 1;
    }
    const NexusPosition at = position();
    gluedName_ = {at.line, at.column, at.column + static_cast<std::int64_t>(span),
                  "a name with punctuation must be quoted ('" + meant + "')"};
}

std::string NexusTokenizer::gluedNameHintAt(NexusPosition at) const {
    // The range runs from `from` up to, but not including, `to`, and lies on one line.
    const bool inside = at.line == gluedName_.line && at.column >= gluedName_.from && at.column < gluedName_.to;
    return inside ? gluedName_.hint : std::string();
}

void NexusTokenizer::skipComment() {
    const NexusPosition start = position();
    skipChar();
    // 64 bits: no file can hold enough brackets to overflow it.
    std::int64_t depth = 1;
    for (;;) {
        // Most of a comment is plain text: find the next bracket in the buffer.
        std::string_view rest = buffered();
        // The comment fails at its opening bracket when no bytes remain.
        if (rest.empty()) fail("comment not closed", start);
        std::size_t i = 0;
        while (i < rest.size() && rest[i] != '[' && rest[i] != ']' && !isLineEnd(static_cast<unsigned char>(rest[i]))) ++i;
        skipBufferedWithoutLineEnds(i);
        // The buffer ran out with no bracket found: loop to fetch more.
        if (i == rest.size()) continue;
        const char c = rest[i];
        skipChar();
        if (c == '[') ++depth;
        if (c == ']' && --depth == 0) return;
    }
}

void NexusTokenizer::skipBlanksAndComments(bool stopAtLineEnd) {
    for (;;) {
        const int c = peekChar();
        if (c == '[') {
            skipComment();
        } else if (isBlank(c) && !(stopAtLineEnd && isLineEnd(c))) {
            skipChar();
        } else {
            return;
        }
    }
}

void NexusTokenizer::append(NexusToken& token, char c) const {
    // Text past kMaxKeptText is dropped, but the token is marked truncated so that messages show
    // "...".
    if (token.text.size() < kMaxKeptText) {
        token.text += c;
    } else {
        token.truncated = true;
    }
}

void NexusTokenizer::readWord(NexusToken& token, bool nameCharacters) {
    for (;;) {
        const int c = peekChar();
        // A control character inside a word stays in it: a taxon name's is
        // replaced when the name is written, with a warning.
        if (c < 0 || isBlank(c)) return;
        // The break character is left unread; it becomes the next token.
        if (nameCharacters ? kNameBreak[static_cast<unsigned>(c)] : kPunctuation[static_cast<unsigned>(c)]) return;
        append(token, static_cast<char>(c));
        skipChar();
    }
}

void NexusTokenizer::readQuoted(NexusToken& token) {
    token.quoted = true;
    quotes_.opened(token.position, gluedNameHintAt(token.position));
    skipChar();
    for (;;) {
        const int c = peekChar();
        // At the end of the file, the run-on is dropped, so the failure is placed at this word's
        // own opening quote.
        if (c < 0) {
            quotes_.reachedEndOfFile();
            fail("quoted word not closed", token.position);
        }
        if (isLineEnd(c)) quotes_.crossedLineEnd();
        const NexusPosition at = position();
        skipChar();
        // A doubled quote stands for one quote, for example 'Smith''s' reads as Smith's; a single
        // quote closes the word at `at`.
        if (c == '\'' && peekChar() != '\'') {
            quotes_.closed(at);
            return;
        }
        if (c == '\'') skipChar();
        append(token, static_cast<char>(c));
    }
}

// A token: a quoted word, one punctuation character (breaks tells which
// characters end a word and stand alone), or a word.
void NexusTokenizer::readToken(NexusToken& token, bool nameCharacters) {
    const std::array<bool, 256>& breaks = nameCharacters ? kNameBreak : kPunctuation;
    skipBlanksAndComments();
    // The token is reset after blanks and comments, so its position is its first byte.
    token = NexusToken{};
    token.position = position();
    const int c = peekChar();
    if (c < 0) {
        token.atEnd = true;
    } else if (isControl(c) && !skipping_) {
        fail("unexpected control character " + describeByte(c));
    } else if (c == '\'') {
        readQuoted(token);
    } else if (breaks[static_cast<unsigned>(c)]) {
        token.punctuation = true;
        token.text = std::string(1, static_cast<char>(c));
        skipChar();
    } else {
        readWord(token, nameCharacters);
    }
}

const NexusToken& NexusTokenizer::next() {
    // The put-back token is returned unread once. The reference stays valid only until the next
    // call, which is why a caller that keeps a token copies it.
    if (putBack_) {
        putBack_ = false;
        return token_;
    }
    readToken(token_, false);
    return token_;
}

NexusToken NexusTokenizer::readName() {
    NexusToken name;
    // Reads into its own token, leaving token_ and any put-back token as they were.
    readToken(name, true);
    return name;
}

// Expects to stand on the opening double quote. There is no doubling escape: the first " ends the
// list, which is held to 1000 bytes.
std::string NexusTokenizer::readDoubleQuoted() {
    const NexusPosition start = position();
    skipChar();
    std::string text;
    for (;;) {
        const int c = peekChar();
        if (c < 0) fail("quoted symbols not closed", start);
        if (isControl(c)) fail("control character " + describeByte(c) + " in quoted symbols");
        skipChar();
        if (c == '"') return text;
        if (text.size() >= 1000) fail("symbols list too long", start);
        text += static_cast<char>(c);
    }
}

}  // namespace kelvoran

/*
 * Decides whether a text starts with TNT commands rather than a text matrix. Command names sit in
 * a sorted table searched by binary search, and ccode and cnames are also matched by their
 * shortened spellings. startsAsTnt skips leading blanks and single-quoted comments and reads the
 * leading letters as a lower-cased word. It accepts xread or a preamble command standing alone, or
 * a first line whose every field is a command name followed by a mark that commands take.
 */
#include "input/tnt_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/ascii_case.h"
#include "input/matrix_reader.h"
#include "input/nexus_tokenizer.h"

namespace kelvoran {
namespace {

// TNT's commands by their full names, sorted.
constexpr std::array<std::string_view, 90> kTntCommands = {
    "agroup", "apo", "bbreak", "beep", "blength", "break", "bsupport", "ccode", "cd", "chkmoves", "chomo",
    "clbuffer", "cls", "cnames", "collapse", "comcomp", "condense", "costs", "cscores", "dmerge", "drift",
    "echo", "edit", "export", "forfeit", "freqdifs", "help", "hold", "hybrid", "ienum", "info", "keep",
    "lintrees", "lmark", "log", "lquote", "macro", "majority", "mult", "mxram", "naked", "nelsen", "nstates",
    "outgroup", "pause", "pcrprune", "piwe", "prettify", "proc", "procedure", "prunmajor", "prunnelsen",
    "qcollapse", "qnelsen", "quit", "quote", "ratchet", "rebuild", "recons", "report", "resample", "reset",
    "rfreqs", "rseed", "run", "sectsch", "silent", "sort", "sprit", "subopt", "svtxt", "taxcode", "taxname",
    "taxonomy", "tchoose", "tequal", "tfuse", "tguide", "timeout", "tnodes", "tplot", "tread", "tsave",
    "tshrink", "ttags", "tzert", "unique", "view", "xmult", "xread",
};
// isTntCommand's binary_search only works on a sorted table, so a name added out of order stops
// the build here.
static_assert(std::is_sorted(kTntCommands.begin(), kTntCommands.end()));

// What may follow a command's name: a blank or the line's end, or the
// marks TNT's commands take ("piwe=", "taxname+40", "cc-.", "rseed*").
bool endsCommandName(std::string_view rest) {
    return rest.empty() || NexusTokenizer::isBlank(static_cast<unsigned char>(rest[0])) ||
           std::string_view("=+-*/[]:;").find(rest[0]) != std::string_view::npos;
}

// A quote with no closing quote takes the rest of the text, so the caller finds nothing left.
std::size_t skipBlanksAndComments(std::string_view text, std::size_t i) {
    for (;;) {
        while (i < text.size() && NexusTokenizer::isBlank(static_cast<unsigned char>(text[i]))) ++i;
        if (i == text.size() || text[i] != '\'') return i;
        const std::size_t close = text.find('\'', i + 1);
        if (close == std::string_view::npos) return text.size();
        i = close + 1;
    }
}

// Only ASCII letters belong to the word, so "taxname+40" gives "taxname" and leaves i at '+'; a
// field with no leading letter gives an empty word.
std::string commandWord(std::string_view text, std::size_t& i) {
    std::size_t end = i;
    while (end < text.size() && isAsciiLetter(static_cast<unsigned char>(text[end]))) ++end;
    const std::string word = foldedCase(text.substr(i, end - i));
    i = end;
    return word;
}

// Every field of the line a command standing alone, or blanks and comments.
bool lineOfCommands(std::string_view line) {
    std::vector<std::string_view> fields;
    splitLine(line, fields);
    return std::all_of(fields.begin(), fields.end(), [](std::string_view field) {
        // A field that is empty or holds only blanks and comments does not count against the line.
        std::size_t i = skipBlanksAndComments(field, 0);
        if (i == field.size()) return true;
        const std::string word = commandWord(field, i);
        return isTntCommand(word) && endsCommandName(field.substr(i));
    });
}

}  // namespace

bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isTntCommand(std::string_view lower) {
    // An empty word matches none of these: the table holds no empty name, and both prefix checks
    // need at least two letters.
    return std::binary_search(kTntCommands.begin(), kTntCommands.end(), lower) || isCcode(lower) || isCnames(lower);
}

bool isPreambleCommand(std::string_view lower) { return lower == "mxram" || lower == "nstates" || lower == "taxname"; }

// The starts "cc" through "ccode" and "cna" through "cnames" are accepted; "c" and "cn" are not.
bool isCcode(std::string_view lower) { return lower.size() >= 2 && std::string_view("ccode").starts_with(lower); }
bool isCnames(std::string_view lower) { return lower.size() >= 3 && std::string_view("cnames").starts_with(lower); }

bool startsAsTnt(std::string_view text) {
    const std::size_t start = skipBlanksAndComments(text, 0);
    if (start == text.size()) return false;
    std::size_t end = start;
    const std::string word = commandWord(text, end);
    // The command stands alone ("taxname=", "taxname +40" are TNT's): a
    // taxon named "xread;0;1" is a text matrix.
    const bool alone = end == text.size() || NexusTokenizer::isBlank(static_cast<unsigned char>(text[end])) ||
                       (word != "xread" && std::string_view("=+-").find(text[end]) != std::string_view::npos);
    // For xread the mark after it must be a blank or the end. "xread;0;1" fails here, and fails
    // below too because its fields "0" and "1" are not commands. "taxname=" and "mxram 100" pass
    // here at once.
    if (alone && (word == "xread" || isPreambleCommand(word))) return true;
    // Only the first line, cut at the first CR or LF after the word's start, is tested field by
    // field.
    const std::size_t lineEnd = std::min(text.find_first_of("\r\n", start), text.size());
    return !word.empty() && lineOfCommands(text.substr(start, lineEnd - start));
}

}  // namespace kelvoran

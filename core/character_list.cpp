/*
 * Reads lists of characters and resolves them against a matrix. parseCharacterList walks the
 * tokens once: a token that is not a number or "." becomes a name, and a number may be followed by
 * a "-" range end and a "\" step. parseCharacterListText first splits command-line text into
 * words, then splits the words into tokens at those marks. resolveCharacterList turns the items
 * into one flag per character, failing on unknown sets and on ranges outside the matrix.
 */
#include "core/character_list.h"

#include "core/ascii_case.h"

namespace kelvoran {
namespace {

// Past this value no further digits are added, so a number typed with twenty digits stays large
// but never overflows int64.
constexpr std::int64_t kNumberLimit = 1000000000000LL;

// A number or "." where a character stands.
std::optional<std::int64_t> numberOf(const ListToken& token) {
    // A quoted token is always a name, even when it is digits or ".".
    if (token.mark || token.quoted) return std::nullopt;
    if (token.text == ".") return CharacterListItem::kLast;
    if (allDigits(token.text)) return saturatingNumber(token.text);
    return std::nullopt;
}

bool isMark(const std::vector<ListToken>& tokens, std::size_t i, char mark) {
    return i < tokens.size() && tokens[i].mark && tokens[i].text.size() == 1 && tokens[i].text[0] == mark;
}

// Splits one command-line word at its marks.
std::vector<ListToken> tokensOfWord(std::string_view word) {
    std::vector<ListToken> tokens;
    std::string text;
    for (char c : word) {
        // Only "-" and "\" split a word: "3-7\2" becomes 3, -, 7, \, 2.
        if (c != '-' && c != '\\') {
            text += c;
            continue;
        }
        if (!text.empty()) tokens.push_back({std::move(text)});
        text.clear();
        tokens.push_back({std::string(1, c), true});
    }
    if (!text.empty()) tokens.push_back({std::move(text)});
    return tokens;
}

std::string numberAsTyped(std::int64_t value, const std::string& typed) {
    return typed.empty() ? std::to_string(value) : typed;
}

}  // namespace

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::int64_t saturatingNumber(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        // Digits after the limit is reached are skipped, so the value stays below 10^13, well
        // inside int64.
        if (value < kNumberLimit) value = value * 10 + (c - '0');
    }
    return value;
}

std::string characterSetKey(std::string_view name) {
    std::string key = foldedCase(name);
    for (char& c : key) {
        // Underscores become blanks after folding, so My_Set and 'my set' give the same key.
        if (c == '_') c = ' ';
    }
    return key;
}

CharacterList parseCharacterList(const std::vector<ListToken>& tokens, const ListFailure& failure) {
    CharacterList list;
    for (std::size_t i = 0; i < tokens.size();) {
        const ListToken& token = tokens[i];
        // An item cannot begin with a mark, so a leading "-" fails at its own index.
        if (token.mark) throw failure(ListProblem::UnexpectedMark, i);
        CharacterListItem item;
        item.token = i++;
        const std::optional<std::int64_t> first = numberOf(token);
        if (!first) {
            item.name = token.text;
            list.push_back(std::move(item));
            continue;
        }
        item.first = item.last = *first;
        item.firstText = item.lastText = token.text;
        // A "-" after a number needs a number or "." next; "3-" at the end fails at the index one
        // past the dash.
        if (isMark(tokens, i, '-')) {
            const std::optional<std::int64_t> last = i + 1 < tokens.size() ? numberOf(tokens[i + 1]) : std::nullopt;
            if (!last) throw failure(ListProblem::NoRangeEnd, i + 1);
            item.last = *last;
            item.lastText = tokens[i + 1].text;
            i += 2;
        }
        if (isMark(tokens, i, '\\')) {
            // A step takes digits only, so a "." or a quoted word after "\" is a BadStep.
            const bool digits = i + 1 < tokens.size() && !tokens[i + 1].quoted && allDigits(tokens[i + 1].text);
            if (!digits) throw failure(ListProblem::BadStep, i + 1);
            item.step = saturatingNumber(tokens[i + 1].text);
            if (item.step == 0) throw failure(ListProblem::ZeroStep, i + 1);
            i += 2;
        }
        list.push_back(std::move(item));
    }
    return list;
}

CharacterList parseCharacterListText(std::string_view text, const WordFailure& failure) {
    CharacterList list;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') ++end;
        const std::string_view word = text.substr(i, end - i);
        i = end;
        // Each word is parsed on its own, and the token index is dropped because the message names
        // the whole word.
        const CharacterList items = parseCharacterList(tokensOfWord(word), [&](ListProblem problem, std::size_t) {
            return failure(word, problem == ListProblem::BadStep || problem == ListProblem::ZeroStep);
        });
        // One item per word; 0 is no character of ours.
        if (items.size() != 1 || (items[0].name.empty() && (items[0].first == 0 || items[0].last == 0))) {
            throw failure(word, false);
        }
        list.push_back(items[0]);
    }
    return list;
}

std::vector<bool> resolveCharacterList(const CharacterList& list, std::int64_t characterCount,
                                       const CharacterSetLookup& sets,
                                       const std::function<Failure(const std::string& reason)>& failure) {
    std::vector<bool> chosen(static_cast<std::size_t>(characterCount), false);
    for (const CharacterListItem& item : list) {
        if (!item.name.empty()) {
            // ALL, in any case, selects every character before the sets are consulted, so a set
            // named all is never looked up.
            if (characterSetKey(item.name) == "all") {
                chosen.assign(chosen.size(), true);
                continue;
            }
            const std::vector<bool>* set = sets ? sets(item.name) : nullptr;
            if (set == nullptr) throw failure("no character set named '" + item.name + "'");
            // A set shorter or longer than the matrix is read only where both have characters.
            for (std::size_t c = 0; c < chosen.size() && c < set->size(); ++c) {
                if ((*set)[c]) chosen[c] = true;
            }
            continue;
        }
        const bool firstIsLast = item.first == CharacterListItem::kLast;
        const bool lastIsLast = item.last == CharacterListItem::kLast;
        // With 10 characters, "3-." becomes 3 to 10 and "." alone becomes 10 to 10.
        const std::int64_t first = firstIsLast ? characterCount : item.first;
        const std::int64_t last = lastIsLast ? characterCount : item.last;
        if (last < first) {
            throw failure("the range " + (firstIsLast ? std::to_string(first) : numberAsTyped(first, item.firstText)) +
                          "-" + (lastIsLast ? std::to_string(last) : numberAsTyped(last, item.lastText)) +
                          " runs backwards");
        }
        // A 0, or a number past the count, fails here; the message shows the number as typed
        // rather than its saturated value.
        if (first < 1 || last > characterCount) {
            const std::string beyond = first < 1 ? numberAsTyped(first, item.firstText) : numberAsTyped(last, item.lastText);
            throw failure("character " + beyond + " is beyond the matrix of " + std::to_string(characterCount) +
                          " characters");
        }
        // With step 2, "3-8\2" marks 3, 5 and 7; the last number is marked only when it falls on
        // the step.
        for (std::int64_t c = first; c <= last; c += item.step) chosen[static_cast<std::size_t>(c - 1)] = true;
    }
    return chosen;
}

}  // namespace kelvoran

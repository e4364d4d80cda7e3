#pragma once

#include <string>
#include <string_view>

namespace kelvoran {

// Case in names and keywords is ASCII case: the files' bytes beyond ASCII
// are taken as they are, whatever the locale.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// text with every ASCII capital made small: the key of a case-blind name.
inline std::string foldedCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = asciiLower(c);
    return folded;
}

// Whether two words are the same but for ASCII case.
inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace kelvoran

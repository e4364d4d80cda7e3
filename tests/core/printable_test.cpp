// Text echoed to a terminal: no byte that a terminal acts on gets through,
// whether a C0 control, DEL, a C1 control as UTF-8 or as a byte of an 8-bit
// character set; other text, UTF-8 or not, stays.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/printable.h"
#include "core/utf8.h"

namespace kelvoran {
namespace {

// Whether a terminal would act on some byte of text: a C0 control but the
// allowed line break, DEL, a C1 control encoded in UTF-8, or a lone 80..9F.
bool actsOnTerminal(const std::string& text, bool lineBreaksAllowed) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = decodeUtf8(text, at);
        for (std::size_t k = at; k < at + step.length; ++k) {
            const auto byte = static_cast<unsigned char>(text[k]);
            if (byte == '\n' && lineBreaksAllowed) continue;
            if (byte < 0x20 || byte == 0x7f) return true;
            if (!step.wellFormed && byte >= 0x80 && byte <= 0x9f) return true;
        }
        if (step.wellFormed && step.codePoint >= 0x80 && step.codePoint <= 0x9f) return true;
        at += step.length;
    }
    return false;
}

// Every control: each C0 byte but NUL, DEL, each C1 as a raw byte and as
// UTF-8, an OSC that retitles the window and a CSI that clears the screen.
// "a", the bytes, "b" (appended: a chain of string + string trips a false
// warning of GCC 12).
std::string between(std::string_view bytes) {
    std::string text = "a";
    text += bytes;
    text += 'b';
    return text;
}

std::vector<std::string> controlTexts() {
    std::vector<std::string> texts;
    for (int byte = 0x01; byte <= 0x1f; ++byte) texts.push_back(between(std::string(1, static_cast<char>(byte))));
    texts.push_back(between("\x7f"));
    for (int byte = 0x80; byte <= 0x9f; ++byte) {
        const char c = static_cast<char>(byte);
        texts.push_back(between(std::string(1, c)));
        texts.push_back(between(std::string{'\xc2', c}));
    }
    texts.push_back("\x1b]0;title\x07" "name\x1b[2J");
    return texts;
}

TEST(Printable, NoControlReachesTheTerminal) {
    for (const std::string& text : controlTexts()) {
        const std::string shown = printable(text);
        EXPECT_FALSE(actsOnTerminal(shown, false)) << shown;
        EXPECT_FALSE(actsOnTerminal(printableLines(text + "\n" + text), true)) << shown;
        // Text already escaped passes a message's escaping unchanged.
        EXPECT_EQ(printableLines(shown), shown);
    }
}

TEST(Printable, ControlsAreShownAsTheirBytesAndOtherTextIsKept) {
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"\x1b]0;title\x07" "x", "\\x1b]0;title\\x07x"},
        {"csi\x9b" "2J", "csi\\x9b2J"},                              // C1 as a byte of an 8-bit set
        {"M\xfcller \xe9t\xe9", "M\xfcller \xe9t\xe9"},               // Latin-1 text stays
        {"\xe2\x82\xac \xf0\x9f\x90\xb8", "\xe2\x82\xac \xf0\x9f\x90\xb8"},  // UTF-8 stays
        {"\xe2\x82\x9b", "\xe2\x82\x9b"},                            // 9B inside a character stays
        {"\xe9\x9b" "x", "\xe9\\x9bx"},                              // 9B after a cut lead does not
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
    EXPECT_EQ(printableLines("line 1\nname \x1b[2J\r\n"), "line 1\nname \\x1b[2J\\x0d\n");
}

}  // namespace
}  // namespace kelvoran

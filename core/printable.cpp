/*
 * Rewrites text for display. Each byte of a control code point, and each byte 0x80 to 0x9F inside
 * malformed UTF-8, becomes a \xhh escape. printableLines keeps line feeds unescaped.
 */
#include "core/printable.h"

#include "core/utf8.h"

namespace kelvoran {
namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// C0, DEL and C1: terminals act on each, or on the sequences they open.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

std::string escaped(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = decodeUtf8(text, i);
        // Escaping works per byte of the decoded step, so U+0085 becomes "\xc2\x85".
        for (std::size_t k = i; k < i + step.length; ++k) {
            const auto byte = static_cast<unsigned char>(text[k]);
            // Malformed bytes are judged one at a time, so only lone bytes in the C1 range are
            // escaped.
            const bool control = step.wellFormed ? isControl(step.codePoint) : byte >= 0x80 && byte <= 0x9f;
            if (control && !(keepLineBreaks && byte == '\n')) {
                appendEscaped(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
        }
        i += step.length;
    }
    return out;
}

}  // namespace

std::string printable(std::string_view text) { return escaped(text, false); }

std::string printableLines(std::string_view text) { return escaped(text, true); }

}  // namespace kelvoran

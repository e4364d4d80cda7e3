#include "core/utf8.h"

namespace kelvoran {
namespace {

// The length of the character a lead byte starts (0: it starts none) and the
// range its second byte must lie in; later bytes lie in 80..BF.
struct Lead {
    std::size_t length;
    unsigned char low, high;
};

Lead leadOf(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};  // below: overlong
    if (byte == 0xED) return {3, 0x80, 0x9F};  // above: surrogates
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};  // below: overlong
    if (byte == 0xF4) return {4, 0x80, 0x8F};  // above: beyond U+10FFFF
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

}  // namespace

Utf8Step decodeUtf8(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) return {first, 1, true};
    const Lead lead = leadOf(first);
    if (lead.length == 0) return {kReplacementCharacter, 1, false};
    char32_t value = first & (0x7F >> lead.length);
    unsigned char low = lead.low, high = lead.high;
    for (std::size_t k = 1; k < lead.length; ++k) {
        if (at + k >= text.size()) return {kReplacementCharacter, k, false};
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if (byte < low || byte > high) return {kReplacementCharacter, k, false};
        value = (value << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {value, lead.length, true};
}

}  // namespace kelvoran

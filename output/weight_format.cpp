/*
 * Formats weights as text for the weights block and the weights file, and counts that text's
 * length in advance. characterWeightText rounds a float's exact decimal value itself.
 * columnWeightText picks between that, %.6g and a plain integer by the map's kind of weights.
 * columnWeightTextBytes adds up the same texts for the size check.
 */
#include "output/weight_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvoran {

std::string characterWeightText(float weight) {
    const double value = weight;  // widening is exact
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0.0) return "0";

    // Every digit of a float's exact decimal expansion fits in 200 digits, so
    // this text is exact and the rounding below sees the true value.
    char exact[256];
    // Example: 0.1f prints as 1.000000001490116...e-01, which gives the digits 1000000001490116...
    // and exponent -1.
    std::snprintf(exact, sizeof exact, "%.200e", std::fabs(value));
    std::string digits;
    digits.push_back(exact[0]);
    const char* p = exact + 2;  // after "d."
    while (*p >= '0' && *p <= '9') digits.push_back(*p++);
    int exponent = std::atoi(p + 1);  // after 'e'

    // Round to three significant digits, ties away from zero.
    bool roundUp = false;
    // Only the fourth digit decides: 5 or more rounds up.
    if (digits[3] > '5') {
        roundUp = true;
    } else if (digits[3] == '5') {
        roundUp = true;  // exactly half or more: both go up
    }
    std::string kept = digits.substr(0, 3);
    if (roundUp) {
        int i = 2;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        // Every kept digit was 9: 999.5 becomes 100 with its exponent raised to 3.
        if (i < 0) {
            kept = "100";
            ++exponent;
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }

    std::string text = value < 0 ? "-" : "";
    // The form is chosen on the rounded exponent, as %g does: 999.5 gives 1e+003, and 1234.5 gives
    // 1.23e+003.
    if (exponent < -4 || exponent >= 3) {
        std::string fraction = kept.substr(1);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        text += kept[0];
        if (!fraction.empty()) text += "." + fraction;
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return text + tail;
    }
    // Fixed form with 2 - exponent digits after the point.
    std::string whole;
    std::string fraction;
    if (exponent >= 0) {
        // Example: 12.5 keeps 125 with exponent 1, so whole is 12 and fraction is 5, giving 12.5.
        whole = kept.substr(0, static_cast<std::size_t>(exponent) + 1);
        fraction = kept.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
        whole = "0";
        // Example: 0.1 keeps 100 with exponent -1, so there are no leading zeros and the fraction
        // 100 is trimmed to 1, giving 0.1.
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + kept;
    }
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    text += whole;
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

std::string summedWeightText(double weight) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", weight);
    return text;
}

std::string columnWeightText(const ColumnMap& map, std::int64_t column, std::int32_t sourceCharacter) {
    if (map.weights == ColumnMap::Weights::PerCharacter) {
        return characterWeightText(map.characterWeights[static_cast<std::size_t>(sourceCharacter)]);
    }
    const double weight = map.weightOf(column, sourceCharacter);
    if (map.fractional) return summedWeightText(weight);
    char text[32];
    // Without fractional weights, the weight is cut to a whole number toward zero and written in
    // full.
    return std::string(text, std::to_chars(text, text + sizeof text, static_cast<long long>(weight)).ptr);
}

std::uint64_t columnWeightTextBytes(const ColumnMap& map) {
    std::uint64_t bytes = 0;
    if (map.weights == ColumnMap::Weights::PerCharacter) {
        std::int64_t start = 0;
        for (const ColumnMap::Block& block : map.blocks) {
            // Every column of a block has the same source character and so the same text. A block
            // covers the columns from the previous block's end up to its own end.
            const std::uint64_t columns = static_cast<std::uint64_t>(block.end - start);
            bytes += columns * columnWeightText(map, start, block.sourceCharacter).size();
            start = block.end;
        }
        return bytes;
    }
    ColumnCursor cursor(map);
    for (std::int64_t j = 0; j < map.columnCount; ++j) bytes += columnWeightText(map, j, cursor.sourceCharacterOf(j)).size();
    return bytes;
}

}  // namespace kelvoran

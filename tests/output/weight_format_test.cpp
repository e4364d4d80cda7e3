/*
 * Checks that characterWeightText writes a float weight to three significant digits in general
 * notation, with exponents written signed and in three digits.
 */
#include <gtest/gtest.h>

#include "output/weight_format.h"

namespace kelvoran {
namespace {

TEST(WeightFormat, ThreeSignificantDigitsInGeneralNotation) {
    struct Case {
        float weight;
        const char* text;
    };
    // Notation follows the rounded value: 999.6 rounds to 1000, exponent 3, so exponent form;
    // 99.96 rounds to 100, so fixed; 0.0004 stays fixed, but 0.0000123 goes to exponent form.
    const Case cases[] = {
        {1.0f, "1"},
        {0.5f, "0.5"},
        {2.0f / 3.0f, "0.667"},
        {1.0f / 3.0f, "0.333"},
        {0.25f, "0.25"},
        {0.0004f, "0.0004"},
        {0.3125f, "0.313"},
        {0.0000123f, "1.23e-005"},
        {0.000005f, "5e-006"},
        {0.0f, "0"},
        {0.7222222f, "0.722"},
        {0.7692308f, "0.769"},
        {2.0f / 300.0f, "0.00667"},
        {0.00012345f, "0.000123"},
        {1234.0f, "1.23e+003"},
        {999.6f, "1e+003"},
        {99.96f, "100"},
        {12.5f, "12.5"},
        {0.99951f, "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(characterWeightText(c.weight), c.text) << c.weight;
}

}  // namespace
}  // namespace kelvoran

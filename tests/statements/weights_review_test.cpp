// Fractional weights of characters whose states are shared by thousands of
// taxa: the products n (T - n) (n - 1) then exceed 32 bits, and the weight
// must still be the one the formula gives.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include <optional>

#include "core/kinds.h"
#include "output/weight_format.h"
#include "statements/fractional_weights.h"

namespace kelvoran {
namespace {

struct StateRun {
    std::int8_t state;
    int taxa;
};

TEST(FractionalWeightsReview, FiveThousandTaxaInFewStates) {
    struct Case {
        const char* name;
        InputType input;
        std::vector<StateRun> runs;
        float weight;  // worked out in single precision as the formula runs
        const char* written;
    };
    const Case cases[] = {
        {"binary, 2500 taxa in state 1", InputType::Binary, {{1, 2500}, {0, 2500}}, 0x1.a36e2ep-11f, "0.0008"},
        {"binary, 4999 taxa in state 1", InputType::Binary, {{0, 1}, {1, 4999}}, 0x1.a383aap-12f, "0.0004"},
        {"unordered, 2000 + 2000 + 1000", InputType::UnorderedMultistate, {{0, 2000}, {1, 2000}, {2, 1000}},
         0x1.2b93bcp-10f, "0.00114"},
        {"unordered, 4000 + 1000", InputType::UnorderedMultistate, {{0, 4000}, {1, 1000}}, 0x1.a35602p-11f,
         "0.0008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        Matrix matrix;
        matrix.characterCount = 1;
        for (const StateRun& run : c.runs) {
            for (int t = 0; t < run.taxa; ++t) {
                matrix.rows.push_back({run.state});
                matrix.names.push_back("t");
            }
        }
        ASSERT_EQ(matrix.taxonCount(), 5000);
        const std::optional<std::vector<float>> weights =
            computeFractionalWeights(matrix, c.input == InputType::Binary, {}, out);
        ASSERT_TRUE(weights.has_value());
        EXPECT_EQ(out.str(), "");
        ASSERT_EQ(weights->size(), 1u);
        EXPECT_EQ((*weights)[0], c.weight);
        EXPECT_EQ(characterWeightText((*weights)[0]), c.written);
    }
}

}  // namespace
}  // namespace kelvoran

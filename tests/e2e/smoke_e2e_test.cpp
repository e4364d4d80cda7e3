#include <gtest/gtest.h>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

TEST(EndToEnd, NoArgumentsPrintsBannerAndUsage) {
    RunResult run = runKelvoran({});
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.out.rfind("KELVORAN: Three-item statement matrix builder utility\n", 0), 0u);
    EXPECT_NE(run.out.find("Version: 1.2\n"), std::string::npos);
    EXPECT_TRUE(run.files.empty());
}

}  // namespace
}  // namespace kelvoran::testing

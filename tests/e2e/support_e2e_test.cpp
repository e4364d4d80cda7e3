// Support by resampling through the built program: the hand-worked
// frequencies, the option errors, the files and their names, the same bytes
// on any number of threads, and a run stopped by a signal while resampling.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_files.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Three characters put (a,b) against c, d and e; one puts (a,c) against b, d
// and e. A replicate's optimal trees all hold {a,b} exactly when it draws
// more of the first three than of the fourth.
const std::string kHandWorked = "a,1,1,1,1\nb,1,1,1,0\nc,0,0,0,1\nd,0,0,0,0\ne,0,0,0,0\n";

// The frequency column of the row of group {a,b}.
double frequencyOfAB(const std::string& table) {
    const std::size_t end = table.find(",1 2,a|b\r\n");
    EXPECT_NE(end, std::string::npos) << table;
    if (end == std::string::npos) return -1;
    const std::size_t start = table.rfind('\n', end) + 1;
    const std::string row = table.substr(start, end - start);
    const std::size_t first = row.find(',');
    return std::stod(row.substr(first + 1, row.find(',', first + 1) - first - 1));
}

// The text is prefix, a whole number, then suffix.
bool holdsNumberBetween(const std::string& text, const std::string& prefix, const std::string& suffix) {
    if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
        return false;
    const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

TEST(SupportEndToEnd, HandWorkedFrequenciesWithinThreeStandardErrors) {
    // 10,000 replicates: the standard error of a frequency near 75 % is 0.43 points.
    const double bootstrapExpected = 100 * (std::pow(0.75, 4) + 4 * std::pow(0.75, 3) * 0.25);  // 73.83
    const double e = std::exp(-1.0), keep = 1 - e;
    const double jackknifeExpected =
        100 * (e * (1 - std::pow(e, 3)) + keep * (3 * keep * keep * e + std::pow(keep, 3)));  // 78.80
    for (const auto& [option, expected] : {std::pair{std::string("-bootstrap=10000"), bootstrapExpected},
                                           std::pair{std::string("-jackknife=10000"), jackknifeExpected}}) {
        SCOPED_TRACE(option);
        const RunResult run = runKelvoran({"m.txt", "-tree", option}, {{"m.txt", kHandWorked}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string kind = option.substr(1, option.find('=') - 1);
        EXPECT_NE(run.out.find("Strict consensus: 2 clusters\nResampling (" + kind +
                               ", 10000 replicates)...\nGroups of the best tree with support >= 50 %: 2 of 3\n"
                               "Writing output files...\n"),
                  std::string::npos)
            << run.out;
        const double frequency = frequencyOfAB(run.files.at("m.txt.support.csv"));
        EXPECT_NEAR(frequency, expected, 1.3);
        // The best tree and the majority-rule tree carry the rounded percentages.
        const std::string label = std::to_string(static_cast<int>(std::floor(frequency + 0.5)));
        EXPECT_TRUE(holdsNumberBetween(run.files.at("m.txt.support.tre"), "(((a,b)" + label + ",c)", ",(d,e)0);\r\n"))
            << run.files.at("m.txt.support.tre");
        EXPECT_TRUE(holdsNumberBetween(run.files.at("m.txt.majority.tre"), "(((a,b)" + label + ",c)", ",d,e);\r\n"))
            << run.files.at("m.txt.majority.tre");
    }
}

TEST(SupportEndToEnd, OptionErrors) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-bootstrap=10"}, "-bootstrap needs -tree"},
        {{"-jackknife=10"}, "-jackknife needs -tree"},
        {{"-svg"}, "-svg needs -tree"},
        {{"-tree", "-bootstrap=10", "-jackknife=10"}, "-bootstrap and -jackknife exclude each other"},
        {{"-tree", "-bootstrap=0"}, "Unsupported option: -bootstrap=0\n-bootstrap takes 1 to 100000"},
        {{"-tree", "-bootstrap=100001"}, "Unsupported option: -bootstrap=100001\n-bootstrap takes 1 to 100000"},
        {{"-tree", "-jackknife=x"}, "Unsupported option: -jackknife=x\n-jackknife takes 1 to 100000"},
        {{"-tree", "-bootstrap=5", "-resample-searches=0"},
         "Unsupported option: -resample-searches=0\n-resample-searches takes 1 to 1000"},
        {{"-tree", "-threads=0"}, "Unsupported option: -threads=0\n-threads takes 1 to 1024"},
        {{"-tree", "-threads=99999999999"}, "Unsupported option: -threads=99999999999\n-threads takes 1 to 1024"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"m.txt"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult run = runKelvoran(arguments, {{"m.txt", kHandWorked}});
        EXPECT_EQ(run.exitCode, -2) << c.message;
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_TRUE(run.files.empty()) << c.message;
    }
}

TEST(SupportEndToEnd, OrderedInputNamesTheFilesAfterTheRecodedMatrix) {
    const RunResult run = runKelvoran({"m.txt", "-iom", "-tree", "-jackknife=20", "-svg"},
                                      {{"m.txt", "A,0,0\nB,0,1\nC,1,1\nD,2,0\nE,2,2\n"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"m.txt.bin.support.tre", "m.txt.bin.majority.tre", "m.txt.bin.support.csv", "m.txt.bin.svg"})
        EXPECT_EQ(run.files.count(name), 1u) << name;
    EXPECT_EQ(run.files.size(), 8u);
}

std::string randomMatrix(int taxa, int characters, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    for (int t = 0; t < taxa; ++t) {
        text += "taxon_";
        text += std::to_string(t);
        for (int c = 0; c < characters; ++c) text += random() % 3 == 0 ? ",1" : ",0";
        text += '\n';
    }
    return text;
}

TEST(SupportEndToEnd, TheSameBytesOnOneThreadAndOnTwo) {
    // 24 taxa: the replicates are searched heuristically.
    const std::string matrix = randomMatrix(24, 30, 5);
    const RunResult one = runKelvoran({"m.txt", "-tree", "-bootstrap=12", "-svg", "-threads=1"}, {{"m.txt", matrix}});
    const RunResult two = runKelvoran({"m.txt", "-tree", "-bootstrap=12", "-svg", "-threads=2"}, {{"m.txt", matrix}});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, two.out);
    EXPECT_EQ(one.files, two.files);
    EXPECT_EQ(one.files.size(), 7u);
}

TEST(SupportEndToEnd, ASignalStopsResampling) {
    TemporaryFolder folder;
    writeFile(folder.file("m.txt"), randomMatrix(40, 60, 9));
    const pid_t child = startKelvoran(folder.path(), {"m.txt", "-tree", "-bootstrap=100000"}, folder.file("stdout"),
                                      folder.file("stderr"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readFile(folder.file("stdout")).find("Resampling") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(readFile(folder.file("stdout")).find("Writing output files"), std::string::npos);
}

}  // namespace
}  // namespace kelvoran::testing

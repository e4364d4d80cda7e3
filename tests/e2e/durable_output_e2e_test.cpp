// What survives a run that does not finish, what a named pipe gives, and the
// decided changes of ordered input that a second run in memory brings: run
// end to end through the built program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

namespace fs = std::filesystem;

// Starts the program in folder with its console going to files there.
pid_t startKelvoran(const std::string& folder, const std::vector<std::string>& arguments) {
    return testing::startKelvoran(folder, arguments, folder + "/stdout", folder + "/stderr");
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary file that has grown past `bytes`, or "".
std::string growingTemporary(const std::string& folder, std::uintmax_t bytes) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (name.find(".tmp-") != std::string::npos && fs::file_size(entry.path(), error) > bytes) return name;
    }
    return "";
}

// A binary matrix whose PHYLIP file is some hundred megabytes: long enough
// to be caught in the middle of its writing.
std::string largeMatrix() {
    std::string text;
    for (int t = 0; t < 60; ++t) {
        text += 't';
        text += std::to_string(t);
        for (int c = 0; c < 120; ++c) text += ((t * 7 + c * 13 + t * c) % 3 == 0) ? ",1" : ",0";
        text += '\n';
    }
    return text;
}

TEST(DurableOutput, ARunKilledMidFileKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        TemporaryFolder folder;
        writeFile(folder.file("m.txt"), largeMatrix());
        writeFile(folder.file("m.txt.phy"), "the file of an earlier run\n");
        const pid_t child = startKelvoran(folder.path(), {"m.txt", "-phy"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::string temporary;
        while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
            temporary = growingTemporary(folder.path(), 1 << 20);
            if (temporary.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_FALSE(temporary.empty()) << "the PHYLIP file was never seen being written";
        kill(child, signalNumber);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) GTEST_SKIP() << "the run finished before the signal arrived";
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_EQ(readFile(folder.file("m.txt.phy")), "the file of an earlier run\n");
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"m.txt", "m.txt.phy", "stderr", "stdout"}));
    }
}

TEST(DurableOutput, AFileWrittenInPlaceOfAnEarlierOneHasThePermissionsOfAPlainCreate) {
    TemporaryFolder folder;
    writeFile(folder.file("m.txt"), "a,1\nb,1\nc,0\n");
    writeFile(folder.file("m.txt.phy"), "old\n");
    chmod(folder.file("m.txt.phy").c_str(), 0600);
    const mode_t mask = umask(022);
    umask(mask);
    const pid_t child = startKelvoran(folder.path(), {"m.txt"});
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat written {};
    ASSERT_EQ(stat(folder.file("m.txt.phy").c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0666 & ~mask);
    EXPECT_NE(readFile(folder.file("m.txt.phy")), "old\n");
}

TEST(DurableOutput, AMatrixFromANamedPipeConvertsLikeTheSameBytesFromAFile) {
    const std::string bytes = "alpha;1;0;1\r\nbeta;1;1;0\r\ngamma;0;1;1\r\ndelta;1;1;1\r\nOut;delta\r\n";
    const RunResult fromFile = runKelvoran({"m.txt", "-nex", "-csv", "-phy"}, {{"m.txt", bytes}});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;

    TemporaryFolder folder;
    ASSERT_EQ(mkfifo(folder.file("m.txt").c_str(), 0600), 0);
    const pid_t child = startKelvoran(folder.path(), {"m.txt", "-nex", "-csv", "-phy"});
    {
        // Opening blocks until the program opens its end; the bytes go in
        // pieces, as a generator would write them.
        const int pipe = open(folder.file("m.txt").c_str(), O_WRONLY);
        ASSERT_GE(pipe, 0);
        for (std::size_t at = 0; at < bytes.size(); at += 5) {
            const std::size_t piece = std::min<std::size_t>(5, bytes.size() - at);
            ASSERT_EQ(write(pipe, bytes.data() + at, piece), static_cast<ssize_t>(piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(pipe);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(static_cast<signed char>(WEXITSTATUS(status)), 0);
    EXPECT_EQ(readFile(folder.file("stdout")), fromFile.out);
    EXPECT_EQ(readFile(folder.file("stderr")), fromFile.err);
    for (const auto& [name, written] : fromFile.files) {
        EXPECT_EQ(readFile(folder.file(name)), written) << name;
    }
}

// One report line of the second run of an ordered conversion.
bool reports(const RunResult& run, const std::string& line) { return run.out.find(line + "\n") != std::string::npos; }

TEST(OrderedInMemory, ARecodingOfAHundredThousandColumnsConvertsInTheSecondRun) {
    // 5 taxa x 25,000 characters with states 0 to 4: each character recodes
    // into 4 binary columns, 100,000 in all, each line of the .bin file far
    // beyond the longest line a matrix file may have.
    std::string text;
    for (int t = 0; t < 5; ++t) {
        text += 't';
        text += std::to_string(t);
        for (int c = 0; c < 25000; ++c) {
            text += ',';
            text += static_cast<char>('0' + (t + c) % 5);
        }
        text += '\n';
    }
    const RunResult run = runKelvoran({"m.txt", "-iom"}, {{"m.txt", text}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(reports(run, "Source file: m.txt.bin"));
    EXPECT_TRUE(reports(run, "Source matrix dimensions: characters: 100000, taxa: 5"));
    // Binary column k of a character sets the 4 - k taxa above k against the
    // k + 1 at or below it: pairs(4 - k) * (k + 1) statements.
    const long long perCharacter = 6 * 1 + 3 * 2 + 1 * 3 + 0 * 4;
    EXPECT_TRUE(reports(run, "Output matrix dimensions: characters: " + std::to_string(25000 * perCharacter) +
                                 ", taxa: 5"));
    EXPECT_EQ(run.files.count("m.txt.bin"), 1u);
    const std::string& phylip = run.files.at("m.txt.bin.phy");
    EXPECT_EQ(phylip.substr(0, phylip.find("\r\n")), "5 " + std::to_string(25000 * perCharacter));
}

TEST(OrderedInMemory, TaxaWithoutAnyRecodedColumnStayInTheSecondRun) {
    const RunResult run = runKelvoran({"m.txt", "-iom", "-nex"}, {{"m.txt", "a;?\nb;?\nc;?\n"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(reports(run, "Source file: m.txt.bin\nSource matrix dimensions: characters: 0, taxa: 3"));
    EXPECT_EQ(run.files.at("m.txt.bin"), padded("a") + ",\r\n" + padded("b") + ",\r\n" + padded("c") + ",\r\n");
    EXPECT_EQ(run.files.at("m.txt.bin.nex"),
              "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=3 nchar=0;\r\nFORMAT SYMBOLS=\" 0 1\" MISSING=? GAP=-;\r\n"
              "Matrix\r\n" +
                  padded("a") + " \r\n" + padded("b") + " \r\n" + padded("c") + " \r\n;\r\nEnd;\r\n");
}

}  // namespace
}  // namespace kelvoran::testing

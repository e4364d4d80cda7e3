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
        if (name.starts_with(".kelvoran-") && fs::file_size(entry.path(), error) > bytes) return name;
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
        int status = 0;
        bool ended = false;  // before its file was caught growing (a loaded machine can miss the window)
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            temporary = growingTemporary(folder.path(), 1 << 20);
            if (!temporary.empty()) break;
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (ended) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the run failed before writing: " << readFile(folder.file("stderr"));
            GTEST_SKIP() << "the run finished before its PHYLIP file was caught being written";
        }
        if (temporary.empty()) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        ASSERT_FALSE(temporary.empty()) << "the PHYLIP file was never seen being written; the run said: "
                                        << readFile(folder.file("stderr"));
        kill(child, signalNumber);
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) GTEST_SKIP() << "the run finished before the signal arrived";
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_EQ(readFile(folder.file("m.txt.phy")), "the file of an earlier run\n");
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"m.txt", "m.txt.phy", "stderr", "stdout"}));
    }
}

const std::string kSmallMatrix = "a,1\nb,1\nc,0\n";

// The PHYLIP file of kSmallMatrix, from a run in a clean folder.
const std::string& smallPhylip() {
    static const std::string bytes = runKelvoran({"m.txt"}, {{"m.txt", kSmallMatrix}}).files.at("m.txt.phy");
    return bytes;
}

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

struct Outcome {
    int exitCode;
    std::string err;
};

// Runs kelvoran in folder (which holds its input), its console captured
// elsewhere, and waits for it.
Outcome runIn(const std::string& folder, const std::vector<std::string>& arguments, const RunLimits& limits = {}) {
    TemporaryFolder capture;
    const pid_t child =
        testing::startKelvoran(folder, arguments, capture.file("stdout"), capture.file("stderr"), limits);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000 + WTERMSIG(status),
            readFile(capture.file("stderr"))};
}

TEST(DurableOutput, AReplacedFileKeepsItsPermissionsOwnerAndGroup) {
    for (mode_t mode : {0600, 0640, 0666, 0604}) {
        SCOPED_TRACE(mode);
        TemporaryFolder folder;
        writeFile(folder.file("m.txt"), kSmallMatrix);
        writeFile(folder.file("m.txt.phy"), "old\n");
        ASSERT_EQ(chmod(folder.file("m.txt.phy").c_str(), mode), 0);
        // Only root may give a file away; others keep their own.
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(folder.file("m.txt.phy").c_str(), 65534, 65534), 0);
        }
        const struct stat before = statOf(folder.file("m.txt.phy"));
        const pid_t child = startKelvoran(folder.path(), {"m.txt"});
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const struct stat after = statOf(folder.file("m.txt.phy"));
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file, not rewritten";
        EXPECT_EQ(readFile(folder.file("m.txt.phy")), smallPhylip());
    }
}

TEST(DurableOutput, ANewFileHasThePermissionsOfAPlainCreate) {
    TemporaryFolder folder;
    writeFile(folder.file("m.txt"), kSmallMatrix);
    const mode_t mask = umask(022);
    umask(mask);
    ASSERT_EQ(runIn(folder.path(), {"m.txt"}).exitCode, 0);
    EXPECT_EQ(statOf(folder.file("m.txt.phy")).st_mode & 0777, 0666 & ~mask);
}

// A symlinked output is replaced where the link leads, by renaming a complete
// file over the target: the link stays, points at the new file, and the
// target keeps its permissions.
TEST(DurableOutput, ASymlinkIsFollowedAndItsTargetReplacedWhole) {
    struct LinkCase {
        std::string what;
        std::vector<std::pair<std::string, std::string>> links;  // name -> what it points to, made in order
    };
    const std::vector<LinkCase> cases = {
        {"a relative link into another folder", {{"m.txt.phy", "kept/target.phy"}}},
        {"an absolute link", {{"m.txt.phy", "<folder>/kept/target.phy"}}},
        {"a chain of links", {{"kept/middle", "target.phy"}, {"m.txt.phy", "kept/middle"}}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        writeFile(folder.file("m.txt"), kSmallMatrix);
        fs::create_directory(folder.file("kept"));
        writeFile(folder.file("kept/target.phy"), "old\n");
        ASSERT_EQ(chmod(folder.file("kept/target.phy").c_str(), 0640), 0);
        for (auto [name, target] : c.links) {
            if (target.starts_with("<folder>")) target = folder.path() + target.substr(8);
            fs::create_symlink(target, folder.file(name));
        }
        const ino_t before = statOf(folder.file("kept/target.phy")).st_ino;
        ASSERT_EQ(runIn(folder.path(), {"m.txt"}).exitCode, 0);
        EXPECT_TRUE(fs::is_symlink(folder.file("m.txt.phy")));
        EXPECT_EQ(readFile(folder.file("m.txt.phy")), smallPhylip());
        const struct stat target = statOf(folder.file("kept/target.phy"));
        EXPECT_NE(target.st_ino, before);
        EXPECT_EQ(target.st_mode & 07777, 0640);
        // Nothing else was made in either folder.
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"kept", "m.txt", "m.txt.phy"}));
        std::vector<std::string> kept = {"target.phy"};
        if (c.links.size() > 1) kept.insert(kept.begin(), "middle");
        EXPECT_EQ(namesIn(folder.file("kept")), kept);
    }
}

// A link to nowhere is not a place to create a file: the run fails there and
// nothing appears where the link points.
TEST(DurableOutput, ADanglingSymlinkEndsTheRun) {
    for (const std::string target : {"missing.phy", "no-folder/missing.phy", "loop"}) {
        SCOPED_TRACE(target);
        const RunResult run = runKelvoran({"m.txt"}, {{"m.txt", kSmallMatrix}}, [&](const std::string& folder) {
            fs::create_symlink(target, folder + "/m.txt.phy");
            if (target == "loop") fs::create_symlink("m.txt.phy", folder + "/loop");
        });
        EXPECT_EQ(run.exitCode, -11);
        const std::string reason =
            target == "loop" ? "Too many levels of symbolic links" : "No such file or directory";
        EXPECT_EQ(run.err, "Cannot write output file: m.txt.phy\nReason: " + reason + "\n");
        EXPECT_TRUE(run.files.empty());
    }
}

// Temporary names are random and created exclusively: names planted in the
// folder beforehand (links to a file outside, at names of the random form and
// at the names an earlier version derived from the process id) are neither
// followed nor reused, and do not make the run fail.
TEST(DurableOutput, PlantedTemporaryNamesAreNeitherFollowedNorInTheWay) {
    TemporaryFolder outside;
    writeFile(outside.file("victim"), "must stay\n");
    const RunResult run = runKelvoran({"m.txt", "-phy", "-nex", "-csv"}, {{"m.txt", kSmallMatrix}},
                                      [&](const std::string& folder) {
        for (int i = 0; i < 300; ++i) {
            const std::string suffix = std::to_string(i);
            fs::create_symlink(outside.file("victim"), folder + "/.kelvoran-" + std::string(8 - suffix.size(), 'a') + suffix);
        }
        // The next process ids, at the names of the former pattern.
        for (pid_t pid = getpid(); pid < getpid() + 400; ++pid) {
            for (const char* file : {"m.txt.phy", "m.txt.nex", "m.txt.result.csv"}) {
                fs::create_symlink(outside.file("victim"),
                                   folder + "/" + file + ".tmp-" + std::to_string(pid) + "-0");
            }
        }
    });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(outside.file("victim")), "must stay\n");
    EXPECT_EQ(run.files.at("m.txt.phy"), smallPhylip());
    EXPECT_EQ(run.files.size(), 3u);  // the links are no regular files
}

// The temporary name does not grow with the output's name: an input name of
// 246 characters gives output names up to the system's 255.
TEST(DurableOutput, TheLongestOutputNamesTheSystemAllowsAreWritten) {
    const std::string name(246, 'x');
    const RunResult run = runKelvoran({name, "-phy", "-nex", "-tnt", "-pool"}, {{name, kSmallMatrix}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* suffix : {".phy", ".nex", ".tnt", ".weights"}) EXPECT_EQ(run.files.count(name + suffix), 1u) << suffix;
}

// The user the permission tests run the program as: root passes every
// permission check, so a test running as root runs it as nobody.
RunLimits asOrdinaryUser() {
    RunLimits limits;
    if (geteuid() == 0) {
        limits.userId = 65534;
        limits.groupId = 65534;
    }
    return limits;
}

// A folder that takes no new file but holds a writable file of the output's
// name: the file is rewritten in place, after a warning; a symlink into such
// a folder, and a name that does not exist there yet, end the run.
TEST(DurableOutput, AFolderThatRefusesNewFilesIsWrittenInPlaceWithAWarning) {
    TemporaryFolder top;  // mkdtemp's 0700 would keep any other user out
    ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
    const std::string locked = top.file("locked");
    fs::create_directory(locked);
    writeFile(locked + "/m.txt", kSmallMatrix);
    writeFile(locked + "/m.txt.phy", "old\n");
    ASSERT_EQ(chmod((locked + "/m.txt.phy").c_str(), 0666), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    const RunLimits user = asOrdinaryUser();
    Outcome run = runIn(locked, {"m.txt"}, user);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "Warning: . does not allow new files; m.txt.phy is rewritten in place\n");
    EXPECT_EQ(readFile(locked + "/m.txt.phy"), smallPhylip());

    // Named from elsewhere, the folder and the file are named as given.
    const std::string open = top.file("open");
    fs::create_directory(open);
    writeFile(open + "/m.txt", kSmallMatrix);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    writeFile(locked + "/m.txt.phy", "old\n");
    run = runIn(open, {"m.txt", "-outdir=../locked"}, user);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Warning: ../locked does not allow new files; ../locked/m.txt.phy is rewritten in place\n");
    EXPECT_EQ(readFile(locked + "/m.txt.phy"), smallPhylip());

    // No file of that name yet: nothing to rewrite.
    run = runIn(open, {"m.txt", "-nex", "-outdir=../locked"}, user);
    EXPECT_EQ(run.exitCode, -11);
    EXPECT_EQ(run.err, "Cannot write output file: ../locked/m.txt.nex\nReason: Permission denied\n");

    // A link into the locked folder is not rewritten through.
    fs::create_symlink("../locked/m.txt.phy", open + "/m.txt.phy");
    writeFile(locked + "/m.txt.phy", "old\n");
    run = runIn(open, {"m.txt"}, user);
    EXPECT_EQ(run.exitCode, -11);
    EXPECT_EQ(run.err, "Cannot write output file: m.txt.phy\nReason: Permission denied\n");
    EXPECT_EQ(readFile(locked + "/m.txt.phy"), "old\n");
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);  // so that the folder can be removed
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

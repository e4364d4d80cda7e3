/*
 * Runs the built program as a child process in a fresh temporary folder and captures its standard
 * output, standard error, exit code and any files it leaves behind. Output goes to a second folder
 * so the captured streams never show up among the written files. Small file helpers and
 * expectFiles compare those files with what a test expects.
 */
#include "support/run_kelvoran.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvoran::testing {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "kelvoran-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the new folder's path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened reads as an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Two passes: the first reports missing or differing files, the second reports files that were not
// expected.
void expectFiles(const std::map<std::string, std::string>& written, const std::map<std::string, std::string>& expected) {
    for (const auto& [name, bytes] : expected) {
        const auto found = written.find(name);
        if (found == written.end()) {
            ADD_FAILURE() << "missing file " << name;
            continue;
        }
        EXPECT_EQ(found->second, bytes) << name;
    }
    for (const auto& [name, bytes] : written) {
        if (expected.count(name) == 0) ADD_FAILURE() << "unexpected file " << name;
    }
}

std::string padded(const std::string& name) {
    std::string text = name;
    // Longer names are cut to 75 characters.
    text.resize(75, ' ');
    return text;
}

pid_t startKelvoran(const std::string& folder, const std::vector<std::string>& arguments, const std::string& outPath,
                    const std::string& errPath, const RunLimits& limits) {
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child != 0) return child;
    // Both files are opened before chdir, so their paths resolve as the caller gave them. Any
    // setup failure ends the child with _exit(127), which skips the copied parent's exit handlers
    // and buffers.
    int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (limits.addressSpaceBytes != 0) {
        const rlimit limit{limits.addressSpaceBytes, limits.addressSpaceBytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    // Groups are dropped and the group is set before setuid, since an ordinary user could no
    // longer change them.
    if (limits.groupId >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(limits.groupId)) != 0)) {
        _exit(127);
    }
    if (limits.userId >= 0 && setuid(static_cast<uid_t>(limits.userId)) != 0) _exit(127);
    std::vector<char*> argv;
    std::string program = KELVORAN_BINARY;
    argv.push_back(program.data());
    // execv needs writable char pointers, so the arguments are copied, and the program path is
    // passed as argument 0.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

RunResult runKelvoran(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& inputFiles,
                      const std::function<void(const std::string& folder)>& setup, const RunLimits& limits) {
    TemporaryFolder work;
    TemporaryFolder capture;
    for (const auto& [name, bytes] : inputFiles) writeFile(work.file(name), bytes);
    if (setup) setup(work.path());

    const pid_t child = startKelvoran(work.path(), arguments, capture.file("stdout"), capture.file("stderr"), limits);
    int status = 0;
    waitpid(child, &status, 0);

    RunResult result;
    result.out = readFile(capture.file("stdout"));
    result.err = readFile(capture.file("stderr"));
    // The status byte is read as signed, so 255 becomes -1. A run ended by a signal reports 1000
    // plus the signal number, for example 1009 for SIGKILL.
    result.exitCode = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000 + WTERMSIG(status);
    for (const auto& entry : fs::directory_iterator(work.path())) {
        const std::string name = entry.path().filename().string();
        if (inputFiles.count(name) != 0) continue;
        // A link that loops is no file: no exception for it.
        std::error_code error;
        // is_regular_file follows links, so the symlink test keeps links to files out. Input names
        // are skipped even if the program rewrote them.
        if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
            result.files[name] = readFile(entry.path().string());
        }
    }
    return result;
}

}  // namespace kelvoran::testing

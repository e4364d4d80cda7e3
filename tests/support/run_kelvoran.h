#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Defined in builds with AddressSanitizer, which reserves more address space
// than the tests' memory limits allow.
#if defined(__SANITIZE_ADDRESS__)
#define KELVORAN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVORAN_TEST_ASAN 1
#endif
#endif

namespace kelvoran::testing {

// What one run of the built program did.
struct RunResult {
    std::string out;
    std::string err;
    int exitCode = 0;                          // as the program returned it: -1, not 255
    std::map<std::string, std::string> files;  // every file in the folder afterwards that was not an input
};

// Limits placed on the child process before it starts the program.
struct RunLimits {
    // Address space (RLIMIT_AS) in bytes; 0 keeps the inherited limit. Use it
    // to make large allocations fail. It cannot be combined with
    // AddressSanitizer, which reserves terabytes of address space at start.
    unsigned long long addressSpaceBytes = 0;
    // Run as this user and group (a test running as root needs an ordinary
    // user to see permissions refused); -1 keeps the test's own.
    int userId = -1;
    int groupId = -1;
};

// Whether err ends as a run that ran out of memory ends: "Error: not enough
// memory for " and the stage it was in.
inline bool saysOutOfMemory(const std::string& err) {
    for (const char* stage : {"reading", "statements", "pooling", "tree search", "writing"}) {
        if (err.ends_with(std::string("Error: not enough memory for ") + stage + "\n")) return true;
    }
    return false;
}

// Starts the built kelvoran in folder, its standard output and error going to
// the given files, and returns at once with its process id.
pid_t startKelvoran(const std::string& folder, const std::vector<std::string>& arguments, const std::string& outPath,
                    const std::string& errPath, const RunLimits& limits = {});

// Runs the built kelvoran with the given arguments (argument 0 excluded) in a
// fresh temporary folder holding the given input files (name -> bytes), then
// removes the folder. Symlinks and folders can be made beforehand with setup,
// which receives the folder's path.
RunResult runKelvoran(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& inputFiles = {},
                      const std::function<void(const std::string& folder)>& setup = nullptr,
                      const RunLimits& limits = {});

// A fresh temporary folder, removed when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The four lines every run starts with.
inline const std::string kBanner =
    "KELVORAN: Three-item statement matrix builder utility\n"
    "Idea and algorithms: the KELVORAN authors\n"
    "Implementation: the KELVORAN developers\n"
    "Contact: see README.md of this distribution\n";

// Expects exactly the expected files with exactly their bytes, naming each
// missing, unexpected or different file.
void expectFiles(const std::map<std::string, std::string>& written, const std::map<std::string, std::string>& expected);

// "name" padded with blanks to the 75 characters of an output name.
std::string padded(const std::string& name);

}  // namespace kelvoran::testing

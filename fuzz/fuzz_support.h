#pragma once

// Shared pieces of the fuzz targets: a private scratch folder per process,
// console capture, and the input kinds and options picked from input bytes.

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/report.h"
#include "core/kinds.h"
#include "core/matrix.h"

namespace kelvoran::fuzz {

inline constexpr std::array<const char*, 7> kInputOptions = {"-ib", "-iint", "-iom", "-ium", "-idna", "-ip", "-imixed"};
inline constexpr std::array<const char*, 4> kOutputOptions = {"-ob", "-om", "-odna", "-op"};

// Stops the fuzzer with a message; libFuzzer saves the input that led here.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
    std::abort();
}

#define KELVORAN_FUZZ_CHECK(condition, what)                         \
    do {                                                             \
        if (!(condition)) ::kelvoran::fuzz::finding(std::string(what)); \
    } while (false)

// A scratch folder made once per process and emptied after every input.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvoran-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) finding("mkdtemp failed");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }

    void write(std::string_view name, std::string_view bytes) const {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) finding("cannot write scratch file");
    }

    std::string read(std::string_view name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }

    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }

private:
    std::string path_;
};

// Both console streams of a run, captured.
struct CapturedConsole {
    std::ostringstream out;
    std::ostringstream err;
    StreamReport report{out, err};
};

// An argument vector from a list of arguments (argument 0 included).
inline const char* const* argumentVector(const std::vector<std::string>& arguments,
                                         std::vector<const char*>& storage) {
    storage.clear();
    for (const std::string& argument : arguments) storage.push_back(argument.c_str());
    storage.push_back(nullptr);
    return storage.data();
}

}  // namespace kelvoran::fuzz

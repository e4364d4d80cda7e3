#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvoran {

class Converter;

// An output file, created or truncated. Any failure to create, write or close
// it reports "Cannot write output file: " and ends the run: a half-written
// file must never pass for a finished one.
class OutputFile {
public:
    OutputFile(const Converter& converter, std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void close();

private:
    [[noreturn]] void fail();

    const Converter& converter_;
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace kelvoran

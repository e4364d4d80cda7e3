#pragma once

#include <string>

#include "output/output_file.h"

namespace kelvoran {

// A line of millions of entries (a CSV header, a weights block) built in
// pieces of about a megabyte, each written out as it fills.
class ChunkedText {
public:
    explicit ChunkedText(OutputFile& file) : file_(file) {}
    std::string& text() { return chunk_; }
    void writeIfFull() {
        if (chunk_.size() < kPieceBytes) return;
        file_.write(chunk_);
        chunk_.clear();
    }
    void finish() {
        file_.write(chunk_);
        chunk_.clear();
    }

private:
    static constexpr std::size_t kPieceBytes = 1u << 20;
    OutputFile& file_;
    std::string chunk_;
};

}  // namespace kelvoran

#pragma once

// Reads one matrix file in-process, the way the run driver starts a run, and
// keeps the Converter, its console output and the exit code for inspection.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "input/matrix_reader.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {

class MatrixReading {
public:
    // Reads a file named m.txt holding exactly these bytes.
    explicit MatrixReading(const std::string& bytes, const std::vector<std::string>& options = {}) {
        // One folder for every reading of the process, and a new file each
        // time: making a folder, or truncating a file that has been written,
        // costs far more than reading a small file.
        static const TemporaryFolder folder;
        const std::string path = folder.file("m.txt");
        writeFile(path, bytes);
        read(path, options);
        std::remove(path.c_str());
    }

    struct AtPath {
        std::string path;
    };
    // Reads whatever is found at the path (a folder, a missing file, ...).
    MatrixReading(const AtPath& at, const std::vector<std::string>& options = {}) { read(at.path, options); }

    MatrixReading(const MatrixReading&) = delete;
    MatrixReading& operator=(const MatrixReading&) = delete;

    Converter& converter() { return *converter_; }
    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }
    // Set when the reader ended the run.
    std::optional<int> exitCode() const { return exitCode_; }

    // The decoded rows of the taxa read.
    std::vector<std::vector<int>> rows() const {
        std::vector<std::vector<int>> list;
        for (int i = 0; i < converter_->taxonCount; ++i) {
            const auto& row = converter_->sourceRows[static_cast<std::size_t>(i)];
            list.emplace_back(row.begin(), row.end());
        }
        return list;
    }

    // The names as the writers see them: entries 0 to outputTaxonCount - 1.
    std::vector<std::string> names() const {
        return {converter_->taxonNames.begin(), converter_->taxonNames.begin() + converter_->outputTaxonCount};
    }

private:
    void read(const std::string& path, const std::vector<std::string>& options) {
        std::vector<const char*> argv = {"kelvoran", path.c_str()};
        for (const std::string& option : options) argv.push_back(option.c_str());
        converter_ = std::make_unique<Converter>(static_cast<int>(argv.size()), argv.data(), Console{&out_, &err_});
        // The run driver resets the counts before it reads.
        converter_->characterCount = converter_->taxonCount = converter_->outputTaxonCount = 0;
        try {
            readMatrix(*converter_);
        } catch (const ExitRequest& request) {
            exitCode_ = request.code;
        }
    }

    std::ostringstream out_;
    std::ostringstream err_;
    std::unique_ptr<Converter> converter_;
    std::optional<int> exitCode_;
};

}  // namespace kelvoran::testing

#pragma once

// Reads one matrix file in-process, the way a conversion starts, and keeps
// the matrix, the console output and the exit code for inspection.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "cli/command_line.h"
#include "input/input_file.h"
#include "output/output_names.h"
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

    const Matrix& matrix() const { return matrix_; }
    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }
    // Set when the reader ended the run.
    std::optional<int> exitCode() const { return exitCode_; }

    // The decoded rows of the taxa read.
    std::vector<std::vector<int>> rows() const {
        std::vector<std::vector<int>> list;
        for (const auto& row : matrix_.rows) list.emplace_back(row.begin(), row.end());
        return list;
    }

    // The names as the writers see them: 75 characters each, "Out" after
    // them with "-og".
    std::vector<std::string> names() const { return displayNames(matrix_, outRow_); }

private:
    void read(const std::string& path, const std::vector<std::string>& options) {
        std::vector<const char*> argv = {"kelvoran", path.c_str()};
        for (const std::string& option : options) argv.push_back(option.c_str());
        StreamReport report(out_, err_);
        ConvertOptions parsed;
        const Status status = parseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed, report);
        if (!status.ok()) {
            failed(status.code, status.message);
            return;
        }
        outRow_ = parsed.outRow;
        try {
            matrix_ = readMatrix(MatrixSource{parsed.inputPath, parsed.input(), parsed.outgroupName}, report);
        } catch (const Failure& failure) {
            failed(failure.code, failure.message);
        }
    }

    // The failure's message is printed last on standard error, as the program prints it.
    void failed(int code, const std::string& message) {
        if (!message.empty()) err_ << message << '\n';
        exitCode_ = code;
    }

    std::ostringstream out_;
    std::ostringstream err_;
    Matrix matrix_;
    bool outRow_ = false;
    std::optional<int> exitCode_;
};

}  // namespace kelvoran::testing

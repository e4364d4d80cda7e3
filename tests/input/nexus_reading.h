#pragma once

// Reads NEXUS bytes or a NEXUS file in-process with readNexusMatrix and keeps
// the matrix, the exit code and standard error; and reads the semicolon-text
// equivalents of the fixtures.
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "input/nexus_reader.h"
#include "input/state_decoding.h"
#include "input/text_mode_file.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {

struct NexusReading {
    std::optional<Matrix> matrix;
    std::optional<int> exitCode;
    std::string out;
    std::string err;
};

inline NexusReading readNexusAt(const std::string& path, InputType kind) {
    NexusReading reading;
    std::ostringstream out;
    std::ostringstream err;
    TextModeFile file;
    if (!file.open(path)) {
        reading.err = "cannot open " + path;
        return reading;
    }
    StreamReport report(out, err);
    try {
        reading.matrix = readNexusMatrix(file, kind, report);
    } catch (const Failure& failure) {
        reading.exitCode = failure.code;
        err << failure.message << '\n';
    }
    reading.out = out.str();
    reading.err = err.str();
    return reading;
}

inline NexusReading readNexus(const std::string& bytes, InputType kind = InputType::UnorderedMultistate) {
    static const TemporaryFolder folder;
    const std::string path = folder.file("m.nex");
    writeFile(path, bytes);
    return readNexusAt(path, kind);
}

inline std::string fixturePath(const std::string& name) {
    return std::string(KELVORAN_SOURCE_DIR) + "/tests/fixtures/nexus/" + name;
}

// The matrix a semicolon-text file describes, decoded as the text reader
// decodes a field: a number for the numeric kinds, a symbol otherwise, "?"
// missing.
inline Matrix matrixOfText(const std::string& text, InputType kind) {
    Matrix matrix;
    const SymbolValues symbolValues = buildSymbolValues(kStateSymbols);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ';')) fields.push_back(field);
        matrix.names.push_back(fields[0]);
        std::vector<std::int8_t> row;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (fields[i] == "?") {
                row.push_back(-1);
            } else if (isNumericInput(kind)) {
                row.push_back(static_cast<std::int8_t>(std::stoi(fields[i])));
            } else {
                row.push_back(static_cast<std::int8_t>(symbolValues[fields[i][0]]));
            }
        }
        matrix.characterCount = static_cast<std::int32_t>(row.size());
        matrix.rows.push_back(std::move(row));
    }
    return matrix;
}

// A name with its blanks written as "_", as the text equivalents spell it.
inline std::string underscored(std::string name) {
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

}  // namespace kelvoran::testing

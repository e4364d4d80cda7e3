#pragma once

// The source matrix of a run, as the statement stage takes it: read, its
// characters chosen ("-chars=", "-exclude=", the file's exclusions), its
// input kind settled (given, or from a NEXUS file's DATATYPE), and its
// ordered characters recoded into binary columns.

#include <cstdint>
#include <vector>

#include "converter/run.h"
#include "input/input_file.h"
#include "statements/ordered_recoding.h"
#include "statements/statement_plan.h"

namespace kelvoran {

// How the columns handed to the statement stage relate to the characters
// the user numbers: each column's source character (from 0) and how many
// there are. Empty columns: one column per character, in order.
struct CharacterNumbering {
    std::vector<std::int32_t> sourceOfColumn;
    std::size_t sourceCount = 0;
    const std::vector<std::int32_t>* columns() const { return sourceOfColumn.empty() ? nullptr : &sourceOfColumn; }
};

// The source matrix with the characters that take part, and its settled kind.
struct PreparedSource {
    SourceMatrix source;
    InputType kind;
    std::vector<bool> ordered;  // mixed input: per kept character
    CharacterNumbering numbering;
};

// Reads the source matrix, keeps the characters chosen, settles the input
// kind (setting run.options.inputType) and reports all that.
PreparedSource prepareSource(Run& run);

// The columns the statements are built from. Ordered input is mixed input
// whose every character is ordered; its recoded matrix is written to the
// ".bin" file, which the other files are named after.
struct SourceColumns {
    RecodedMatrix columns;  // without recoding: the kept characters as read
    InputType kind;
    bool orderedInput() const { return kind == InputType::OrderedMultistate; }
    StatementInput statementInput() const;
};

// Takes the prepared matrix (releasing it) and recodes its ordered characters.
SourceColumns columnsToConvert(PreparedSource prepared);

}  // namespace kelvoran

/*
 * Prints what a run of its own would print while recoding ordered multistate input into binary
 * columns, and writes the recoded matrix when binPath is given. It first checks that the disk has
 * room for that file. It then builds an OutputStage with no output formats whose recoded buffer is
 * reserved, lists the source character of each output column, and writes the rows through that
 * stage. Finally it adds the file to the run's summary. Without a path only the report lines are
 * printed.
 */
#include "converter/recoded_file.h"

#include <optional>

#include "core/printable.h"
#include "output/disk_space.h"
#include "output/output_stage.h"

namespace kelvoran {

void reportRecoding(Run& run, const RecodedMatrix& recoded, const std::optional<std::string>& binPath) {
    std::ostream& out = run.report.out();
    const Matrix& m = recoded.matrix;
    const std::int64_t columns = m.characterCount;
    // The taxon count reported for output has one more row than the matrix when options.outRow is
    // set.
    const int outputTaxa = m.taxonCount() + (run.options.outRow ? 1 : 0);
    out << "Output matrix dimensions: characters: " << columns << ", taxa: " << outputTaxa << std::endl;
    if (binPath) {
        // Room is checked before the stage reserves its buffer and before any row is written.
        ensureRoomFor({{*binPath, recodedFileBytes(*binPath, m.names, m.nexusNames, columns)}}, freeBytesIn,
                      run.options.pool);
    }
    out << "Reserving memory for the output matrix" << std::endl;
    std::optional<OutputStage> stage;
    if (binPath) {
        stage.emplace(std::vector<OutputFormat>{}, columns, run.nameWarnings, RecodedMatrixBuffer::Reserved,
                      run.options.cancel);
    }
    out << "Converting ordered multistate to binary..." << std::endl;
    out << "source column numbers" << std::endl;
    std::string list;
    for (std::int32_t source : recoded.sourceCharacterOfColumn) list.append(std::to_string(source)).append(" ");
    out << list << std::endl;
    out << "Conversion successful. " << std::endl;
    if (binPath) {
        out << "Writing output files..." << std::endl;
        BinaryMatrixRows rows(m);
        stage->writeRecoded(*binPath, rows, m.names, m.nexusNames, run.report);
        run.summary.files.push_back(*binPath);
        out << "Source file: " << printable(*binPath) << std::endl;
    }
    // Printed last, with the recoded column count, as the opening lines of a run that reads the
    // written file back would show it.
    out << "Source matrix dimensions: characters: " << columns << ", taxa: " << m.taxonCount() << std::endl;
}

}  // namespace kelvoran

#include <cstring>
#include <vector>

#include "converter/converter.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/row_source.h"
#include "output/row_writer.h"

namespace kelvoran {

void writePhylip(const Converter& converter, RowSource& rows, const std::vector<std::string>& names,
                 const std::string& fileName) {
    OutputFile file(converter, fileName);
    file.write(std::to_string(rows.rowCount()) + " " + std::to_string(rows.columnCount()) + "\r\n");
    writeNamedRows(file, rows, names, rows.rowCount(), ' ', converter.rowBuffers.line);
    file.close();
}

}  // namespace kelvoran

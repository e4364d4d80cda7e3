// Lists the statements of a matrix, then converts it into a folder:
// consumer MATRIX OUTPUT_FOLDER. Fails unless both agree on the column count.
#include <kelvoran/kelvoran.h>

#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    kelvoran::ConvertOptions options;
    options.inputPath = argv[1];
    options.outputDir = argv[2];
    std::ostringstream out, err;
    kelvoran::StreamReport report(out, err);
    kelvoran::StatementTable table;
    kelvoran::ConversionSummary summary;
    kelvoran::Status status = kelvoran::checkOptions(options, report);
    if (status.ok()) status = kelvoran::listStatements(options, report, table);
    if (status.ok()) status = kelvoran::convert(options, report, &summary);
    if (!status.ok()) {
        std::cerr << status.message << '\n';
        return 1;
    }
    if (static_cast<std::int64_t>(table.pairFirst.size()) != summary.statementColumns) {
        std::cerr << "listed " << table.pairFirst.size() << " statements, converted " << summary.statementColumns
                  << '\n';
        return 1;
    }
    std::cout << kelvoran::version() << ": " << summary.statementColumns << " statements\n";
    return 0;
}

/*
 * Only when standard error is a terminal: each written path, made printable, with its size from
 * stat.
 */
#include "cli/written_files.h"

#include <sys/stat.h>

#include <ostream>

#include "core/printable.h"

namespace kelvoran {

void reportWrittenFiles(const ConversionSummary& summary, Report& report) {
    if (!report.errIsTerminal()) return;
    for (const std::string& path : summary.files) {
        struct stat info {};
        report.err() << "Wrote " << printable(path);
        // A path that stat cannot read is still listed, only without a size.
        if (::stat(path.c_str(), &info) == 0) report.err() << " (" << info.st_size << " bytes)";
        report.err() << '\n';
    }
    report.err().flush();
}

}  // namespace kelvoran

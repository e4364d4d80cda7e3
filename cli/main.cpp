#include <iostream>

#include "cli/command_line.h"
#include "cli/signal_cleanup.h"
#include "cli/written_files.h"
#include "core/kelvoran.h"

namespace {

// The failure's message is printed once, here, on standard error.
int finish(const kelvoran::Status& status) {
    if (!status.message.empty()) std::cerr << status.message << std::endl;
    return status.code;
}

}  // namespace

int main(int argc, char** argv) {
    const kelvoran::Request request = kelvoran::requestOf(argc, argv);
    // The version alone, one line, for scripts that read it.
    if (request == kelvoran::Request::Version) {
        std::cout << kelvoran::version() << std::endl;
        return 0;
    }
    std::cout << "KELVORAN: Three-item statement matrix builder utility" << std::endl;
    std::cout << "Idea and algorithms: the KELVORAN authors" << std::endl;
    std::cout << "Implementation: the KELVORAN developers" << std::endl;
    std::cout << "Contact: see README.md of this distribution" << std::endl;
    if (request == kelvoran::Request::Help) {
        kelvoran::printHelp(std::cout);
        return 0;
    }
    kelvoran::StreamReport report;
    kelvoran::ConvertOptions options;
    const kelvoran::Status parsed = kelvoran::parseCommandLine(argc, argv, options, report);
    if (!parsed.ok()) return finish(parsed);
    const kelvoran::SignalCleanup signals;
    options.cancel = signals.cancelFlag();
    kelvoran::ConversionSummary summary;
    const kelvoran::Status status = kelvoran::convert(options, report, &summary);
    signals.reraiseIfSignalled();
    if (status.ok()) kelvoran::reportWrittenFiles(summary, report);
    return finish(status);
}

#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/process_group.h"
#include "cli/signal_cleanup.h"
#include "cli/written_files.h"
#include "core/kelvoran.h"
#include "core/printable.h"

namespace {

// How the run ends: under mpirun every process learns the first failure of
// any of them; process 0 prints the failure's message once, on standard error.
int finish(kelvoran::Status status, kelvoran::ProcessGroup* group) {
    if (group != nullptr && !group->settled()) status = group->finish(status);
    const bool leader = group == nullptr || group->rank() == 0;
    // Command-line errors quote the arguments, which may hold control characters.
    if (leader && !status.message.empty()) std::cerr << kelvoran::printableLines(status.message) << std::endl;
    return status.code;
}

int run(int argc, char** argv, kelvoran::ProcessGroup* group) {
    // First of all: the banner's first line to a closed pipe would otherwise
    // end the process before it has read a single option.
    const kelvoran::SignalCleanup signals;
    // Processes other than the first share the work silently.
    std::ostream silent(nullptr);
    const bool leader = group == nullptr || group->rank() == 0;
    std::ostream& console = leader ? std::cout : silent;
    const kelvoran::Request request = kelvoran::requestOf(argc, argv);
    // The version alone, one line, for scripts that read it.
    if (request == kelvoran::Request::Version) {
        console << kelvoran::version() << std::endl;
        return finish({}, group);
    }
    console << "KELVORAN: Three-item statement matrix builder utility" << std::endl;
    console << "Idea and algorithms: the KELVORAN authors" << std::endl;
    console << "Implementation: the KELVORAN developers" << std::endl;
    console << "Contact: see README.md of this distribution" << std::endl;
    if (request == kelvoran::Request::Help) {
        kelvoran::printHelp(console);
        return finish({}, group);
    }
    std::unique_ptr<kelvoran::StreamReport> report = leader ? std::make_unique<kelvoran::StreamReport>()
                                                            : std::make_unique<kelvoran::StreamReport>(silent, silent);
    kelvoran::ConvertOptions options;
    const kelvoran::Status parsed = kelvoran::parseCommandLine(argc, argv, options, *report);
    if (!parsed.ok()) return finish(parsed, group);
    if (group != nullptr) {
        options.distributor = group;
        if (options.threads == 0) options.threads = group->defaultThreads();
    }
    options.cancel = signals.cancelFlag();
    kelvoran::ConversionSummary summary;
    const kelvoran::Status status = kelvoran::convert(options, *report, &summary);
    signals.reraiseIfSignalled();
    if (status.ok()) kelvoran::reportWrittenFiles(summary, *report);
    return finish(status, group);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: MPI may take its own arguments out of argv.
    const std::unique_ptr<kelvoran::ProcessGroup> group = kelvoran::joinProcessGroup(argc, argv);
    return run(argc, argv, group.get());
}

// Converts one matrix file with the kelvoran library, as the program would
// with "-phy -nex": convert_file MATRIX [OUTPUT_FOLDER]
#include <kelvoran/kelvoran.h>

#include <iostream>

namespace {

// Keeps the run's progress lines to itself and passes warnings on.
class WarningsOnly : public kelvoran::Report {
public:
    void write(Stream stream, std::string_view text) override {
        if (stream == Stream::Err) std::cerr << text;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: convert_file MATRIX [OUTPUT_FOLDER]\n";
        return 2;
    }
    kelvoran::ConvertOptions options;
    options.inputPath = argv[1];
    if (argc == 3) options.outputDir = argv[2];
    options.setWrites(kelvoran::OutputFormat::Phylip, true);
    options.setWrites(kelvoran::OutputFormat::Nexus, true);

    WarningsOnly report;
    kelvoran::ConversionSummary summary;
    kelvoran::Status status = kelvoran::checkOptions(options, report);
    if (status.ok()) status = kelvoran::convert(options, report, &summary);
    if (!status.ok()) {
        std::cerr << status.message << '\n';
        return 1;
    }
    std::cout << summary.taxa << " taxa, " << summary.sourceCharacters << " characters, "
              << summary.statementColumns << " statements\n";
    for (const std::string& file : summary.files) std::cout << "wrote " << file << '\n';
    return 0;
}

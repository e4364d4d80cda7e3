#include "converter/output_paths.h"

#include <filesystem>
#include <system_error>

#include "output/output_file.h"
#include "output/output_formats.h"
#include "output/output_stage.h"
#include "output/tree_files.h"

namespace kelvoran {

std::string outputBasePath(const ConvertOptions& options) {
    if (!options.outputDir) return options.inputPath;
    const std::size_t slash = options.inputPath.rfind('/');
    const std::string fileName = slash == std::string::npos ? options.inputPath : options.inputPath.substr(slash + 1);
    std::string folder = *options.outputDir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + fileName;
}

std::string recodedMatrixPath(const std::string& basePath) { return basePath + ".bin"; }

std::vector<std::string> outputPathsOf(const ConvertOptions& o) {
    std::vector<std::string> paths;
    std::string basePath = outputBasePath(o);
    // Only a kind given as -iom has a second run: a file's own types are read as mixed input, in one run.
    if (o.inputType == InputType::OrderedMultistate) {
        basePath = recodedMatrixPath(basePath);
        paths.push_back(basePath);
    }
    for (OutputFormat format : filesToWrite(o)) {
        paths.push_back(outputFilePath(basePath, format));
        if (format == OutputFormat::Phylip && o.strict) paths.push_back(basePath + std::string(kNamesFileSuffix));
    }
    if (o.tree != TreeSearch::Off) {
        for (const char* suffix : {kTreesSuffix, kConsensusSuffix, kFitSuffix}) paths.push_back(basePath + suffix);
    }
    return paths;
}

void prepareOutputFiles(const ConvertOptions& o) {
    if (o.outputDir && !o.outputDir->empty()) {
        // A folder that cannot be made is reported by the check of its first file.
        std::error_code ignored;
        std::filesystem::create_directories(*o.outputDir, ignored);
    }
    for (const std::string& path : outputPathsOf(o)) checkOutputFile(path);
}

}  // namespace kelvoran

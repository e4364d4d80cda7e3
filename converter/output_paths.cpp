#include "converter/output_paths.h"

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

}  // namespace kelvoran

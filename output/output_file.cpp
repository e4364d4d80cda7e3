#include "output/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "converter/converter.h"

namespace kelvoran {

OutputFile::OutputFile(const Converter& converter, std::string path)
    : converter_(converter), path_(std::move(path)) {
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) fail();
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void OutputFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(descriptor_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail();
        }
        if (written == 0) fail();
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::close() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) fail();
}

void OutputFile::fail() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    failWith(converter_.err(), "Cannot write output file: " + path_, exit_code::kCannotWriteOutput);
}

}  // namespace kelvoran

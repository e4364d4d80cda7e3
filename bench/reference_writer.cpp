// The physical limit for writing a statement matrix on this machine: writes a
// file of the same shape and size as kelvoran's PHYLIP output (a header line,
// then per row a 75-character name, a separator, the cells and CR LF) with one
// write() per row from a buffer that is ready before the first write. No
// program can produce those bytes faster than this, so the ladder reports
// kelvoran's time as a ratio to it.
//
//   kelvoran_reference_writer FILE ROWS COLUMNS [CELL_BYTES]
//
// CELL_BYTES is 1 for PHYLIP and NEXUS rows ("01?"), 2 for CSV rows ("0,1,?,").

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNameWidth = 75;

void writeAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            std::perror("write");
            std::exit(1);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: kelvoran_reference_writer FILE ROWS COLUMNS [CELL_BYTES]\n");
        return 2;
    }
    const long rows = std::atol(argv[2]);
    const long long columns = std::atoll(argv[3]);
    const int cellBytes = argc == 5 ? std::atoi(argv[4]) : 1;
    if (rows < 0 || columns < 0 || (cellBytes != 1 && cellBytes != 2)) {
        std::fprintf(stderr, "bad ROWS, COLUMNS or CELL_BYTES\n");
        return 2;
    }

    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(cellBytes);
    std::vector<char> line(kNameWidth + 1 + cells + 2, ' ');
    line[kNameWidth] = cellBytes == 1 ? ' ' : ',';
    for (std::size_t k = 0; k < cells; ++k) {
        line[kNameWidth + 1 + k] = cellBytes == 2 && k % 2 == 1 ? ',' : "01??"[k % 4];
    }
    line[line.size() - 2] = '\r';
    line.back() = '\n';

    const int descriptor = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string header = std::to_string(rows) + " " + std::to_string(columns) + "\r\n";
    writeAll(descriptor, header.data(), header.size());
    for (long r = 0; r < rows; ++r) {
        const std::string name = std::to_string(r + 1);
        line[0] = 't';
        name.copy(line.data() + 1, name.size());
        writeAll(descriptor, line.data(), line.size());
    }
    if (::close(descriptor) != 0) {
        std::perror("close");
        return 1;
    }
    return 0;
}

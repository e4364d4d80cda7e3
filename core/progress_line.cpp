#include "core/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

namespace kelvoran {
namespace {

// A terminal that cannot go back to the start of a row or clear it.
bool dumbTerminal() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

std::size_t terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace

ProgressLine::ProgressLine(Report& report) : report_(report), allowed_(report.errIsTerminal() && !dumbTerminal()) {
    if (allowed_) columns_ = terminalColumns();
}

void ProgressLine::show(std::string_view text) {
    if (!allowed_) return;
    // The last column left free: a terminal that wraps on it would start a row.
    if (columns_ > 0 && text.size() >= columns_) text = text.substr(0, columns_ - 1);
    report_.err() << '\r' << text << "\033[K" << std::flush;
    drawn_ = true;
}

void ProgressLine::erase() {
    if (drawn_) report_.err() << "\r\033[K" << std::flush;
    drawn_ = false;
}

}  // namespace kelvoran

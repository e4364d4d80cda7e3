#pragma once

#include <string_view>

#include "core/report.h"

namespace kelvoran {

// The one line of progress on a terminal's error stream: redrawn in place,
// erased when done (or when destroyed). Drawn only where the report says the
// error stream is a terminal, so captured output never holds it.
class ProgressLine {
public:
    explicit ProgressLine(Report& report) : report_(report), allowed_(report.errIsTerminal()) {}
    ~ProgressLine() { erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool allowed() const { return allowed_; }
    void show(std::string_view text) {
        if (!allowed_) return;
        report_.err() << '\r' << text << std::flush;
        drawn_ = true;
    }
    void erase() {
        if (drawn_) report_.err() << "\r\033[K" << std::flush;
        drawn_ = false;
    }

private:
    Report& report_;
    bool allowed_;
    bool drawn_ = false;
};

}  // namespace kelvoran

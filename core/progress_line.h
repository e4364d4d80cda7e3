#pragma once

#include <cstddef>
#include <string_view>

#include "core/report.h"

namespace kelvoran {

// The one line of progress on a terminal's error stream: redrawn in place,
// erased when done (or when destroyed). Drawn only where the report says the
// error stream is a terminal that can move its cursor (TERM is not "dumb"),
// so captured output never holds it.
class ProgressLine {
public:
    explicit ProgressLine(Report& report);
    ~ProgressLine() { erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool allowed() const { return allowed_; }
    // Cut to the terminal's width (a line that wraps cannot be redrawn from
    // its start), the rest of the row cleared of a longer line drawn before.
    void show(std::string_view text);
    void erase();

private:
    Report& report_;
    bool allowed_;
    std::size_t columns_ = 0;  // 0: the width is not known
    bool drawn_ = false;
};

}  // namespace kelvoran

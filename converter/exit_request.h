#pragma once

#include <ostream>
#include <string_view>

namespace kelvoran {

// Thrown to end the process with a given exit code after the message has been
// written. Deliberately not derived from std::exception, so the run driver's
// handler for library exceptions never swallows it; only main() catches it.
struct ExitRequest {
    int code;
};

// Exit codes of the process.
namespace exit_code {
inline constexpr int kUsage = -1;
inline constexpr int kUnsupportedOption = -2;
inline constexpr int kCannotOpenInput = -3;
inline constexpr int kTooFewLines = -4;
inline constexpr int kLineTooLong = -5;
inline constexpr int kUndecodableSymbol = -6;
inline constexpr int kIllegalValue = -7;
inline constexpr int kLengthMismatch = -8;
inline constexpr int kTooManyTaxa = -9;
inline constexpr int kRunError = -10;
inline constexpr int kCannotWriteOutput = -11;
inline constexpr int kCannotReadNexus = -12;
}  // namespace exit_code

// Writes one message line, flushes, and ends the run with the given code.
[[noreturn]] inline void failWith(std::ostream& stream, std::string_view message, int code) {
    stream << message << '\n';
    stream.flush();
    throw ExitRequest{code};
}

}  // namespace kelvoran

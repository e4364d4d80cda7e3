/*
 * Report's out() and err() streams write through an unbuffered streambuf that hands each piece to
 * the report's virtual write() and, on flush, its flush(), so a subclass decides where text goes.
 * StreamReport is that subclass for two host std::ostreams, std::cout and std::cerr by default.
 */
#include "core/report.h"

#include <unistd.h>

#include <iostream>
#include <streambuf>

namespace kelvoran {

// Hands every piece written to a report's stream straight on, unbuffered, so
// the host's own streams decide the buffering as they would for the program.
// Internal to the library, though nested in an exported class.
class __attribute__((visibility("hidden"))) Report::Forwarder : public std::streambuf {
public:
    Forwarder(Report& report, Report::Stream stream) : report_(report), stream_(stream) {}

protected:
    int_type overflow(int_type c) override {
        // An overflow with EOF carries no character: not_eof() reports success without writing
        // anything.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        report_.write(stream_, std::string_view(&ch, 1));
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        report_.write(stream_, std::string_view(text, static_cast<std::size_t>(count)));
        // The whole count is reported as taken; the host stream's own state is not read back here.
        return count;
    }
    int sync() override {
        report_.flush(stream_);
        return 0;
    }

private:
    Report& report_;
    Report::Stream stream_;
};

Report::Report()
    : outBuffer_(std::make_unique<Forwarder>(*this, Stream::Out)),
      errBuffer_(std::make_unique<Forwarder>(*this, Stream::Err)),
      out_(std::make_unique<std::ostream>(outBuffer_.get())),
      err_(std::make_unique<std::ostream>(errBuffer_.get())) {}

Report::~Report() = default;

std::ostream& Report::out() { return *out_; }
std::ostream& Report::err() { return *err_; }

StreamReport::StreamReport() : StreamReport(std::cout, std::cerr) {}
StreamReport::StreamReport(std::ostream& out, std::ostream& err) : outStream_(&out), errStream_(&err) {}

// A StreamReport built on other streams, such as a fuzz target's captured string streams, never
// counts as a terminal, so ProgressLine draws nothing into them.
bool StreamReport::errIsTerminal() const { return errStream_ == &std::cerr && ::isatty(STDERR_FILENO) == 1; }

void StreamReport::write(Stream stream, std::string_view text) {
    (stream == Stream::Out ? *outStream_ : *errStream_).write(text.data(), static_cast<std::streamsize>(text.size()));
}

void StreamReport::flush(Stream stream) { (stream == Stream::Out ? *outStream_ : *errStream_).flush(); }

}  // namespace kelvoran

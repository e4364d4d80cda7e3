#include "support/tnt_reader.h"

#include <algorithm>
#include <cctype>

namespace kelvoran::testing {
namespace {

constexpr std::int64_t kLargestWeight = 1000;

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[at_]; }
    char take() { return atEnd() ? '\0' : text_[at_++]; }

    void skipSpace() {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Blanks and tabs, not line ends.
    void skipBlanks() {
        while (!atEnd() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }

    std::string word() {
        skipSpace();
        std::string w;
        while (!atEnd() && std::isalpha(static_cast<unsigned char>(text_[at_]))) {
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_++])));
        }
        return w;
    }

    // A run of characters up to white space or ";".
    std::string token() {
        std::string t;
        while (!atEnd() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != ';') {
            t += text_[at_++];
        }
        return t;
    }

    long long integer(const char* what) {
        skipSpace();
        std::string digits;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[at_]))) digits += text_[at_++];
        if (digits.empty() || digits.size() > 18) fail(std::string("expected a whole number for ") + what);
        return std::stoll(digits);
    }

    void expect(char c, const char* where) {
        skipSpace();
        if (take() != c) fail(std::string("expected '") + c + "' " + where);
    }

    [[noreturn]] void fail(const std::string& message) const {
        throw TntReadError(message + " (at byte " + std::to_string(at_) + ")");
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A state symbol's number, or -1; "?" and "-" are missing and gap.
int stateOf(char symbol) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol)));
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'V') return c - 'A' + 10;
    return -1;
}

bool dataRead(const TntFile& file) {
    return std::find(file.commands.begin(), file.commands.end(), "xread") != file.commands.end();
}

void readMxram(Cursor& in, TntFile& file) {
    if (dataRead(file)) in.fail("mxram after the data");
    file.mxram = in.integer("mxram");
    in.expect(';', "after mxram");
}

void readNstates(Cursor& in, TntFile& file) {
    if (dataRead(file)) in.fail("nstates after the data");
    in.skipSpace();
    if (std::isalpha(static_cast<unsigned char>(in.peek())) && in.word() != "num") in.fail("nstates: only numbers");
    const long long n = in.integer("nstates");
    if (n < 2 || n > 32) in.fail("nstates out of 2..32");
    file.nstates = static_cast<int>(n);
    in.expect(';', "after nstates");
}

void readTaxname(Cursor& in, TntFile& file) {
    in.skipSpace();
    const char sign = in.take();
    if (sign == '+') {
        if (dataRead(file)) in.fail("taxname + after the data");
        file.nameLength = static_cast<int>(in.integer("taxname +"));
    } else if (sign != '=' && sign != '-') {
        in.fail("taxname takes +N, = or -");
    }
    in.expect(';', "after taxname");
}

void readXread(Cursor& in, TntFile& file) {
    if (dataRead(file)) in.fail("a second xread");
    in.skipSpace();
    if (in.peek() == '\'') {
        in.take();
        while (!in.atEnd() && in.peek() != '\'') file.comment += in.take();
        if (in.take() != '\'') in.fail("comment not closed");
    }
    file.characterCount = in.integer("the number of characters");
    file.taxonCount = static_cast<int>(in.integer("the number of taxa"));
    const int highestState = file.nstates == 0 ? 9 : file.nstates - 1;
    for (int t = 0; t < file.taxonCount; ++t) {
        in.skipSpace();
        if (in.peek() == ';') in.fail("fewer taxa than announced");
        std::string name = in.token();
        if (name.empty()) in.fail("a taxon without a name");
        if (name[0] == '&' || name[0] == '[' || name[0] == '\'') in.fail("a name TNT reads as syntax: " + name);
        if (static_cast<int>(name.size()) > file.nameLength) in.fail("name longer than the name length: " + name);
        in.skipBlanks();
        std::string row = in.token();
        if (static_cast<std::int64_t>(row.size()) != file.characterCount) {
            in.fail("row of " + name + " has " + std::to_string(row.size()) + " symbols");
        }
        for (char& symbol : row) {
            if (symbol == '?' || symbol == '-') continue;
            const int state = stateOf(symbol);
            if (state < 0 || state > highestState) in.fail("symbol '" + std::string(1, symbol) + "' beyond nstates");
            symbol = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol)));
        }
        file.names.push_back(std::move(name));
        file.rows.push_back(std::move(row));
    }
    in.expect(';', "after the last taxon");
    file.weights.assign(static_cast<std::size_t>(file.characterCount), 1);
    file.active.assign(static_cast<std::size_t>(file.characterCount), true);
}

void readCcode(Cursor& in, TntFile& file) {
    if (!dataRead(file)) in.fail("ccode before the data");
    long long weight = -1;
    int activity = 0;  // -1 deactivate, +1 activate
    bool sawColumn = false;
    for (;;) {
        in.skipSpace();
        const char c = in.peek();
        if (c == ';') {
            in.take();
            break;
        }
        if (c == '/') {
            in.take();
            weight = in.integer("a weight");
            if (weight > kLargestWeight) in.fail("weight beyond " + std::to_string(kLargestWeight));
        } else if (c == ']' || c == '[') {
            in.take();
            activity = c == ']' ? -1 : 1;
        } else if (c == '+' || c == '-') {
            in.take();
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            const long long first = in.integer("a column");
            long long last = first;
            if (in.peek() == '.') {
                in.take();
                last = in.integer("a range end");
                if (last < first) in.fail("range backwards");
            }
            if (last >= file.characterCount) in.fail("column beyond the matrix");
            for (long long j = first; j <= last; ++j) {
                if (weight >= 0) file.weights[static_cast<std::size_t>(j)] = weight;
                if (activity != 0) file.active[static_cast<std::size_t>(j)] = activity > 0;
            }
            sawColumn = true;
        } else {
            in.fail(std::string("ccode cannot read '") + c + "'");
        }
    }
    if (!sawColumn) in.fail("ccode without columns");
}

}  // namespace

TntFile readTnt(std::string_view text) {
    Cursor in(text);
    TntFile file;
    for (;;) {
        in.skipSpace();
        if (in.atEnd()) break;
        const std::string command = in.word();
        if (command.empty()) in.fail("expected a command");
        if (command == "mxram") {
            readMxram(in, file);
        } else if (command == "nstates") {
            readNstates(in, file);
        } else if (command == "taxname") {
            readTaxname(in, file);
        } else if (command == "xread") {
            readXread(in, file);
        } else if (command == "ccode") {
            readCcode(in, file);
        } else if (command == "proc") {
            in.expect('/', "after proc");
            in.expect(';', "after proc/");
            file.closedByProc = true;
            file.commands.push_back(command);
            in.skipSpace();
            if (!in.atEnd()) in.fail("text after proc/;");
            break;
        } else {
            in.fail("unknown command " + command);
        }
        file.commands.push_back(command);
    }
    if (!dataRead(file)) in.fail("no xread");
    return file;
}

}  // namespace kelvoran::testing

// Reading the command line into Options, in process: the settings it
// leaves, the console lines it writes (and which of them are flushed), and the
// exit code of every command line it refuses.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "cli/command_line.h"
#include "converter/output_paths.h"
#include "output/output_formats.h"

namespace kelvoran {
namespace {

// A string stream that counts how often it is flushed, so a test can tell a
// line that is flushed from one that only sits in the buffer.
class CountingBuffer : public std::stringbuf {
public:
    int flushes = 0;

protected:
    int sync() override {
        ++flushes;
        return std::stringbuf::sync();
    }
};

class CountingStream : public std::ostream {
public:
    CountingStream() : std::ostream(&buffer_) {}
    std::string text() const { return buffer_.str(); }
    int flushes() const { return buffer_.flushes; }

private:
    CountingBuffer buffer_;
};

struct Construction {
    CountingStream out;
    CountingStream err;
    std::optional<int> exitCode;  // set when construction ended the process
    std::optional<ConvertOptions> converter;
};

std::unique_ptr<Construction> constructFrom(const std::vector<const char*>& arguments) {
    auto result = std::make_unique<Construction>();
    std::vector<const char*> argv = arguments;
    argv.push_back(nullptr);
    StreamReport report(result->out, result->err);
    ConvertOptions options;
    const Status status = parseCommandLine(static_cast<int>(arguments.size()), argv.data(), options, report);
    if (status.ok()) {
        result->converter = std::move(options);
    } else {
        // As the program prints it.
        if (!status.message.empty()) result->err << status.message << std::endl;
        result->exitCode = status.code;
    }
    return result;
}

// The program name, the input file name, then the options.
std::unique_ptr<Construction> construct(const std::vector<std::string>& options, const std::string& input = "m.txt") {
    std::vector<const char*> arguments = {"kelvoran", input.c_str()};
    for (const std::string& option : options) arguments.push_back(option.c_str());
    return constructFrom(arguments);
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string word; in >> word;) list.push_back(word);
    return list;
}

const char* inputName(InputType type) {
    switch (type) {
        case InputType::Binary: return "Binary";
        case InputType::Integer: return "Integer";
        case InputType::OrderedMultistate: return "OrderedMultistate";
        case InputType::UnorderedMultistate: return "UnorderedMultistate";
        case InputType::DnaRna: return "DnaRna";
        case InputType::Protein: return "Protein";
        case InputType::Mixed: return "Mixed";
    }
    return "?";
}

const char* outputName(OutputType type) {
    switch (type) {
        case OutputType::Binary: return "Binary";
        case OutputType::Multistate: return "Multistate";
        case OutputType::DnaRna: return "DnaRna";
        case OutputType::Protein: return "Protein";
    }
    return "?";
}

// "<input kind> <output kind>" followed by the flags that are on, in a fixed
// order, so a table row reads like the settings it expects.
std::string settings(const ConvertOptions& c) {
    std::string text = std::string(inputName(c.input())) + " " + outputName(c.outputType);
    const std::array<std::pair<bool, const char*>, 7> flags = {{{c.uniquePerStatement, "mus"},
                                                                {c.fractionalWeights, "fw"},
                                                                {c.outRow, "og"},
                                                                {c.writes(OutputFormat::Phylip), "phy"},
                                                                {c.writes(OutputFormat::Nexus), "nex"},
                                                                {c.writes(OutputFormat::Csv), "csv"},
                                                                {c.recodedMatrixOnly, "bin"}}};
    for (const auto& [on, name] : flags) {
        if (on) text += std::string(" ") + name;
    }
    return text;
}

const std::string kUsage =
    "Version: 1.2\n"
    "Usage: kelvoran input_file [options (see below)]\n"
    "-ib   - input: binary (default)\n"
    "-iom  - input: ordered multistate\n"
    "-ium  - input: unordered multistate\n"
    "-idna - input: DNA/RNA\n"
    "-ip   - input: protein\n"
    "\n"
    "-m3   - method: 3-TS (default)\n"
    "\n"
    "-ob   - output: binary (default)\n"
    "-om   - output: multistate\n"
    "-odna - output: DNA/RNA\n"
    "-op   - output: protein\n"
    "\n"
    "-mus  - unique statements per input statement only (default: off)\n"
    "-fw   - print W fractional weights (default: off)\n"
    "-og   - print outgroup (default: off)\n"
    "\n"
    "-phy  - enable PHYLIP output (default: on if no other output selected)\n"
    "-nex  - enable NEXUS  output (default: off)\n"
    "-csv  - enable CSV    output (default: off)\n";

const std::string kWeightsDropped =
    "Fractional weighting cannot be done for ordered multistate characters, will be removed\n";
const std::string kOthersDisabled =
    "Multistate conversion output requested. All other output formats are disabled.\n";
const std::string kBadCombination = "Unsupported input and output format combination\n";

TEST(CommandLine, WithoutAnInputFileNamePrintsUsageLineByLineAndEndsWithMinusOne) {
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        std::vector<const char*> arguments;
        if (count == 1) arguments.push_back("kelvoran");
        auto c = constructFrom(arguments);
        ASSERT_TRUE(c->exitCode.has_value());
        EXPECT_EQ(*c->exitCode, -1);
        EXPECT_EQ(c->out.text(), kUsage);
        EXPECT_EQ(c->out.flushes(), 22);  // every line reaches the console on its own
        EXPECT_EQ(c->err.text(), "");
    }
}

TEST(CommandLine, PrintUsageWritesTheUsageText) {
    std::ostringstream out;
    printUsage(out);
    EXPECT_EQ(out.str(), kUsage);
}

TEST(CommandLine, FileNameAloneGivesTheDefaults) {
    auto c = construct({});
    ASSERT_FALSE(c->exitCode.has_value());
    const ConvertOptions& k = *c->converter;
    EXPECT_EQ(settings(k), "Binary Binary phy");
    EXPECT_EQ(c->out.text(), "");
    EXPECT_EQ(c->err.text(), "");
    EXPECT_FALSE(k.pool);
    EXPECT_FALSE(k.writes(OutputFormat::Tnt));
    EXPECT_FALSE(k.outgroupName.has_value());
}

TEST(CommandLine, DerivedNamesAppendToTheWholeInputName) {
    struct NameCase {
        std::string input;
        std::optional<std::string> outputDir;
        std::string csv, phylip, nexus, tnt, weights, bin;
    };
    const std::vector<NameCase> cases = {
        {"m", {}, "m.result.csv", "m.phy", "m.nex", "m.tnt", "m.weights", "m.bin"},
        {"data.txt", {}, "data.txt.result.csv", "data.txt.phy", "data.txt.nex", "data.txt.tnt", "data.txt.weights",
         "data.txt.bin"},
        {"archive.tar.gz", {}, "archive.tar.gz.result.csv", "archive.tar.gz.phy", "archive.tar.gz.nex",
         "archive.tar.gz.tnt", "archive.tar.gz.weights", "archive.tar.gz.bin"},
        {"dir.v2/m", {}, "dir.v2/m.result.csv", "dir.v2/m.phy", "dir.v2/m.nex", "dir.v2/m.tnt", "dir.v2/m.weights",
         "dir.v2/m.bin"},
        {"m.phy", {}, "m.phy.result.csv", "m.phy.phy", "m.phy.nex", "m.phy.tnt", "m.phy.weights", "m.phy.bin"},
        {"-nex", {}, "-nex.result.csv", "-nex.phy", "-nex.nex", "-nex.tnt", "-nex.weights", "-nex.bin"},
        // An output folder keeps the file names and drops the input's folder.
        {"dir.v2/m.txt", "out", "out/m.txt.result.csv", "out/m.txt.phy", "out/m.txt.nex", "out/m.txt.tnt",
         "out/m.txt.weights", "out/m.txt.bin"},
        {"m.txt", "/tmp/x/", "/tmp/x/m.txt.result.csv", "/tmp/x/m.txt.phy", "/tmp/x/m.txt.nex", "/tmp/x/m.txt.tnt",
         "/tmp/x/m.txt.weights", "/tmp/x/m.txt.bin"},
    };
    for (const NameCase& n : cases) {
        SCOPED_TRACE(n.input);
        ConvertOptions options;
        options.inputPath = n.input;
        options.outputDir = n.outputDir;
        const std::string base = outputBasePath(options);
        EXPECT_EQ(outputFilePath(base, OutputFormat::Csv), n.csv);
        EXPECT_EQ(outputFilePath(base, OutputFormat::Phylip), n.phylip);
        EXPECT_EQ(outputFilePath(base, OutputFormat::Nexus), n.nexus);
        EXPECT_EQ(outputFilePath(base, OutputFormat::Tnt), n.tnt);
        EXPECT_EQ(outputFilePath(base, OutputFormat::Weights), n.weights);
        EXPECT_EQ(recodedMatrixPath(base), n.bin);
    }
}

TEST(CommandLine, AFirstArgumentThatLooksLikeAnOptionIsTheFileName) {
    auto c = construct({"-csv"}, "-nex");
    ASSERT_FALSE(c->exitCode.has_value());
    EXPECT_EQ(c->converter->inputPath, "-nex");
    EXPECT_EQ(settings(*c->converter), "Binary Binary csv");

    auto capitals = construct({}, "-PHY");
    ASSERT_FALSE(capitals->exitCode.has_value());
    EXPECT_EQ(capitals->converter->inputPath, "-PHY");
    EXPECT_EQ(capitals->err.text(), "");
}

TEST(CommandLine, OptionsAndTheAdjustingRulesGiveTheirSettingsAndMessages) {
    struct OptionCase {
        std::string options;
        std::string settings;
        std::string out = "";
    };
    const std::vector<OptionCase> cases = {
        // Each option alone.
        {"-ib", "Binary Binary phy"},
        {"-iint", "Integer Binary phy"},
        {"-iom", "OrderedMultistate Binary phy"},
        {"-ium", "UnorderedMultistate Binary phy"},
        {"-idna", "DnaRna Binary phy"},
        {"-ip", "Protein Binary phy"},
        {"-m3", "Binary Binary phy"},
        {"-m4", "Binary Binary phy"},
        {"-mn", "Binary Binary phy"},
        {"-mus", "Binary Binary mus phy"},
        {"-fw", "Binary Binary fw phy"},
        {"-ob", "Binary Binary phy"},
        {"-iint -om", "Integer Multistate phy"},
        {"-iint -odna", "Integer DnaRna phy"},
        {"-iint -op", "Integer Protein phy"},
        {"-og", "Binary Binary og phy"},
        {"-phy", "Binary Binary phy"},
        {"-nex", "Binary Binary nex"},
        {"-csv", "Binary Binary csv"},
        {"-bin", "Binary Binary bin"},
        // Repeats change nothing; of one group the later kind wins.
        {"-nex -nex -mus -mus", "Binary Binary mus nex"},
        {"-og -og -fw -fw -phy -phy -csv -csv -m3 -m3", "Binary Binary fw og phy csv"},
        {"-ium -ib", "Binary Binary phy"},
        {"-ib -ium", "UnorderedMultistate Binary phy"},
        {"-ip -idna -iint", "Integer Binary phy"},
        {"-iint -om -ob", "Integer Binary phy"},
        {"-iint -odna -op -om", "Integer Multistate phy"},
        {"-iom -idna -op", "DnaRna Protein phy"},
        {"-m4 -mn -m3 -ium -om", "UnorderedMultistate Multistate phy"},
        {"-og -fw -mus -ip -odna -csv -nex -phy", "Protein DnaRna mus fw og phy nex csv"},
        // Output flags: PHYLIP is on only when nothing else is asked for, or
        // when it is asked for itself.
        {"-csv -nex", "Binary Binary nex csv"},
        {"-nex -phy", "Binary Binary phy nex"},
        {"-phy -csv", "Binary Binary phy csv"},
        // Fractional weights are dropped for ordered input only.
        {"-iom -fw", "OrderedMultistate Binary phy", kWeightsDropped},
        {"-fw -iom -nex -fw", "OrderedMultistate Binary nex", kWeightsDropped},
        {"-iom -fw -ib", "Binary Binary fw phy"},
        {"-ium -fw", "UnorderedMultistate Binary fw phy"},
        // "-bin" switches every other output off; it says so only when one
        // was asked for.
        {"-bin -bin", "Binary Binary bin"},
        {"-iom -bin", "OrderedMultistate Binary bin"},
        {"-bin -phy", "Binary Binary bin", kOthersDisabled},
        {"-nex -bin", "Binary Binary bin", kOthersDisabled},
        {"-bin -csv", "Binary Binary bin", kOthersDisabled},
        {"-phy -nex -csv -bin", "Binary Binary bin", kOthersDisabled},
        // Both rules, in that order.
        {"-iom -fw -bin -nex", "OrderedMultistate Binary bin", kWeightsDropped + kOthersDisabled},
    };
    for (const OptionCase& o : cases) {
        SCOPED_TRACE(o.options);
        auto c = construct(words(o.options));
        ASSERT_FALSE(c->exitCode.has_value()) << c->err.text();
        EXPECT_EQ(settings(*c->converter), o.settings);
        EXPECT_EQ(c->out.text(), o.out);
        EXPECT_EQ(c->err.text(), "");
    }
}

TEST(CommandLine, OnlyTheConversionMessageIsFlushedByTheRules) {
    // The weights message ends in its own line feed and waits in the buffer;
    // the conversion message is a line of its own.
    auto weights = construct({"-iom", "-fw"});
    ASSERT_FALSE(weights->exitCode.has_value());
    EXPECT_EQ(weights->out.text(), kWeightsDropped);
    EXPECT_EQ(weights->out.flushes(), 0);

    auto both = construct({"-iom", "-fw", "-bin", "-csv"});
    ASSERT_FALSE(both->exitCode.has_value());
    EXPECT_EQ(both->out.text(), kWeightsDropped + kOthersDisabled);
    EXPECT_EQ(both->out.flushes(), 1);
}

TEST(CommandLine, TheFirstArgumentThatIsNoOptionEndsTheProcessWithMinusTwo) {
    struct Rejection {
        std::vector<std::string> options;
        std::string rejected;
    };
    const std::vector<Rejection> cases = {
        {{"-PHY"}, "-PHY"},
        {{"-nex "}, "-nex "},
        {{" -nex"}, " -nex"},
        {{"-phylip"}, "-phylip"},
        {{"-"}, "-"},
        {{""}, ""},
        {{"-m"}, "-m"},
        {{"-i"}, "-i"},
        {{"other.txt"}, "other.txt"},
        {{"-nex,-csv"}, "-nex,-csv"},
        // Accepted options before it are applied, yet nothing after it is
        // looked at: not a second bad argument, not a bad combination.
        {{"-nex", "-PHY", "-bogus"}, "-PHY"},
        {{"-csv", "-x", "-iom", "-om"}, "-x"},
        // The rules run only after every option is read.
        {{"-iom", "-fw", "-X"}, "-X"},
        {{"-bin", "-nex", "-CSV"}, "-CSV"},
    };
    for (const Rejection& r : cases) {
        SCOPED_TRACE("[" + r.rejected + "]");
        auto c = construct(r.options);
        ASSERT_TRUE(c->exitCode.has_value());
        EXPECT_EQ(*c->exitCode, -2);
        EXPECT_EQ(c->err.text(), "Unsupported option: " + r.rejected + "\n");
        EXPECT_GE(c->err.flushes(), 1);
        EXPECT_EQ(c->out.text(), "");
    }
}

TEST(CommandLine, OptionsMatchOnlyAsWholeLowerCaseWords) {
    const std::vector<std::string> options = {"-ib",  "-iint", "-iom", "-ium", "-idna", "-ip",  "-m3",
                                              "-m4",  "-mn",   "-mus", "-fw",  "-ob",   "-om",  "-odna",
                                              "-op",  "-og",   "-phy", "-nex", "-csv",  "-bin"};
    for (const std::string& option : options) {
        std::string capitals = option;
        for (char& letter : capitals) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        std::string firstCapital = option;
        firstCapital[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(firstCapital[1])));
        for (const std::string& variant :
             {capitals, firstCapital, option + "x", option.substr(0, option.size() - 1), option.substr(1),
              "-" + option, std::string("/").append(option, 1)}) {
            SCOPED_TRACE("[" + variant + "]");
            auto c = construct({variant});
            ASSERT_TRUE(c->exitCode.has_value());
            EXPECT_EQ(*c->exitCode, -2);
            EXPECT_EQ(c->err.text(), "Unsupported option: " + variant + "\n");
        }
    }
}

TEST(CommandLine, EveryInputOutputPairIsAllowedOrRejectedAsTheTableSays) {
    const std::array<const char*, 6> inputs = {"-ib", "-iint", "-iom", "-ium", "-idna", "-ip"};
    const std::array<const char*, 4> outputs = {"-ob", "-om", "-odna", "-op"};
    // Rows: input kinds; columns: binary, multistate, DNA/RNA, protein output.
    const std::array<std::array<bool, 4>, 6> allowed = {{
        {true, false, false, false},
        {true, true, true, true},
        {true, false, false, false},
        {true, true, true, true},
        {true, false, true, true},
        {true, false, true, true},
    }};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            SCOPED_TRACE(std::string(inputs[i]) + " " + outputs[o]);
            auto c = construct({inputs[i], outputs[o]});
            if (allowed[i][o]) {
                ASSERT_FALSE(c->exitCode.has_value()) << c->err.text();
                EXPECT_EQ(static_cast<std::size_t>(c->converter->input()), i);
                EXPECT_EQ(static_cast<std::size_t>(c->converter->outputType), o);
                EXPECT_EQ(c->err.text(), "");
            } else {
                ASSERT_TRUE(c->exitCode.has_value());
                EXPECT_EQ(*c->exitCode, -2);
                EXPECT_EQ(c->err.text(), kBadCombination);
                EXPECT_EQ(c->out.text(), "");
            }
        }
    }
}

TEST(CommandLine, ACombinationIsJudgedOnTheFinalKindsAndBeforeTheRules) {
    const std::vector<std::string> rejected[] = {
        {"-om"},                        // binary input by default
        {"-odna"},
        {"-op"},
        {"-ium", "-om", "-ib"},         // the later input kind decides
        {"-iint", "-op", "-iom"},
        {"-iom", "-om", "-fw"},         // no weights message first
        {"-iom", "-odna", "-fw", "-bin", "-nex"},
    };
    for (const auto& options : rejected) {
        SCOPED_TRACE(::testing::PrintToString(options));
        auto c = construct(options);
        ASSERT_TRUE(c->exitCode.has_value());
        EXPECT_EQ(*c->exitCode, -2);
        EXPECT_EQ(c->err.text(), kBadCombination);
        EXPECT_EQ(c->out.text(), "");
    }
    const std::vector<std::string> accepted[] = {
        {"-om", "-ium"},
        {"-iom", "-op", "-ob"},
        {"-idna", "-om", "-op"},
    };
    for (const auto& options : accepted) {
        SCOPED_TRACE(::testing::PrintToString(options));
        auto c = construct(options);
        EXPECT_FALSE(c->exitCode.has_value()) << c->err.text();
    }
}

}  // namespace
}  // namespace kelvoran

namespace kelvoran {
namespace {

// The kinds' names that the run's messages and the Python module use are
// the options the command line takes.
TEST(CommandLine, EveryKindNameIsAnOptionForThatKind) {
    for (const auto& entry : kInputKindNames) {
        const std::string option = std::string("-").append(entry.name);
        const auto made = constructFrom({"kelvoran", "m.txt", option.c_str(), "-ob"});
        ASSERT_TRUE(made->converter.has_value()) << option << made->err.text();
        EXPECT_EQ(made->converter->inputType, entry.kind) << option;
    }
    // Each output kind with an input kind it goes with.
    const std::map<OutputType, const char*> inputFor = {{OutputType::Binary, "-ib"},
                                                        {OutputType::Multistate, "-ium"},
                                                        {OutputType::DnaRna, "-idna"},
                                                        {OutputType::Protein, "-ip"}};
    for (const auto& entry : kOutputKindNames) {
        const std::string option = std::string("-").append(entry.name);
        const auto made = constructFrom({"kelvoran", "m.txt", inputFor.at(entry.kind), option.c_str()});
        ASSERT_TRUE(made->converter.has_value()) << option << made->err.text();
        EXPECT_EQ(made->converter->outputType, entry.kind) << option;
    }
}

}  // namespace
}  // namespace kelvoran

// The command line through the built program: which stream each message goes
// to, the exit code, and which files a run leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Four taxa whose states every input kind decodes.
const std::string kMatrix = "A,1\nB,1\nC,0\nD,0\n";

// Compared byte for byte: the first two go to standard output between the banner and the run, and
// the third goes to standard error.
const std::string kWeightsDropped =
    "Fractional weighting cannot be done for ordered multistate characters, will be removed\n";
const std::string kOthersDisabled =
    "Multistate conversion output requested. All other output formats are disabled.\n";
const std::string kBadCombination = "Unsupported input and output format combination\n";

// One run: its arguments, exit code, the expected text on each stream and the exact set of files
// it leaves; inputs are written before the run, by default m.txt holding kMatrix.
struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string beforeRun;  // standard output between the banner and "Source file: " (or the end)
    std::string err;
    std::set<std::string> files;
    std::map<std::string, std::string> inputs = {{"m.txt", kMatrix}};
};

// Splits off the banner: four lines, the first one fixed, the credit lines
// non-empty.
std::string afterBanner(const std::string& out) {
    // Walks four newline-ended lines; with fewer, it records a failure and returns the whole
    // output, so the comparisons after it fail too.
    std::size_t end = 0;
    for (int line = 0; line < 4; ++line) {
        const std::size_t next = out.find('\n', end);
        if (next == std::string::npos) {
            ADD_FAILURE() << "no four-line banner in:\n" << out;
            return out;
        }
        if (line == 0) {
            EXPECT_EQ(out.substr(0, next), "KELVORAN: Three-item statement matrix builder utility");
        }
        // next == end would mean two newlines in a row, an empty banner line.
        EXPECT_GT(next, end) << "empty banner line " << line + 1;
        end = next + 1;
    }
    return out.substr(end);
}

// Exit code and standard error must match exactly, standard output is checked after the banner,
// and the files left behind are compared by name only.
void expectRun(const Case& c) {
    SCOPED_TRACE(c.name);
    const RunResult run = runKelvoran(c.arguments, c.inputs);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, c.err);
    const std::string report = afterBanner(run.out);
    // A successful run must open with beforeRun and then the Source file line, and end with
    // "Done."; a failing run must print nothing after beforeRun.
    if (c.exitCode == 0) {
        // The command line's own lines come first, then a whole run.
        const std::string start = c.beforeRun + "Source file: " + c.arguments.front() + "\n";
        EXPECT_EQ(report.substr(0, start.size()), start);
        // The size check comes first: substr with a start past the end throws, and size() - 6 on a
        // shorter report would wrap to a huge start.
        EXPECT_TRUE(report.size() >= 6 && report.substr(report.size() - 6) == "Done.\n") << report;
    } else {
        EXPECT_EQ(report, c.beforeRun);
    }
    std::set<std::string> written;
    for (const auto& [name, bytes] : run.files) written.insert(name);
    EXPECT_EQ(written, c.files);
}

// The usage text comes from printUsage itself, so the expectations follow it rather than copying
// it.
std::string usageText() {
    std::ostringstream out;
    printUsage(out);
    return out.str();
}

TEST(CommandLineEndToEnd, NoArgumentsPrintTheBannerThenTheUsageAndExitWithMinusOne) {
    const std::string usage = usageText();
    // rfind with a start of 0 can only match at position 0, so this checks that the usage begins
    // with the version and usage lines.
    ASSERT_EQ(usage.rfind("Version: 1.2\nUsage: kelvoran input_file [options (see below)]\n", 0), 0u);
    // With no arguments the run prints the banner and then the usage, exits with -1 and writes no
    // file.
    expectRun({"no arguments", {}, -1, usage, "", {}});
}

// The exit codes seen here are 0 for a run, -2 for a refused command line and -3 for an input file
// that cannot be opened; no refused run writes a file.
TEST(CommandLineEndToEnd, OptionsAndRules) {
    const std::vector<Case> cases = {
        {"file name only", {"m.txt"}, 0, "", "", {"m.txt.phy"}},
        {"-csv alone drops the default PHYLIP file", {"m.txt", "-csv"}, 0, "", "", {"m.txt.result.csv"}},
        {"-nex alone", {"m.txt", "-nex"}, 0, "", "", {"m.txt.nex"}},
        {"-nex with -phy", {"m.txt", "-nex", "-phy"}, 0, "", "", {"m.txt.phy", "m.txt.nex"}},
        {"all three outputs", {"m.txt", "-csv", "-nex", "-phy"}, 0, "", "",
         {"m.txt.phy", "m.txt.nex", "m.txt.result.csv"}},
        {"repeats", {"m.txt", "-nex", "-nex", "-og", "-og"}, 0, "", "", {"m.txt.nex"}},
        {"hidden options are accepted", {"m.txt", "-iint", "-m4", "-mn", "-m3"}, 0, "", "", {"m.txt.phy"}},
        {"the later input kind wins: binary, so -om is refused", {"m.txt", "-ium", "-ib", "-om"}, -2, "",
         kBadCombination, {}},
        {"the later input kind wins: unordered, so -om is fine", {"m.txt", "-ib", "-ium", "-om"}, 0, "", "",
         {"m.txt.phy"}},
        {"the later output kind wins", {"m.txt", "-om", "-ob"}, 0, "", "", {"m.txt.phy"}},

        {"capitals are no option", {"m.txt", "-nex", "-PHY", "-bogus"}, -2, "",
         "Unsupported option: -PHY\nDid you mean -phy? (kelvoran --help lists every option)\n", {}},
        {"nothing after the bad option is examined", {"m.txt", "-X", "-iom", "-om", "-fw"}, -2, "",
         "Unsupported option: -X\n(kelvoran --help lists every option)\n", {}},
        {"an empty argument is no option", {"m.txt", ""}, -2, "",
         "Unsupported option: \n(kelvoran --help lists every option)\n", {}},
        {"a second file name is no option", {"m.txt", "m.txt"}, -2, "",
         "Unsupported option: m.txt\n(kelvoran --help lists every option)\n", {}},
        {"a first argument that looks like an option names the file", {"-nex"}, -3, "Source file: -nex\n",
         "Cannot open input file: -nex\nReason: No such file or directory\n", {}},
        {"... and is read when it exists", {"-nex", "-csv"}, 0, "", "", {"-nex.result.csv"}, {{"-nex", kMatrix}}},
        {"options before an existing file", {"-nex", "m.txt"}, -2, "",
         "Error: the input file comes first: kelvoran FILE OPTIONS\n", {}},
        {"... also when the first is no option", {"-bogus", "-csv", "m.txt"}, -2, "",
         "Error: the input file comes first: kelvoran FILE OPTIONS\n", {}},
        {"a misspelt option is named", {"m.txt", "-nexus"}, -2, "",
         "Unsupported option: -nexus\nDid you mean -nex? (kelvoran --help lists every option)\n", {}},
        {"... with the value it takes", {"m.txt", "-outdri=x"}, -2, "",
         "Unsupported option: -outdri=x\nDid you mean -outdir=DIR? (kelvoran --help lists every option)\n", {}},

        {"weights are dropped for ordered input", {"m.txt", "-iom", "-fw", "-nex"}, 0, kWeightsDropped, "",
         {"m.txt.bin", "m.txt.bin.nex"}},
        {"the combination is refused before the weights rule", {"m.txt", "-iom", "-om", "-fw"}, -2, "",
         kBadCombination, {}},
        {"-bin alone: no message, no file", {"m.txt", "-bin"}, 0, "", "", {}},
        {"-bin with -nex", {"m.txt", "-bin", "-nex"}, 0, kOthersDisabled, "", {}},
        {"-bin with ordered input writes only the intermediate file", {"m.txt", "-iom", "-bin"}, 0, "", "",
         {"m.txt.bin"}},
        {"both rules in order", {"m.txt", "-phy", "-fw", "-bin", "-iom"}, 0, kWeightsDropped + kOthersDisabled, "",
         {"m.txt.bin"}},

        {"derived names append to a bare name", {"m", "-phy", "-nex", "-csv"}, 0, "", "",
         {"m.phy", "m.nex", "m.result.csv"}, {{"m", kMatrix}}},
        {"the intermediate file of a bare name", {"m", "-iom"}, 0, "", "", {"m.bin", "m.bin.phy"}, {{"m", kMatrix}}},
        {"an extension stays", {"data.txt"}, 0, "", "", {"data.txt.phy"}, {{"data.txt", kMatrix}}},
    };
    for (const Case& c : cases) expectRun(c);
}

// All 24 pairs of six input and four output kinds; the 8 pairs in refused must fail with -2 and
// kBadCombination.
TEST(CommandLineEndToEnd, EveryInputOutputPair) {
    const std::array<const char*, 6> inputs = {"-ib", "-iint", "-iom", "-ium", "-idna", "-ip"};
    const std::array<const char*, 4> outputs = {"-ob", "-om", "-odna", "-op"};
    // Binary and ordered input allow binary output only; DNA/RNA and protein
    // input everything but multistate output.
    const std::set<std::string> refused = {"-ib -om",  "-ib -odna",  "-ib -op",  "-iom -om",
                                           "-iom -odna", "-iom -op", "-idna -om", "-ip -om"};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            const std::string name = std::string(inputs[i]) + " " + outputs[o];
            const std::vector<std::string> arguments = {"m.txt", inputs[i], outputs[o]};
            if (refused.count(name) != 0) {
                expectRun({name, arguments, -2, "", kBadCombination, {}});
            } else if (i == 2) {
                expectRun({name, arguments, 0, "", "", {"m.txt.bin", "m.txt.bin.phy"}});
            } else {
                expectRun({name, arguments, 0, "", "", {"m.txt.phy"}});
            }
        }
    }
}

TEST(CommandLineEndToEnd, HelpPrintsTheUsageThenEveryOptionInGroupsAndVersionItsOwnLine) {
    RunResult help = runKelvoran({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.files.empty());
    // The banner as for every run, then the usage text unchanged, then every
    // option with a line of its own under the heading of its group.
    const std::string usage = usageText();
    // kBanner plus the usage must open the help output exactly; what follows is parsed as headings
    // and option lines.
    ASSERT_EQ(help.out.substr(0, kBanner.size() + usage.size()), kBanner + usage);
    std::istringstream extra(help.out.substr(kBanner.size() + usage.size()));
    std::vector<std::string> headings;
    std::map<std::string, std::string> headingOf;
    // A line ending in ':' is a heading. Any other non-empty line must read "  -name
    // description", and its name, from column 2 up to the first two spaces, is filed under the
    // latest heading; e.g. "  -nex  ..." files -nex.
    for (std::string line; std::getline(extra, line);) {
        if (line.empty()) continue;
        if (line.ends_with(":")) {
            headings.push_back(line);
            continue;
        }
        ASSERT_TRUE(line.starts_with("  -")) << line;
        const std::size_t end = line.find("  ", 2);
        ASSERT_NE(end, std::string::npos) << "no description: " << line;
        // Something other than spaces must follow the two spaces, otherwise the option has no
        // description.
        ASSERT_NE(line.find_first_not_of(' ', end), std::string::npos) << "no description: " << line;
        // Each name may appear only once; a second line for it fails here before it overwrites the
        // first.
        EXPECT_EQ(headingOf.count(line.substr(2, end - 2)), 0u) << line;
        headingOf[line.substr(2, end - 2)] = headings.back();
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Every option:", "Input (what the matrix holds):",
                                                   "Selection (which characters and statements):",
                                                   "Output (how statements are written):", "Search and support:",
                                                   "Files (which are written, and where):",
                                                   "Instead of the input file:"}));
    // Every option of the table must appear under its shownName, so an option added to the table
    // without a help line fails here.
    for (const CommandLineOption& option : commandLineOptions()) {
        EXPECT_EQ(headingOf.count(shownName(option)), 1u) << option.name;
    }
    EXPECT_EQ(headingOf.at("-nex"), "Files (which are written, and where):");
    EXPECT_EQ(headingOf.at("-ib"), "Input (what the matrix holds):");
    // Both help spellings share one line, "--help, -h".
    EXPECT_EQ(headingOf.count("--help, -h"), 1u);
    EXPECT_EQ(headingOf.count("--version"), 1u);
    // -h and -help must give the same standard output as --help, byte for byte.
    for (const std::string shortHelp : {"-h", "-help"}) EXPECT_EQ(runKelvoran({shortHelp}).out, help.out) << shortHelp;

    RunResult version = runKelvoran({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version run prints only its own line, without the banner.
    EXPECT_EQ(version.out, "kelvoran 1.2\n");
    EXPECT_EQ(version.err, "");

    // Only as the only argument: otherwise "--help" is the input file's name.
    RunResult file = runKelvoran({"--help", "-nex"});
    EXPECT_EQ(file.exitCode, -3);
    EXPECT_EQ(file.err, "Cannot open input file: --help\nReason: No such file or directory\n");
    RunResult option = runKelvoran({"m.txt", "--version"}, {{"m.txt", kMatrix}});
    EXPECT_EQ(option.exitCode, -2);
    EXPECT_EQ(option.err, "Unsupported option: --version\n(kelvoran --help lists every option)\n");
}

// The value depends on valueName: NAME gets A, a taxon of kMatrix; DIR gets out, a folder the
// setup callback creates; LIST gets 1; anything else gets 3.
TEST(CommandLineEndToEnd, EveryOptionInTheTableIsAccepted) {
    // What --help lists must work: each option, with a value where it takes one.
    for (const CommandLineOption& option : commandLineOptions()) {
        std::string argument(option.name);
        // A value of the kind the help names: a taxon, a folder, characters, a number.
        if (option.value == CommandLineOption::Value::Required) {
            argument += option.valueName == "NAME" ? "=A"
                        : option.valueName == "DIR"  ? "=out"
                        : option.valueName == "LIST" ? "=1"
                                                   : "=3";
        }
        SCOPED_TRACE(argument);
        std::vector<std::string> arguments = {"m.txt", argument};
        // -iint is added for these three because integer input accepts every output kind in
        // EveryInputOutputPair's table.
        if (argument == "-om" || argument == "-odna" || argument == "-op") arguments.push_back("-iint");
        // Resampling and the picture need a tree search.
        if (option.name == "-bootstrap" || option.name == "-jackknife" || option.name == "-svg")
            arguments.push_back("-tree");
        RunResult run = runKelvoran(arguments, {{"m.txt", kMatrix}}, [](const std::string& folder) {
            // The folder is made in the run's folder before the program starts; mkdir must
            // succeed, so the folder must not exist yet.
            ASSERT_EQ(::mkdir((folder + "/out").c_str(), 0755), 0);
        });
        // Standard error is shown for any option that fails.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Even a run that exits 0 must not have refused the option.
        EXPECT_EQ(run.err.find("Unsupported option"), std::string::npos);
    }
}

// Options of the tree search given without -tree change nothing, and say so.
TEST(CommandLineEndToEnd, SearchOptionsWithoutTreeWarnThatTheyHaveNoEffect) {
    // One warning per option, in a fixed order that differs from the command line: -replicates
    // first and -ratchet last.
    const RunResult without = runKelvoran({"m.txt", "-ratchet=1", "-seed=3", "-maxtrees=5", "-replicates=2"}, {{"m.txt", kMatrix}});
    EXPECT_EQ(without.exitCode, 0);
    EXPECT_EQ(without.err,
              "Warning: -replicates has no effect without -tree\n"
              "Warning: -maxtrees has no effect without -tree\n"
              "Warning: -seed has no effect without -tree\n"
              "Warning: -ratchet has no effect without -tree\n");
    const RunResult plain = runKelvoran({"m.txt"}, {{"m.txt", kMatrix}});
    // With -tree, -seed takes effect and prints no warning.
    const RunResult with = runKelvoran({"m.txt", "-seed=3", "-tree"}, {{"m.txt", kMatrix}});
    EXPECT_EQ(with.err, "");
    // run.files maps names to bytes, so this needs the same names with the same contents as a
    // plain run: the ignored options changed no output.
    EXPECT_EQ(without.files, plain.files);
}

}  // namespace
}  // namespace kelvoran::testing

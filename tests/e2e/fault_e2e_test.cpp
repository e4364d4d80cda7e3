// Faults of the machine and hostile input files, through the built program:
// every case must end with its own exit code and message, never crash, and a
// failed run must never look finished (no "Done.", no file that was not
// completed).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_kelvoran.h"


namespace kelvoran::testing {
namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "t0", "t1", ...; appended piece by piece, which also keeps g++'s -O3
// restrict warning about chained string concatenation quiet.
std::string taxonName(int t) {
    std::string name = "t";
    name += std::to_string(t);
    return name;
}

// count taxa, one binary character, alternately in state 0 and 1.
std::string alternatingTaxa(int count) {
    std::string text;
    for (int t = 0; t < count; ++t) {
        text += taxonName(t);
        text += t % 2 == 0 ? ",0\n" : ",1\n";
    }
    return text;
}

bool saysDone(const RunResult& run) { return run.out.find("Done.") != std::string::npos; }

// The console output up to and including the n-th "Writing output files..."
// line: where a run stops when a writer fails.
std::string throughWritingLine(const std::string& out, int n) {
    const std::string line = "Writing output files...\n";
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = out.find(line, i == 0 ? 0 : at + line.size());
        if (at == std::string::npos) return "<no such line>";
    }
    return out.substr(0, at + line.size());
}

// ---------------------------------------------------------------------------
// Output files that cannot be written.

enum class Blocker { Directory, FullDisk };

void block(const std::string& folder, const std::string& name, Blocker blocker) {
    if (blocker == Blocker::Directory) {
        fs::create_directory(folder + "/" + name);
    } else {
        fs::create_symlink("/dev/full", folder + "/" + name);
    }
}

struct OutputCase {
    std::string what;
    std::vector<std::string> arguments;
    std::string input;
    std::vector<std::string> filesInOrder;  // as the run writes them
};

// Five taxa: character 1 yields statements, character 2 none, character 3
// statements again; "?" keeps the weights apart.
const std::string kDirectInput = "A,1,0,1\nB,1,0,1\nC,0,0,0\nD,0,0,?\nE,1,0,1\n";
// Ordered: both characters recode into binary columns of their own.
const std::string kOrderedInput = "t0,0,2\nt1,1,2\nt2,2,0\nt3,?,1\nt4,2,2\n";

// Each case is run once without a fault for reference, then once per output
// file and blocker with that file made unwritable. A folder in a file's place
// is found before the matrix is read: the console up to "Source file:", the
// message, -11 and no file. A full disk is found when the file is written:
// the run stops right there, the console as far as its run's "Writing output
// files...", the one message, exit code -11, the files written before it
// byte-identical to the reference run's, and no later file.
TEST(OutputFaults, EachUnwritableFileEndsTheWholeProcessThere) {
    const std::vector<OutputCase> cases = {
        {"direct run, every file, outgroup row and weights",
         {"m.txt", "-phy", "-nex", "-csv", "-og", "-fw"},
         kDirectInput,
         {"m.txt.phy", "m.txt.nex", "m.txt.result.csv"}},
        {"direct run with reduction (no CSV file)",
         {"m.txt", "-nex", "-phy", "-mus", "-ium", "-om"},
         kDirectInput,
         {"m.txt.phy", "m.txt.nex"}},
        {"ordered input: intermediate file, then the second run's files",
         {"m.txt", "-iom", "-phy", "-nex", "-csv"},
         kOrderedInput,
         {"m.txt.bin", "m.txt.bin.phy", "m.txt.bin.nex", "m.txt.bin.result.csv"}},
        {"ordered input with reduction and outgroup row",
         {"m.txt", "-iom", "-mus", "-og", "-nex", "-phy"},
         kOrderedInput,
         {"m.txt.bin", "m.txt.bin.phy", "m.txt.bin.nex"}},
        {"ordered input, the intermediate file alone", {"m.txt", "-iom", "-bin", "-nex"}, kOrderedInput, {"m.txt.bin"}},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult reference = runKelvoran(c.arguments, {{"m.txt", c.input}});
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        ASSERT_EQ(reference.files.size(), c.filesInOrder.size());
        for (std::size_t blocked = 0; blocked < c.filesInOrder.size(); ++blocked) {
            const std::string& name = c.filesInOrder[blocked];
            ASSERT_EQ(reference.files.count(name), 1u) << name;
            // Files of the second run are written after its own report.
            const int writingLine = name.rfind("m.txt.bin.", 0) == 0 ? 2 : 1;
            for (Blocker blocker : {Blocker::Directory, Blocker::FullDisk}) {
                SCOPED_TRACE(name + (blocker == Blocker::Directory ? " behind a directory" : " on a full disk"));
                const RunResult run = runKelvoran(c.arguments, {{"m.txt", c.input}},
                                                  [&](const std::string& folder) { block(folder, name, blocker); });
                EXPECT_EQ(run.exitCode, -11);
                EXPECT_EQ(run.err, "Cannot write output file: " + name + "\nReason: " +
                                       (blocker == Blocker::Directory ? "Is a directory" : "No space left on device") +
                                       "\n");
                EXPECT_FALSE(saysDone(run));
                if (blocker == Blocker::Directory) {
                    // Found before the matrix is read: no work, no file.
                    const std::string source = "Source file: m.txt\n";
                    EXPECT_EQ(run.out, reference.out.substr(0, reference.out.find(source) + source.size()));
                    EXPECT_TRUE(run.files.empty());
                    continue;
                }
                EXPECT_EQ(run.out, throughWritingLine(reference.out, writingLine));
                std::map<std::string, std::string> before;
                for (std::size_t i = 0; i < blocked; ++i) {
                    before[c.filesInOrder[i]] = reference.files.at(c.filesInOrder[i]);
                }
                EXPECT_EQ(run.files, before);
            }
        }
    }
}

// Makes the files of a program started meanwhile fail past `bytes`, as
// "ulimit -f" does. The harness starts the program from this process, which
// passes the limit on (but not a disposition for SIGXFSZ: the signal the
// kernel sends past the limit is the program's to deal with); the limit is
// restored afterwards. Meanwhile this process writes only the small input and
// console capture files.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit");
        const rlimit lowered{static_cast<rlim_t>(bytes), saved_.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) throw std::runtime_error("setrlimit");
        previous_ = std::signal(SIGXFSZ, SIG_DFL);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// A file cut short by a file-size limit is taken away again: what stays is
// exactly the files completed before it (and an earlier file of its name),
// with the limit named as the reason.
TEST(OutputFaults, AFileCutShortByAFullDiskIsNotLeftBehind) {
    struct MidFileCase {
        std::string what;
        std::vector<std::string> arguments;
        std::string failing;
        std::vector<std::string> completedBefore;
    };
    const std::vector<MidFileCase> cases = {
        {"the first file", {"m.txt", "-phy", "-nex"}, "m.txt.phy", {}},
        {"a later file", {"m.txt", "-phy", "-nex", "-csv"}, "m.txt.result.csv", {"m.txt.phy", "m.txt.nex"}},
        {"the second run's file", {"m.txt", "-iom", "-phy"}, "m.txt.bin.phy", {"m.txt.bin"}},
    };
    // 40 taxa, 20 in each state: 3800 statements, so every file is some
    // hundred kilobytes while the console report stays short. As ordered
    // input the column recodes into one binary column.
    const std::string input = alternatingTaxa(40);
    for (const MidFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult reference = runKelvoran(c.arguments, {{"m.txt", input}});
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        // Room for every file before and for the console, not for the
        // failing file.
        std::size_t before = reference.out.size() + input.size();
        for (const std::string& name : c.completedBefore) before = std::max(before, reference.files.at(name).size());
        const std::size_t failingSize = reference.files.at(c.failing).size();
        const std::size_t room = (before + failingSize) / 2;
        ASSERT_LT(before, room);
        ASSERT_LT(room, failingSize);
        // With and without the file of an earlier run in the way: it stays as
        // it was, and no temporary file is left beside it.
        for (bool earlierFile : {false, true}) {
            SCOPED_TRACE(earlierFile ? "over an earlier file" : "a new file");
            RunResult run;
            {
                FileSizeLimit limit(room);
                run = runKelvoran(c.arguments, {{"m.txt", input}}, [&](const std::string& folder) {
                    if (earlierFile) writeFile(folder + "/" + c.failing, "earlier\n");
                });
            }
            EXPECT_EQ(run.exitCode, -11);
            EXPECT_EQ(run.err, "Cannot write output file: " + c.failing + "\nReason: File too large\n");
            EXPECT_FALSE(saysDone(run));
            std::map<std::string, std::string> completed;
            for (const std::string& name : c.completedBefore) completed[name] = reference.files.at(name);
            if (earlierFile) completed[c.failing] = "earlier\n";
            EXPECT_EQ(run.files, completed);
        }
    }
}

// A named pipe as the output whose reader goes away: the write fails, and the
// run ends with its message instead of being killed by SIGPIPE.
TEST(OutputFaults, APipeWhoseReaderHasGoneEndsTheRunWithAMessage) {
    TemporaryFolder folder;
    TemporaryFolder capture;
    writeFile(folder.file("m.txt"), alternatingTaxa(40));  // some hundred kilobytes: more than a pipe holds
    ASSERT_EQ(mkfifo(folder.file("m.txt.phy").c_str(), 0600), 0);
    const pid_t child = startKelvoran(folder.path(), {"m.txt"}, capture.file("stdout"), capture.file("stderr"));
    {
        const int pipe = ::open(folder.file("m.txt.phy").c_str(), O_RDONLY);  // waits for the writer
        ASSERT_GE(pipe, 0);
        // Some of the file, as it comes (the first line is a write of its own).
        char head[100];
        std::size_t got = 0;
        while (got < sizeof head) {
            const ssize_t read = ::read(pipe, head + got, sizeof head - got);
            if (read <= 0) break;
            got += static_cast<std::size_t>(read);
        }
        EXPECT_EQ(got, sizeof head);
        ::close(pipe);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(static_cast<signed char>(WEXITSTATUS(status)), -11);
    EXPECT_EQ(readFile(capture.file("stderr")), "Cannot write output file: m.txt.phy\nReason: Broken pipe\n");
    EXPECT_FALSE(endsWith(readFile(capture.file("stdout")), "Done.\n"));
}

// Standard output a pipe whose reader has already gone, as in "kelvoran
// m.txt -tree | true": the banner is the first write, and the run must still
// read its options, convert and write every file.
TEST(OutputFaults, AClosedStandardOutputDoesNotEndTheRun) {
    TemporaryFolder folder;
    TemporaryFolder capture;
    writeFile(folder.file("m.txt"), "A,1,0\nB,1,0\nC,0,1\nD,0,1\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(ends[1], 1);
        ::close(ends[1]);
        const int err = ::open(capture.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::chdir(folder.path().c_str()) != 0) _exit(127);
        ::dup2(err, 2);
        ::execl(KELVORAN_BINARY, KELVORAN_BINARY, "m.txt", "-tree", "-outdir=pp", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(ends[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(capture.file("stderr")), "");
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder.file("pp"))) written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"m.txt.tre", "m.txt.con.tre", "m.txt.fit.csv"}));
}

// A statement matrix far beyond the disk ends before the row buffers and
// before any file, saying how much the files need: a 78 KB file of 3600 taxa
// and 8 characters asks for 23 G statement columns.
TEST(OutputFaults, FilesLargerThanTheDiskEndTheRunBeforeAnyFile) {
    std::string input;
    for (int t = 0; t < 3600; ++t) {
        input += taxonName(t);
        for (int c = 0; c < 8; ++c) input += t % 2 == 0 ? ",0" : ",1";
        input += '\n';
    }
    // C(1800, 2) pairs in state 1 against 1800 third taxa, per character.
    const std::string dimensions = "Output matrix dimensions: characters: 23315040000, taxa: 3600\n";
    // "3600 23315040000" and per row a 75-character name, a blank, the row and CR LF.
    const std::string phylipBytes = std::to_string(18 + 3600 * (75 + 1 + 23315040000ull + 2));
    struct DiskCase {
        std::vector<std::string> arguments;
        std::string need;  // "" when only the form is known
    };
    const std::vector<DiskCase> cases = {
        {{"m.txt"}, phylipBytes},
        {{"m.txt", "-nex", "-csv", "-tnt", "-fw"}, ""},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        const RunResult run = runKelvoran(c.arguments, {{"m.txt", input}});
        EXPECT_EQ(run.exitCode, -10);
        const std::string head = "Error: the output files need " + c.need;
        EXPECT_EQ(run.err.substr(0, head.size()), head) << run.err;
        EXPECT_TRUE(run.err.find(" bytes, . has ") != std::string::npos) << run.err;
        EXPECT_TRUE(endsWith(run.err, " bytes free (-pool merges repeated statements)\n")) << run.err;
        EXPECT_TRUE(endsWith(run.out, dimensions)) << run.out;
        EXPECT_TRUE(run.files.empty());
    }
}

// A reduced run knows its files' sizes only once its columns are counted, so
// it is checked against the disk then, still before any file. The files go
// to a small memory-backed folder, which 125 GB of PHYLIP and NEXUS rows
// (1000 taxa, 62 M statement columns, row buffers of 62 MB) cannot fit; a
// run that missed the check stops at the file size limit, not a full folder.
TEST(OutputFaults, AReducedRunLargerThanTheDiskEndsBeforeAnyFile) {
    const fs::path small = "/dev/shm";
    std::error_code error;
    const fs::space_info space = fs::space(small, error);
    if (error || space.available > (50ull << 30)) GTEST_SKIP() << "no memory-backed folder smaller than 50 GB";
    const fs::path folder = small / ("kelvoran-disk-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string input;
    for (int t = 0; t < 1000; ++t) input += taxonName(t) + (t % 2 == 0 ? ",0\n" : ",1\n");
    RunResult run;
    {
        FileSizeLimit limit(1 << 20);
        run = runKelvoran({"m.txt", "-mus", "-nex", "-outdir=" + folder.string()}, {{"m.txt", input}});
    }
    const bool wroteNothing = fs::is_empty(folder);
    fs::remove_all(folder);
    EXPECT_EQ(run.exitCode, -10);
    EXPECT_EQ(run.err.substr(0, 29), "Error: the output files need ") << run.err;
    EXPECT_TRUE(endsWith(run.out, "Conversion successful. \n")) << run.out;
    EXPECT_TRUE(wroteNothing);
}

// ---------------------------------------------------------------------------
// Hostile input files.

struct InputCase {
    std::string what;
    std::vector<std::string> options;  // after the file name
    std::string input;
    int exitCode;
    std::string err;         // exact standard error
    std::string phylipHead;  // completed runs: the PHYLIP file starts so
};

// A completed run reports "Done." last and writes its PHYLIP file; a rejected
// one stops after the reader's first line and writes nothing.
void expectInputCase(const InputCase& c) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"m.txt"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const RunResult run = runKelvoran(arguments, {{"m.txt", c.input}});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, c.err);
    if (c.exitCode == 0) {
        EXPECT_TRUE(endsWith(run.out, "Writing output files...\nDone.\n"));
        ASSERT_EQ(run.files.count("m.txt.phy"), 1u);
        EXPECT_EQ(run.files.at("m.txt.phy").substr(0, c.phylipHead.size()), c.phylipHead);
    } else {
        EXPECT_TRUE(endsWith(run.out, "Source file: m.txt\n")) << run.out;
        EXPECT_TRUE(run.files.empty());
    }
}

const std::string kTooFewLines = "Input file has too few lines\n";
const std::string kNoTaxon = "Warning: no taxon was read: the matrix ended at line 1\n";
const std::string kNoStatement = "Warning: no statement: the output matrices have no columns\n";

TEST(InputFaults, EmptyAndNulFilesAndDirectories) {
    const std::vector<InputCase> cases = {
        {"empty file", {}, "", -4, kTooFewLines, ""},
        {"64 KiB of NUL bytes: no line end", {}, std::string(1 << 16, '\0'), -4, kTooFewLines, ""},
        {"NUL bytes in lines", {}, std::string("\0\0\n\0\n", 5), -13,
         "Cannot read input file: a NUL byte (line 1, column 1)\n", ""},
        {"UTF-16 text", {}, std::string("\xFF\xFE" "A\0,\0" "1\0\n\0", 10), -13,
         "Cannot read input file: UTF-16 text (line 1, column 1)\n", ""},
        {"a blank first line", {}, "\nA,1\nB,1\nC,0\n", 0, kNoTaxon + kNoStatement, "0 0\r\n"},
    };
    for (const InputCase& c : cases) expectInputCase(c);

    // Ordered input without taxa: its intermediate file is empty, and the
    // second run converts the empty matrix as a direct run does.
    const RunResult ordered = runKelvoran({"m.txt", "-iom"}, {{"m.txt", "\nA,1\n"}});
    EXPECT_EQ(ordered.exitCode, 0);
    EXPECT_EQ(ordered.err, kNoTaxon + kNoStatement);
    EXPECT_TRUE(endsWith(ordered.out, "Source file: m.txt.bin\nSource matrix dimensions: characters: 0, taxa: 0\n"
                                      "Output matrix dimensions: characters: 0, taxa: 0\n"
                                      "Reserving memory for the output matrix\nConverting...\nresult header\n\n"
                                      "Conversion successful. \nWriting output files...\nDone.\nDone.\n"))
        << ordered.out;
    EXPECT_EQ(ordered.files, (std::map<std::string, std::string>{{"m.txt.bin", ""}, {"m.txt.bin.phy", "0 0\r\n"}}));

    const RunResult directory =
        runKelvoran({"d"}, {}, [](const std::string& folder) { fs::create_directory(folder + "/d"); });
    EXPECT_EQ(directory.exitCode, -3);
    EXPECT_EQ(directory.err, "Cannot open input file: d\nReason: Is a directory\n");
    EXPECT_TRUE(endsWith(directory.out, "Source file: d\n"));
    EXPECT_TRUE(directory.files.empty());
}

// 2^130 + 1 has 40 digits and leaves 1 modulo 2^32 and 2^64: a parser that
// wraps around would read the state 1 instead of rejecting the value, and the
// negative one, 1 - 2^130, as the state 1 instead of a missing entry.
const std::string kWrapsToOne = "1361129467683753853853498429727072845825";
const std::string kNegativeWrapsToOne = "-1361129467683753853853498429727072845823";

TEST(InputFaults, IntegersOfFortyDigits) {
    auto illegal = [](const std::string& field, int line, int position) {
        return "illegal value '" + field + "', line: " + std::to_string(line) +
               " position: " + std::to_string(position) + "\n";
    };
    const std::vector<InputCase> cases = {
        {"40 nines", {}, "A,1\nB," + std::string(40, '9') + "\n", -7, illegal(std::string(40, '9'), 1, 1), ""},
        {"40 digits that wrap to 1", {"-iint"}, "A," + kWrapsToOne + "\n", -7, illegal(kWrapsToOne, 0, 1), ""},
        {"40 digits with a plus sign",
         {},
         "A,0,+" + kWrapsToOne + "\n",
         -7,
         illegal("+" + kWrapsToOne, 0, 2),
         ""},
        // A missing C leaves only the pair A B against D: one statement.
        {"40 digits, negative: missing", {}, "A,1\nB,1\nC," + kNegativeWrapsToOne + "\nD,0\n", 0, "", "4 1\r\n"},
        {"40 digits, negative, integer kind", {"-iint"}, "A,1\nB,1\nC,-" + kWrapsToOne + "\nD,0\n", 0, "", "4 1\r\n"},
        // C joins A and B: three pairs against D.
        {"39 zeros and a 1 read as 1", {}, "A,1\nB,1\nC," + std::string(39, '0') + "1\nD,0\n", 0, "", "4 3\r\n"},
        {"40 zeros read as 0", {}, "A,1\nB,1\nC," + std::string(40, '0') + "\n", 0, "", "3 1\r\n"},
    };
    for (const InputCase& c : cases) expectInputCase(c);
}

TEST(InputFaults, FieldsOfOneHundredThousandCharacters) {
    const std::size_t n = 100000;
    const std::string xs(n, 'x');
    const std::string ys(n, 'y');
    const std::vector<InputCase> cases = {
        {"names: cut to 75 on output",
         {},
         xs + ",1\n" + ys + ",1\nC,0\n",
         0,
         "",
         "3 1\r\n" + xs.substr(0, 75) + " 1\r\n" + ys.substr(0, 75) + " 1\r\n"},
        {"a number of 100000 digits, quoted whole",
         {},
         "A," + std::string(n, '1') + "\n",
         -7,
         "illegal value '" + std::string(n, '1') + "', line: 0 position: 1\n",
         ""},
        {"99999 zeros and a 1", {}, "A," + std::string(n - 1, '0') + "1\nB,1\nC,0\n", 0, "", "3 1\r\n"},
        {"99999 blanks before a 1", {}, "A," + std::string(n - 1, ' ') + "1\nB,1\nC,0\n", 0, "", "3 1\r\n"},
        {"100000 dashes: missing", {}, "A,1\nB," + std::string(n, '-') + "\nC,0\n", 0, kNoStatement, "3 0\r\n"},
        {"a symbol field: only its first character counts",
         {"-ium"},
         "A," + std::string(n, 'Z') + "\nB,Z\nC,0\n",
         0,
         "",
         "3 1\r\n"},
        {"a symbol field starting with a small letter",
         {"-ium"},
         "A,1\nB," + std::string(n, 'z') + "\n",
         -6,
         "cannot decode character 'z', line: 1 position: 1\n",
         ""},
    };
    for (const InputCase& c : cases) expectInputCase(c);

    // The outgroup line is matched against the whole name as read, not the
    // 75 characters written.
    const RunResult full = runKelvoran({"m.txt"}, {{"m.txt", xs + ",1\n" + ys + ",0\nC,1\nOut," + ys + "\n"}});
    EXPECT_EQ(full.exitCode, 0) << full.err;
    EXPECT_NE(full.out.find("\"Out\" taxon specified: " + ys + ", number: 2\n"), std::string::npos);
    EXPECT_TRUE(endsWith(full.out, "Done.\n"));
    const RunResult cut = runKelvoran({"m.txt"}, {{"m.txt", xs + ",1\n" + ys + ",0\nOut," + ys.substr(0, 75) + "\n"}});
    EXPECT_EQ(cut.exitCode, -7);
    EXPECT_EQ(cut.err, "\"Out\" taxon specified by user: " + ys.substr(0, 75) + " not found in the input file.\n");
    EXPECT_TRUE(cut.files.empty());
}

// Taxa A and B in state 1, C in state 0, every further taxon missing: one
// statement however many taxa there are.
std::string manyTaxa(int count) {
    std::string text = "A,1\nB,1\nC,0\n";
    for (int t = 3; t < count; ++t) {
        text += taxonName(t);
        text += ",?\n";
    }
    return text;
}

TEST(InputFaults, FiveThousandTaxaAndOneMore) {
    const std::string tooMany = "Too many taxa: 5002\nMaximum number of taxa is 5000\n";
    const std::vector<InputCase> cases = {
        {"5000 taxa", {}, manyTaxa(5000), 0, "", "5000 1\r\n"},
        {"5000 taxa and the outgroup row", {"-og"}, manyTaxa(5000), 0, "", "5001 1\r\n"},
        {"5000 taxa and an outgroup line", {"-og"}, manyTaxa(5000) + "Out,C\n", 0, "", "5001 1\r\n"},
        {"5001 taxa", {}, manyTaxa(5001), -9, tooMany, ""},
        {"5001 taxa, outgroup row asked for", {"-og"}, manyTaxa(5001), -9, tooMany, ""},
    };
    for (const InputCase& c : cases) expectInputCase(c);

    // The outgroup row of 5000 taxa is the last line, named "Out".
    RunResult run = runKelvoran({"m.txt", "-og"}, {{"m.txt", manyTaxa(5000)}});
    EXPECT_TRUE(endsWith(run.files["m.txt.phy"], padded("Out") + " 0\r\n"));
}

// Random bytes, from the whole byte range and from the bytes that matter to
// the reader, under every input kind. Nothing is known of the outcome but its
// shape: a completed run or one of the reader's rejections.
TEST(InputFaults, BinaryGarbage) {
    const std::vector<std::string> kinds = {"-ib", "-iint", "-iom", "-ium", "-idna", "-ip"};
    const std::vector<std::string> alphabets = {"", std::string("01?AZz,;\n\r\0\x80\xff -", 15)};
    const std::set<int> rejections = {-4, -5, -6, -7, -8, -13};
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (const std::string& alphabet : alphabets) {
        for (int sample = 0; sample < 3; ++sample) {
            std::string garbage(16384, '\0');
            for (char& c : garbage) {
                const std::uint64_t r = next();
                c = alphabet.empty() ? static_cast<char>(r & 0xff) : alphabet[r % alphabet.size()];
            }
            for (const std::string& kind : kinds) {
                SCOPED_TRACE(kind + (alphabet.empty() ? " all bytes" : " reader bytes") + " #" +
                             std::to_string(sample));
                const RunResult run = runKelvoran({"m.txt", kind}, {{"m.txt", garbage}});
                if (run.exitCode == 0) {
                    EXPECT_TRUE(endsWith(run.out, "Done.\n"));
                    EXPECT_FALSE(run.files.empty());
                } else {
                    EXPECT_EQ(rejections.count(run.exitCode), 1u) << run.exitCode << " " << run.err;
                    EXPECT_FALSE(saysDone(run));
                    EXPECT_TRUE(endsWith(run.err, "\n"));
                }
            }
        }
    }
}

// Writes head, a line body of bodyBytes and tail. The body's first 8 MiB are
// fill repeated, written through one buffer; the rest is left a hole, which
// reads as NUL bytes: still part of the line, and writing a real gigabyte
// costs seconds on a busy disk for bytes the reader must never reach.
void writeHugeLine(const std::string& path, const std::string& head, const std::string& fill,
                   std::uint64_t bodyBytes, const std::string& tail) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    auto put = [fd](const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd, data, size);
            if (written <= 0) throw std::runtime_error("write failed");
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    };
    put(head.data(), head.size());
    const std::size_t chunkSize = 1u << 20;
    std::string chunk;
    while (chunk.size() < chunkSize) chunk += fill;
    chunk.resize(chunkSize - chunkSize % fill.size());
    const std::uint64_t filled = bodyBytes < (8u << 20) ? bodyBytes : (8u << 20);
    for (std::uint64_t done = 0; done < filled;) {
        const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(filled - done, chunk.size()));
        put(chunk.data(), now);
        done += now;
    }
    if (::lseek(fd, static_cast<off_t>(head.size() + bodyBytes), SEEK_SET) < 0) throw std::runtime_error("lseek");
    put(tail.data(), tail.size());
    ::close(fd);
}

// A line of a gigabyte is rejected as soon as the reader's line buffer is
// full: the file is never read to its end. (The input file is written here,
// not handed to the harness, which would hold it in memory; the empty entry
// keeps it out of the files compared.)
TEST(InputFaults, OneGigabyteLine) {
    const std::uint64_t gigabyte = 1ull << 30;
    struct BigLine {
        std::string what;
        std::string head;
        std::string tail;
        int exitCode;
        std::string err;
    };
    const std::vector<BigLine> cases = {
        {"as the first line: no line end among its first characters", "A,", "1\n", -4, kTooFewLines},
        {"after a taxon line, without a line end", "A,1\nB,", "1", -5,
         "Taxon is longer than allowed maximum of 100000 symbols\n"},
    };
    for (const BigLine& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = runKelvoran({"m.txt"}, {{"m.txt", ""}}, [&](const std::string& folder) {
            writeHugeLine(folder + "/m.txt", c.head, "1,", gigabyte, c.tail);
            ASSERT_EQ(fs::file_size(folder + "/m.txt"), c.head.size() + gigabyte + c.tail.size());
        });
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(endsWith(run.out, "Source file: m.txt\n"));
        EXPECT_TRUE(run.files.empty());
    }
}

// ---------------------------------------------------------------------------
// An allocation that fails.

#ifndef KELVORAN_TEST_ASAN
// The intermediate file of alternatingTaxa(5000) as ordered input: the same
// states as one binary column.
std::string halvedIntermediate() {
    std::string text;
    for (int t = 0; t < 5000; ++t) {
        text += padded(taxonName(t));
        text += t % 2 == 0 ? ",0,\r\n" : ",1,\r\n";
    }
    return text;
}
#endif

// Under a lowered address space the row buffer cannot be had. The buffers are
// reserved before any file is opened, so the failed run leaves no output
// file of its own at all; a file completed before (the intermediate file of
// ordered input) stays as it was written. (Runs that keep every statement
// find first that the disk cannot take their files: reduced runs here.)
TEST(AllocationFaults, AStatementMatrixFarLargerThanMemoryEndsWithMinusTen) {
#ifdef KELVORAN_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    const unsigned long long limit = 512ull << 20;
    const std::string dimensions = "Output matrix dimensions: characters: 7809375000, taxa: ";
    struct AllocationCase {
        std::string what;
        std::vector<std::string> arguments;
        std::string reportEnd;
        std::map<std::string, std::string> files;
    };
    const std::vector<AllocationCase> cases = {
        {"pooling, every output",
         {"m.txt", "-phy", "-nex", "-csv", "-tnt", "-pool"},
         dimensions + "5000\nReserving memory for the output matrix\n",
         {}},
        {"reduction and outgroup row",
         {"m.txt", "-mus", "-og", "-nex", "-fw"},
         dimensions + "5001\nReserving memory for the output matrix\n",
         {}},
        {"ordered input: inside the second run",
         {"m.txt", "-iom", "-csv", "-pool"},
         "Writing output files...\nSource file: m.txt.bin\nSource matrix dimensions: characters: 1, taxa: 5000\n" +
             dimensions + "5000\nReserving memory for the output matrix\n",
         {{"m.txt.bin", halvedIntermediate()}}},
    };
    // 5000 taxa, half in state 0 and half in state 1: the pairs in state 1
    // against the taxa in state 0 make C(2500, 2) * 2500 = 7809375000
    // statements, so one row alone is some 8 GB.
    const std::string input = alternatingTaxa(5000);
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = runKelvoran(c.arguments, {{"m.txt", input}}, nullptr, RunLimits{limit});
        EXPECT_EQ(run.exitCode, -10);
        EXPECT_EQ(run.err, "Error: a statement row of 7809375000 columns does not fit in memory\n");
        EXPECT_TRUE(endsWith(run.out, c.reportEnd)) << run.out;
        EXPECT_FALSE(saysDone(run));
        EXPECT_EQ(run.files, c.files);
    }
#endif
}

#ifndef KELVORAN_TEST_ASAN
// 30 taxa, 40 characters of alternating states with one missing entry each:
// some 60000 statements, enough that the writers build sizeable pieces (the
// CSV header, the weights list) while a run stays quick.
std::string alternatingMatrix() {
    std::string text;
    for (int t = 0; t < 30; ++t) {
        text += taxonName(t);
        for (int k = 0; k < 40; ++k) text += t == k ? ",?" : (t + k) % 2 == 0 ? ",0" : ",1";
        text += "\n";
    }
    return text;
}

// What a run under a limit got to: its exit code, its last report line and
// the files it left.
std::string stageOf(const RunResult& run) {
    std::string stage = std::to_string(run.exitCode) + "|";
    const std::size_t end = run.out.size() > 0 ? run.out.size() - 1 : 0;
    const std::size_t start = run.out.rfind('\n', end > 0 ? end - 1 : 0);
    stage += run.out.substr(start == std::string::npos ? 0 : start + 1) + "|";
    for (const auto& file : run.files) stage += file.first + " ";
    return stage;
}
#endif

// Allocations fail at every stage of a run in turn: the address space is
// narrowed by bisection, from where the program cannot even be loaded to where
// the run completes, probing wherever two limits lead to different stages, so
// every stage at which a run can stop is reached. At each probe the process
// completes exactly as without a limit, or reports "Error: not enough memory
// for " and the stage (or, where the row buffers are reserved, "Error: a
// statement row of N columns does not fit in memory") with -10 and leaves only
// files identical to those of a completed run (a file being written when
// memory ran out is taken away again). The one other end
// allowed is the C++ runtime's own: with no memory left even for the exception
// object it terminates before the input has been read.
TEST(AllocationFaults, EveryStageAtWhichMemoryRunsOutEndsTheRunCleanly) {
#ifdef KELVORAN_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    const std::vector<std::vector<std::string>> cases = {
        {"m.txt", "-phy", "-nex", "-csv", "-og", "-fw"},
        {"m.txt", "-mus", "-nex", "-phy", "-fw"},
        {"m.txt", "-iom", "-csv", "-nex", "-mus"},
    };
    const std::map<std::string, std::string> inputs = {{"m.txt", alternatingMatrix()}};
    const unsigned long long page = 4096;
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments[1] + " " + arguments[2]);
        const RunResult reference = runKelvoran(arguments, inputs);
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        std::map<unsigned long long, std::string> stages;
        int reported = 0;
        auto probe = [&](unsigned long long bytes) -> const std::string& {
            auto known = stages.find(bytes);
            if (known != stages.end()) return known->second;
            const RunResult run = runKelvoran(arguments, inputs, nullptr, RunLimits{bytes});
            SCOPED_TRACE(std::to_string(bytes) + " bytes of address space");
            const bool started = !run.out.empty();  // the loader did not give up
            const bool runtimeGaveUp = run.exitCode == 1000 + SIGABRT &&
                                       run.err == "terminate called without an active exception\n" &&
                                       run.out.find("Source matrix dimensions: ") == std::string::npos &&
                                       run.files.empty();
            if (run.exitCode == 0) {
                EXPECT_EQ(run.out, reference.out);
                EXPECT_EQ(run.files, reference.files);
            } else if (started && !runtimeGaveUp) {
                ++reported;
                EXPECT_EQ(run.exitCode, -10) << run.err;
                EXPECT_TRUE(saysOutOfMemory(run.err) ||
                            endsWith(run.err, " columns does not fit in memory\n"))
                    << run.err;
                EXPECT_FALSE(saysDone(run));
                for (const auto& [name, bytesWritten] : run.files) {
                    const auto found = reference.files.find(name);
                    EXPECT_TRUE(found != reference.files.end() && found->second == bytesWritten)
                        << name << " left behind, " << bytesWritten.size() << " bytes";
                }
            }
            return stages[bytes] = stageOf(run);
        };
        std::function<void(unsigned long long, unsigned long long)> narrow = [&](unsigned long long low,
                                                                                  unsigned long long high) {
            if (high - low <= page || probe(low) == probe(high)) return;
            const unsigned long long middle = (low + high) / 2 / page * page;
            probe(middle);
            narrow(low, middle);
            narrow(middle, high);
        };
        narrow(64 * page, 1ull << 30);
        EXPECT_EQ(stages.rbegin()->second, stageOf(reference));
        EXPECT_GT(reported, 0);
    }
#endif
}

}  // namespace
}  // namespace kelvoran::testing

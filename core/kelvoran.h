#pragma once

// The kelvoran library: one conversion of a character matrix into its
// three-item statement matrix, as the kelvoran program runs it.
//
//     kelvoran::ConvertOptions options;
//     options.inputPath = "matrix.txt";
//     options.setWrites(kelvoran::OutputFormat::Nexus, true);
//     kelvoran::StreamReport report;                    // std::cout, std::cerr
//     kelvoran::Status status = kelvoran::checkOptions(options, report);
//     if (status.ok()) status = kelvoran::convert(options, report);
//     if (!status.ok()) std::cerr << status.message << '\n';
//
// The library never ends the process and never installs signal handlers. A
// host that wants to interrupt a run sets the atomic flag it hands over in
// ConvertOptions::cancel (from any thread, or from a signal handler); the run
// then stops at its next check, removes the file it was writing, leaves the
// file of that name from an earlier run as it was, and returns
// exit_code::kCancelled. A write to a pipe whose reader has gone, or beyond a
// file-size limit, raises SIGPIPE or SIGXFSZ: a host that does not ignore
// those signals may be ended by them.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#if defined(KELVORAN_STATIC_DEFINE) || !defined(__GNUC__)
#define KELVORAN_API
#else
#define KELVORAN_API __attribute__((visibility("default")))
#endif

namespace kelvoran {

// Kind of the input matrix ("-ib", "-iint", "-iom", "-ium", "-idna", "-ip", "-imixed").
enum class InputType : std::int32_t {
    Binary = 0,
    Integer = 1,
    OrderedMultistate = 2,
    UnorderedMultistate = 3,
    DnaRna = 4,
    Protein = 5,
    // "-imixed": each character ordered or unordered, as "-ordered=" or the
    // NEXUS file says; ordered ones are recoded as with OrderedMultistate.
    Mixed = 6,
};

// Kind of the statement symbols written ("-ob", "-om", "-odna", "-op").
enum class OutputType : std::int32_t {
    Binary = 0,
    Multistate = 1,
    DnaRna = 2,
    Protein = 3,
};

// The kinds as their options spell them after the "-": the command line,
// the run's messages and the Python module's keywords take these names.
template <typename Kind>
struct KindName {
    std::string_view name;
    Kind kind;
};
inline constexpr std::array<KindName<InputType>, 7> kInputKindNames = {{
    {"ib", InputType::Binary},
    {"iint", InputType::Integer},
    {"iom", InputType::OrderedMultistate},
    {"ium", InputType::UnorderedMultistate},
    {"idna", InputType::DnaRna},
    {"ip", InputType::Protein},
    {"imixed", InputType::Mixed},
}};
inline constexpr std::array<KindName<OutputType>, 4> kOutputKindNames = {{
    {"ob", OutputType::Binary},
    {"om", OutputType::Multistate},
    {"odna", OutputType::DnaRna},
    {"op", OutputType::Protein},
}};

// The output files a conversion can write, in the order they are written.
// The weights file is written by pooled runs; no option asks for it.
enum class OutputFormat { Phylip, Nexus, Csv, Tnt, Weights };
inline constexpr std::size_t kOutputFormatCount = 5;

// Exit codes of the program; a Status carries one.
namespace exit_code {
inline constexpr int kSuccess = 0;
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
// A NEXUS, TNT or PHYLIP file that cannot be read.
inline constexpr int kCannotReadMatrixFile = -12;
// The earlier name of kCannotReadMatrixFile, from when NEXUS was the only such format.
inline constexpr int kCannotReadNexus = kCannotReadMatrixFile;
// A file that is no text this program reads (UTF-16 or UTF-32, a NUL byte).
inline constexpr int kCannotReadInput = -13;
inline constexpr int kCancelled = -14;
// A tree search asked for on a run without a single statement.
inline constexpr int kNoStatement = -15;
}  // namespace exit_code

// How a call ended: code 0 and no message, or the exit code and the message
// the program prints on standard error (one or more lines, no final line end).
struct Status {
    int code = exit_code::kSuccess;
    std::string message;
    bool ok() const { return code == exit_code::kSuccess; }
};

// Receives what a run reports: the program's standard output lines through
// out(), its standard error lines (warnings) through err(). Derive and
// implement write() to take the text; it arrives in pieces as written, and a
// flush of a stream calls flush().
class KELVORAN_API Report {
public:
    enum class Stream { Out, Err };
    Report();
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    std::ostream& out();
    std::ostream& err();

    // Whether a progress line may be drawn on the error stream (a terminal).
    virtual bool errIsTerminal() const { return false; }

    virtual void write(Stream stream, std::string_view text) = 0;
    virtual void flush(Stream) {}

private:
    class Forwarder;
    std::unique_ptr<Forwarder> outBuffer_;
    std::unique_ptr<Forwarder> errBuffer_;
    std::unique_ptr<std::ostream> out_;
    std::unique_ptr<std::ostream> err_;
};

// A report written to two streams: by default standard output and standard
// error, as the program writes it.
class KELVORAN_API StreamReport : public Report {
public:
    StreamReport();
    StreamReport(std::ostream& out, std::ostream& err);
    bool errIsTerminal() const override;
    void write(Stream stream, std::string_view text) override;
    void flush(Stream stream) override;

private:
    std::ostream* outStream_;
    std::ostream* errStream_;
};

// The three-item analysis ("-tree"): the rooted trees that hold the greatest
// weight of statements. Automatic: exact up to 20 taxa, heuristic above.
enum class TreeSearch { Off, Automatic, Exact, Heuristic };

// Spreads the resampled replicates of a run over several processes (the
// program under mpirun does; a library run leaves it unset and does them
// all). Every process runs the same conversion; each searches the
// replicates i with i % processes() == rank(), and gather() hands their
// results to process 0.
class ReplicateDistributor {
public:
    virtual ~ReplicateDistributor() = default;
    virtual int rank() const = 0;
    virtual int processes() const = 0;
    // Called once by every process with its share's result; returns on
    // process 0 every process's result in rank order (its own first),
    // elsewhere nothing.
    virtual std::vector<std::string> gather(const std::string& mine) = 0;
};

// Every option of a conversion, with the program's defaults.
struct ConvertOptions {
    std::string inputPath;
    // Unset: a NEXUS file's DATATYPE decides (DNA/RNA/NUCLEOTIDE: DnaRna,
    // PROTEIN: Protein, STANDARD: Binary when every state is 0 or 1, else
    // Mixed with the file's types); a semicolon text file is binary ("-ib").
    std::optional<InputType> inputType;
    OutputType outputType = OutputType::Binary;
    bool fractionalWeights = false;   // "-fw"
    bool outRow = false;              // "-og": an "Out" row of the outgroup's states
    bool uniquePerStatement = false;  // "-mus"
    bool recodedMatrixOnly = false;   // "-bin": only the recoded binary matrix of ordered input
    bool pool = false;                // "-pool"
    // "-strict": PHYLIP and NEXUS files that strict readers take (10-character
    // PHYLIP names mapped back by a ".names" file, a NEXUS DATATYPE, states
    // beyond 9 as letters, names of letters, digits, "." and "_" only).
    bool strict = false;
    // The files asked for ("-phy", "-nex", "-csv", "-tnt"); PHYLIP when none.
    std::array<bool, kOutputFormatCount> outputs{};
    std::optional<std::string> outgroupName;  // "-outgroup=NAME"
    // Lists of characters: numbers from 1, ranges "3-7", "." for the last,
    // and NEXUS CHARSET names, separated by blanks or commas; read once the
    // matrix is. "-ordered=": the ordered characters of Mixed input (implies
    // Mixed when no kind is given); "-chars=": only these characters are
    // converted; "-exclude=": these are not.
    std::optional<std::string> orderedCharacters;
    std::optional<std::string> keptCharacters;
    std::optional<std::string> excludedCharacters;
    // Folder of the output files ("-outdir=DIR"); unset: the input's folder.
    std::optional<std::string> outputDir;
    TreeSearch tree = TreeSearch::Off;  // "-tree", "-tree=exact", "-tree=heuristic"
    // The tree search's numbers and the values they take.
    static constexpr int kLargestReplicates = 1000000;
    static constexpr int kLargestMaxTrees = 100000;
    static constexpr int kLargestRatchet = 100000;
    static constexpr int kDefaultReplicates = 20;
    static constexpr int kDefaultMaxTrees = 100;
    int replicates = kDefaultReplicates;  // "-replicates=N": heuristic search replicates
    int maxTrees = kDefaultMaxTrees;      // "-maxtrees=N": best trees kept, written and in the consensus
    std::uint64_t seed = 1;               // "-seed=N": the heuristic search's random numbers
    int ratchet = -1;                     // "-ratchet=N": ratchet iterations per replicate; -1: by the taxa
    // Support of the groups (with a tree search): "-bootstrap=N" or
    // "-jackknife=N" resampled matrices of the source characters (0: none),
    // each searched "-resample-searches=R" times by random addition (exactly
    // up to 16 taxa).
    int bootstrap = 0;
    int jackknife = 0;
    int resampleSearches = 2;
    int threads = 0;   // "-threads=N": 0 uses the cores the process may use; the result does not depend on it
    bool svg = false;  // "-svg": the strict consensus drawn as <input>.svg
    // Set by the program under mpirun; null: this process does every replicate.
    ReplicateDistributor* distributor = nullptr;
    // Set by the host to stop the run; may be null.
    const std::atomic<bool>* cancel = nullptr;

    InputType input() const { return inputType.value_or(InputType::Binary); }
    bool writes(OutputFormat format) const { return outputs[static_cast<std::size_t>(format)]; }
    void setWrites(OutputFormat format, bool on) { outputs[static_cast<std::size_t>(format)] = on; }
    bool writesAny() const {
        for (bool on : outputs) if (on) return true;
        return false;
    }
};

// What a completed conversion made.
struct ConversionSummary {
    std::vector<std::string> files;  // paths written, in order
    std::int64_t sourceCharacters = 0;
    std::int64_t taxa = 0;
    std::int64_t statementColumns = 0;  // of the last run (the recoded matrix's for ordered input)
    std::int64_t pooledColumns = -1;    // -1 without pooling
    // With a tree search: its result.
    bool searched = false;
    bool exactSearch = false;
    double score = 0;               // statement weight the best trees hold
    double total = 0;               // weight of every statement
    std::string optimalTreeCount;   // exact search: the number of optimal trees, in full
    std::vector<std::string> trees; // the best trees written, Newick
    std::string consensus;          // their strict consensus, Newick
    // With resampling: every group in at least 5 % of the replicates, as
    // the ".support.csv" file lists them (taxa from 0, in matrix order;
    // frequency and GC in percent).
    struct GroupSupport {
        std::vector<std::int32_t> taxa;
        double frequency = 0;
        double gc = 0;
    };
    std::vector<GroupSupport> support;
};

// Checks the combination of options and applies the program's adjusting
// rules (PHYLIP by default, "-bin" switching the other files off, no
// fractional weights for ordered input), reporting their notices.
KELVORAN_API Status checkOptions(ConvertOptions& options, Report& report);

// Runs one conversion of options (as checkOptions left them).
KELVORAN_API Status convert(const ConvertOptions& options, Report& report, ConversionSummary* summary = nullptr);

// The statements of a conversion, without writing any file: one entry per
// statement column (per pooled column with pool), in column order. The
// report gets the lines convert() reports up to "Conversion successful. " and
// the fractional weights' notices (for ordered input none about the recoded
// file, which stays in memory); fractional weights are computed whenever
// fractionalWeights is set. On failure table is left as it was.
struct StatementTable {
    std::vector<std::string> taxonNames;  // as read
    std::vector<std::int32_t> pairFirst, pairSecond, third;  // taxon rows, from 0
    std::vector<std::int32_t> sourceCharacter;               // from 0
    std::vector<double> weight;  // 1, the fractional weight, or the pooled sum
};
KELVORAN_API Status listStatements(const ConvertOptions& options, Report& report, StatementTable& table);

// Name and version of the library.
KELVORAN_API std::string_view version();

}  // namespace kelvoran

// The process group over MPI. Only the calling thread talks to MPI, and only
// in one exchange per run: each process sends how its run ended (and its
// share of the replicates) to process 0, which sends the verdict back.
#include <mpi.h>

#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/process_group.h"
#include "core/failure.h"

namespace kelvoran {
namespace {

// True when any of the three launcher variables is set, whatever its value; it is checked before
// MPI is initialised, so a run started without mpirun never touches MPI.
bool startedByMpirun() {
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"})
        if (std::getenv(name) != nullptr) return true;
    return false;
}

// Unset, zero, negative or non-numeric values (atoi gives 0 for "abc") all fall back to otherwise,
// so the result is always positive when otherwise is.
int environmentNumber(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    if (value == nullptr) return otherwise;
    const int number = std::atoi(value);
    return number > 0 ? number : otherwise;
}

// Rank and size are read once, at construction; settled_ turns true at the first exchange, and
// from then on finish() hands back its argument without further MPI traffic.
class MpiProcessGroup : public ProcessGroup {
public:
    MpiProcessGroup() {
        MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
        MPI_Comm_size(MPI_COMM_WORLD, &size_);
    }
    // MPI is finalised here, so no MPI call may follow the group's destruction; main keeps the
    // group alive across all of run().
    ~MpiProcessGroup() override { MPI_Finalize(); }

    int rank() const override { return rank_; }
    int processes() const override { return size_; }
    bool settled() const override { return settled_; }

    // Every process sends its share with a success code; if any process failed, each one calls
    // fail() with the first failure's code and message. Only process 0 gets payloads, one per rank
    // in rank order.
    std::vector<std::string> gather(const std::string& mine) override {
        Verdict verdict = exchange(kSuccess, mine);
        if (verdict.code != kSuccess) fail(verdict.code, verdict.message);
        return std::move(verdict.payloads);
    }

    // A process that failed keeps its own status. The others take the verdict: the first failure
    // by rank, or success with an empty message when none failed.
    Status finish(const Status& mine) override {
        if (settled_) return mine;
        const Verdict verdict = exchange(mine.code, mine.message);
        if (!mine.ok()) return mine;
        return Status{verdict.code, verdict.message};
    }

    // Example: a 16-core machine with 4 unbound ranks has usable = machine = 16, so each gets 16 /
    // 4 = 4 threads; a rank bound to 2 cores has usable 2 < 16 and gets 2.
    int defaultThreads() const override {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        const int machine = static_cast<int>(std::thread::hardware_concurrency());
        // mpirun bound this process to cores of its own: they are its share.
        if (usable < machine) return std::max(usable, 1);
        // The Open MPI count of ranks on this machine is tried first, then MPI_LOCALNRANKS, then
        // 1.
        const int here = environmentNumber("OMPI_COMM_WORLD_LOCAL_SIZE", environmentNumber("MPI_LOCALNRANKS", 1));
        return std::max(1, usable / here);
    }

private:
    static constexpr int kSuccess = 0;
    struct Verdict {
        int code = kSuccess;
        std::string message;
        std::vector<std::string> payloads;  // process 0: every process's text
    };

    // Every process sends its code and text (the failure's message, or its
    // share's result); process 0 finds the first failure by rank and sends
    // its code and message to all.
    Verdict exchange(int code, const std::string& text) {
        // Set before any MPI call, so finish() cannot start a second exchange after this one.
        settled_ = true;
        const std::int64_t header[2] = {code, static_cast<std::int64_t>(text.size())};
        // Only the root receives the headers: a code and a length for each rank.
        std::vector<std::int64_t> headers(rank_ == 0 ? 2 * static_cast<std::size_t>(size_) : 0);
        MPI_Gather(header, 2, MPI_INT64_T, headers.data(), 2, MPI_INT64_T, 0, MPI_COMM_WORLD);
        std::vector<int> lengths, offsets;
        std::string all;
        if (rank_ == 0) {
            // Offsets are running sums of the lengths. Example: lengths 3, 0 and 5 give offsets 0,
            // 3 and 3 and 8 bytes in all.
            for (int p = 0; p < size_; ++p) {
                offsets.push_back(static_cast<int>(all.size()));
                lengths.push_back(static_cast<int>(headers[2 * static_cast<std::size_t>(p) + 1]));
                all.resize(all.size() + static_cast<std::size_t>(lengths.back()));
            }
        }
        MPI_Gatherv(text.data(), static_cast<int>(text.size()), MPI_CHAR, all.data(), lengths.data(), offsets.data(),
                    MPI_CHAR, 0, MPI_COMM_WORLD);
        Verdict verdict;
        if (rank_ == 0) {
            for (int p = 0; p < size_; ++p) {
                std::string piece = all.substr(static_cast<std::size_t>(offsets[static_cast<std::size_t>(p)]),
                                               static_cast<std::size_t>(lengths[static_cast<std::size_t>(p)]));
                const auto failed = static_cast<int>(headers[2 * static_cast<std::size_t>(p)]);
                // Only the first nonzero code in rank order becomes the verdict; every piece,
                // failed or not, still goes into payloads.
                if (failed != kSuccess && verdict.code == kSuccess) {
                    verdict.code = failed;
                    verdict.message = piece;
                }
                verdict.payloads.push_back(std::move(piece));
            }
        }
        // The length goes out first, so the other ranks can size their buffers before the message
        // itself is broadcast.
        int sent[2] = {verdict.code, static_cast<int>(verdict.message.size())};
        MPI_Bcast(sent, 2, MPI_INT, 0, MPI_COMM_WORLD);
        verdict.code = sent[0];
        verdict.message.resize(static_cast<std::size_t>(sent[1]));
        MPI_Bcast(verdict.message.data(), sent[1], MPI_CHAR, 0, MPI_COMM_WORLD);
        return verdict;
    }

    // These defaults describe a single process; the constructor overwrites them.
    int rank_ = 0;
    int size_ = 1;
    bool settled_ = false;
};

}  // namespace

std::unique_ptr<ProcessGroup> joinProcessGroup(int& argc, char**& argv) {
    if (!startedByMpirun()) return nullptr;
    int provided = 0;
    // Funnelled threading: only the thread that initialised MPI may make MPI calls.
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    return std::make_unique<MpiProcessGroup>();
}

}  // namespace kelvoran

// A host stops a conversion through ConvertOptions::cancel: the run ends with
// "Conversion cancelled", the file being written is removed and the file of
// that name from an earlier run stays as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "core/kelvoran.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

constexpr const char* kEarlier = "an earlier run's file\n";

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// About 100 MB of PHYLIP rows: long enough to be stopped while writing.
std::string largeMatrix() {
    std::mt19937 random(14);
    std::string text;
    for (int t = 0; t < 80; ++t) {
        text += 't';
        text += std::to_string(t);
        for (int c = 0; c < 40; ++c) text += random() % 2 ? ";1" : ";0";
        text += '\n';
    }
    return text;
}

Status convertQuietly(const ConvertOptions& options) {
    std::ostringstream out, err;
    StreamReport report(out, err);
    return convert(options, report);
}

TEST(Cancellation, AFlagSetWhileAFileIsWrittenEndsTheRunAndRemovesTheTemporaryFile) {
    TemporaryFolder folder;
    writeFile(folder.file("m.txt"), largeMatrix());
    writeFile(folder.file("m.txt.phy"), kEarlier);
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    ConvertOptions options;
    options.inputPath = folder.file("m.txt");
    options.setWrites(OutputFormat::Phylip, true);
    options.cancel = &cancel;

    // Another thread sets the flag as soon as the temporary file shows.
    bool sawTemporary = false;
    std::thread watcher([&] {
        while (!finished.load()) {
            for (const std::string& name : filesIn(folder.path())) {
                if (name.starts_with(".kelvoran-")) sawTemporary = true;
            }
            if (sawTemporary) {
                cancel.store(true);
                return;
            }
        }
    });
    const Status status = convertQuietly(options);
    finished.store(true);
    watcher.join();

    ASSERT_TRUE(sawTemporary) << "the run ended before its file showed";
    EXPECT_EQ(status.code, exit_code::kCancelled);
    EXPECT_EQ(status.message, "Conversion cancelled");
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string>{"m.txt", "m.txt.phy"}));
    EXPECT_EQ(readFile(folder.file("m.txt.phy")), kEarlier);
}

TEST(Cancellation, AFlagSetBeforeTheRunWritesNothing) {
    TemporaryFolder folder;
    writeFile(folder.file("m.txt"), "a;1;0\nb;1;1\nc;0;1\n");
    writeFile(folder.file("o.txt"), "a;0;1\nb;1;2\nc;2;1\n");
    writeFile(folder.file("m.txt.nex"), kEarlier);
    const std::atomic<bool> cancel{true};
    for (const std::optional<InputType> input : {std::optional<InputType>{}, std::optional{InputType::OrderedMultistate}}) {
        ConvertOptions options;
        options.inputPath = folder.file(input ? "o.txt" : "m.txt");
        options.inputType = input;
        options.setWrites(OutputFormat::Phylip, true);
        options.setWrites(OutputFormat::Nexus, true);
        options.pool = true;
        options.cancel = &cancel;
        const Status status = convertQuietly(options);
        EXPECT_EQ(status.code, exit_code::kCancelled);
        EXPECT_EQ(status.message, "Conversion cancelled");
    }
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string>{"m.txt", "o.txt", "m.txt.nex"}));
    EXPECT_EQ(readFile(folder.file("m.txt.nex")), kEarlier);
}

}  // namespace
}  // namespace kelvoran::testing

// The damaged-media corpus through the real device: no crash, no hang, and
// every file either fails to open cleanly or keeps the device's contract.
#include "corpus.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

namespace sonvara::reliability {
namespace {

namespace fs = std::filesystem;

constexpr CorpusSize kCiCorpusSize = ScaledCorpusSize(1);

int Parallel()
{
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 2. 12
    // cores give 6, and 32 give 8.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 2, 8);
}

// The corpus tests pass different names, because WriteCorpus deletes the damaged directory under
// its path and would take away files another test is still running on.
std::string WorkDirectory(const char* name)
{
    const fs::path dir = fs::path(SONVARA_RELIABILITY_WORK_DIR) / name;
    fs::create_directories(dir);
    return dir.string();
}

bool Contains(const std::vector<std::string>& paths, const std::string& name)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return fs::path(path).filename() == name; });
}

TEST(DamagedMediaCorpus, EveryFileFailsCleanlyOrKeepsTheContract)
{
    const auto files = WriteCorpus(WorkDirectory("corpus"), kCiCorpusSize);
    // An empty corpus would meet the zero counts below without having tested anything.
    ASSERT_FALSE(files.empty());

    const CorpusRun run = RunCorpus(SONVARA_CORPUS_RUNNER, files, Parallel());
    PrintFigures(std::cout, run.figures);
    PrintFaults(std::cout, run);

    EXPECT_EQ(run.figures.tried, static_cast<int>(files.size()));
    EXPECT_EQ(run.figures.crashes, 0);
    EXPECT_EQ(run.figures.hangs, 0);
    EXPECT_EQ(run.figures.violations, 0);
    // A runner that opened nothing, or claimed to open even the noise files, would also show no
    // crash; these two lines rule that out.
    EXPECT_GT(run.figures.opened, 0);
    EXPECT_GT(run.figures.failedCleanly, 0);
}

// Each kind's structure was found: the extreme fields were really written.
TEST(DamagedMediaCorpus, HoldsEveryKindOfDamage)
{
    // DamageFile drops an edit that changes no byte, so a name in the list shows that its marker
    // was found. Flip names follow the parity of the seed: 1 is a header flip, 2 a flip over the
    // whole file. The mpg names need MPG to come before MPEG among the media kinds, as the shared
    // stream is damaged under the first extension.
    const auto files = WriteCorpus(WorkDirectory("kinds"), kCiCorpusSize);
    for (const char* name : {"wav-riffsize-ffffffff.wav",
                             "wav-datasize-ffffffff.wav",
                             "wav-channels-0.wav",
                             "avi-riffsize-ffffffff.avi",
                             "avi-idx1size-ffffffff.avi",
                             "avi-rate-0.avi",
                             "avi-indexoffsets-ffffffff.avi",
                             "mid-tracksize-ffffffff.mid",
                             "mid-tempo-0.mid",
                             "midi-runningstatus-nostatus.mid",
                             "midi-thousands-of-tracks.mid",
                             "midi-tracklength-pastend.mid",
                             "ogg-lastgranule-huge.ogg",
                             "ogg-rate-0.ogg",
                             "mpg-picturesize-0.mpg",
                             "mpg-videopes-ffff.mpg",
                             "wav-as.mid",
                             "mid-as.avi",
                             "ogg-as.mpeg",
                             "noise-as.wav",
                             "wav-headerflip-1.wav",
                             "avi-flip-2.avi"}) {
        EXPECT_TRUE(Contains(files, name)) << name;
    }
    // Cut names end in the offset in hex, which changes with the clean file, so a prefix is looked
    // for.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                            [](const std::string& path) { return path.find("avi-cut-") != std::string::npos; }));
}

TEST(Watchdog, CountsAHangAndACrashInsteadOfEndingTheRun)
{
    // One child sleeps far past the 500 ms deadline, one sends itself a signal, and one exits
    // normally beside them.
    const auto outcomes = RunChildren({{"/bin/sleep", "60"}, {"/bin/sh", "-c", "kill -SEGV $$"}, {"/bin/true"}}, 3,
                                      std::chrono::milliseconds(500));
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_TRUE(outcomes[0].hung);
    // Ten times the deadline, yet far below the 60 s the child would have slept.
    EXPECT_LT(outcomes[0].elapsedMs, 5000);
    EXPECT_TRUE(outcomes[1].signalled);
    EXPECT_EQ(outcomes[1].signal, SIGSEGV);
    EXPECT_FALSE(outcomes[2].hung || outcomes[2].signalled);
    EXPECT_EQ(outcomes[2].exitCode, 0);
}

}  // namespace
}  // namespace sonvara::reliability

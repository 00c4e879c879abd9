// The damaged-media corpus and its run: every file goes through the contract
// sequence in a child process under a watchdog; the figures count what came
// of it.
#pragma once

#include "contract_sequence.h"
#include "damaged_media.h"

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace sonvara::reliability {

inline constexpr int kViolationExitCode = 3;
inline constexpr int kUsageExitCode = 2;
// Far above what the sequence may take when every command uses its whole bound.
inline constexpr std::chrono::milliseconds kHangDeadline{120000};

std::string FormatResultLine(const SequenceResult& result);

// Scale 1 is the test's corpus, moderate to keep its run within a couple of
// minutes; the benchmark runs larger ones.
inline constexpr CorpusSize ScaledCorpusSize(int scale)
{
    return {.evenCutsPerKind = 12 * scale,
            .flipSeedsPerKind = 16 * scale,
            .flipsPerFile = 8,
            .landmarkCutsPerKind = 24 * scale};
}

// Writes the clean media of every kind into `directory`/clean and the damaged
// corpus made from them into `directory`/damaged; returns the corpus's paths.
std::vector<std::string> WriteCorpus(const std::string& directory, const CorpusSize& size);

enum class Verdict { Opened, FailedCleanly, Violation, Crash, Hang };

struct FileReport {
    std::string path;
    Verdict verdict = Verdict::Crash;
    Ending ending = Ending::None;
    double slowestMs = 0;
    std::string slowestCommand;
    std::string details;  // the violations, or the end of a crashed child's output
};

struct CorpusFigures {
    int tried = 0;
    int opened = 0;
    int failedCleanly = 0;
    int violations = 0;
    int crashes = 0;
    int hangs = 0;
    int endedAtLength = 0;
    int stoppedShort = 0;
    double slowestMs = 0;
    std::string slowestCommand;
    std::string slowestFile;
    double wallSeconds = 0;
};

struct CorpusRun {
    std::vector<FileReport> files;
    CorpusFigures figures;
};

// Runs `runner` (sonvara_corpus_runner) on every file, `parallel` at a time.
CorpusRun RunCorpus(const std::string& runner, const std::vector<std::string>& files, int parallel);

void PrintFigures(std::ostream& out, const CorpusFigures& figures);
// One line for each file that crashed, hung or broke the contract.
void PrintFaults(std::ostream& out, const CorpusRun& run);

}  // namespace sonvara::reliability

// How long one open of the media device takes for each kind of file: the time
// the player spends in OpenMedia before the dialog shows the length; and, beside
// it, the open with a play until the position has left 0, which an open that
// put work off until the play would make later.
// Usage: sonvara_open_bench [media directory] [runs]; prints a table.
#include "bench_stats.h"
#include "mci_calls.h"
#include "test_media.h"
#include "winapi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using sonvara::test_media::MediaKind;

constexpr int kDefaultRuns = 9;
// A play shows its first position within a few of its sink's periods.
constexpr auto kFirstPositionDeadline = std::chrono::seconds(5);
constexpr auto kPositionPollInterval = std::chrono::microseconds(200);

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The time of one open, or a negative value when the file did not open.
double TimeOneOpen(const std::string& path)
{
    const auto start = Clock::now();
    const MCIDEVICEID id = sonvara::test_support::Open(path);
    const double elapsed = Milliseconds(Clock::now() - start);
    if (id == 0) return -1;
    sonvara::test_support::Close(id);
    return elapsed;
}

// The time from the open through a play until the position has left 0, or a
// negative value when the file did not open or play.
double TimeOpenToFirstPosition(const std::string& path)
{
    const auto start = Clock::now();
    const MCIDEVICEID id = sonvara::test_support::Open(path);
    if (id == 0) return -1;
    double elapsed = -1;
    sonvara::test_support::SetMilliseconds(id);
    if (sonvara::test_support::Play(id) == 0) {
        while (Clock::now() - start < kFirstPositionDeadline) {
            if (sonvara::test_support::Position(id) > 0) {
                elapsed = Milliseconds(Clock::now() - start);
                break;
            }
            std::this_thread::sleep_for(kPositionPollInterval);
        }
    }
    sonvara::test_support::Close(id);
    return elapsed;
}

struct Figures {
    double first = -1;
    std::vector<double> times;
};

// A first run, then `runs` more; empty times when any run failed.
Figures Measure(double (*timeOne)(const std::string&), const std::string& path, int runs)
{
    Figures figures{timeOne(path), {}};
    for (int run = 0; run < runs; ++run) figures.times.push_back(timeOne(path));
    if (figures.first < 0 || std::any_of(figures.times.begin(), figures.times.end(), [](double t) { return t < 0; }))
        figures.times.clear();
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string directory =
        argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "sonvara-open-bench").string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns;
    // Opening needs no sound device and no display.
    setenv("SONVARA_AUDIO_SINK", "fakesink", 0);
    setenv("SONVARA_VIDEO_SINK", "fakesink", 0);

    if (!sonvara::test_media::WriteTestMediaSet(directory)) {
        std::fprintf(stderr, "could not write the media into %s\n", directory.c_str());
        return 1;
    }

    std::printf(
        "MCI_OPEN of each kind, %d runs after a first one (ms); then the open with a play until the "
        "position has left 0\n",
        runs);
    std::printf("%-6s %10s %10s %10s %10s %10s %10s\n", "kind", "first", "median", "min", "max", "to play", "play min");
    for (const MediaKind kind : sonvara::test_media::AllMediaKinds()) {
        const std::string path = (std::filesystem::path(directory) / sonvara::test_media::MediaFileName(kind)).string();
        const std::string name(sonvara::test_media::KindName(kind));
        const Figures open = Measure(TimeOneOpen, path, runs);
        const Figures play = Measure(TimeOpenToFirstPosition, path, runs);
        if (open.times.empty() || play.times.empty()) {
            std::printf("%-6s %10s\n", name.c_str(), open.times.empty() ? "no open" : "no play");
            continue;
        }
        std::printf("%-6s %10.1f %10s %10.1f %10.1f %10s %10.1f\n", name.c_str(), open.first,
                    sonvara::bench::Format(sonvara::bench::Median(open.times)).c_str(),
                    *std::min_element(open.times.begin(), open.times.end()),
                    *std::max_element(open.times.begin(), open.times.end()),
                    sonvara::bench::Format(sonvara::bench::Median(play.times)).c_str(),
                    *std::min_element(play.times.begin(), play.times.end()));
    }
    return 0;
}

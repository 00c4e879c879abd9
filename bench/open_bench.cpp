// How long one open of the media device takes for each kind of file: the time
// the player spends in OpenMedia before the dialog shows the length.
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
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using sonvara::test_media::MediaKind;

constexpr int kDefaultRuns = 9;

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

    std::printf("MCI_OPEN of each kind, %d runs after a first one (ms)\n", runs);
    std::printf("%-6s %10s %10s %10s %10s\n", "kind", "first", "median", "min", "max");
    for (const MediaKind kind : sonvara::test_media::AllMediaKinds()) {
        const std::string path = (std::filesystem::path(directory) / sonvara::test_media::MediaFileName(kind)).string();
        const double first = TimeOneOpen(path);
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) times.push_back(TimeOneOpen(path));
        const std::string name(sonvara::test_media::KindName(kind));
        if (first < 0 || std::any_of(times.begin(), times.end(), [](double t) { return t < 0; })) {
            std::printf("%-6s %10s\n", name.c_str(), "no open");
            continue;
        }
        std::printf("%-6s %10.1f %10s %10.1f %10.1f\n", name.c_str(), first,
                    sonvara::bench::Format(sonvara::bench::Median(times)).c_str(),
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
    }
    return 0;
}

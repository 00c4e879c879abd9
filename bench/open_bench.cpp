// How long one open of the media device takes for each kind of file: the time
// the player spends in OpenMedia before the dialog shows the length.
// Usage: sonvara_open_bench [media directory] [runs]; prints a table.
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The time of one open, or a negative value when the file did not open.
double TimeOneOpen(const std::string& path)
{
    MCI_OPEN_PARMSA open{};
    open.lpstrElementName = path.c_str();
    const auto start = Clock::now();
    mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    const double elapsed = Milliseconds(Clock::now() - start);
    if (open.wDeviceID == 0) return -1;
    MCI_GENERIC_PARMS close{};
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&close));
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
        std::printf("%-6s %10.1f %10.1f %10.1f %10.1f\n", name.c_str(), first, Median(times),
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
    }
    return 0;
}

// What one slider notification costs the dialog's thread on the real device:
// the mode query, the seek and, while playing, the play command, as the
// slider handler sends them, at targets near the end of a long file.
// Usage: sonvara_seek_cost_bench [notifications per kind]; prints a table.
#include "bench_stats.h"
#include "mci_calls.h"
#include "test_tunes.h"
#include "winapi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace sonvara::bench;
using namespace sonvara::test_support;

using Clock = std::chrono::steady_clock;

constexpr int kDefaultNotifications = 200;
constexpr std::uint32_t kMidiLengthMs = 300000;
constexpr std::uint32_t kWavLengthMs = 600000;
constexpr std::uint32_t kNearTheEndMs = 30000;  // targets lie within this of the end

// The handler's commands for one notification; returns its time in ms.
double OneNotification(MCIDEVICEID id, DWORD targetMs)
{
    const auto start = Clock::now();
    const DWORD mode = Status(id, MCI_STATUS_MODE);
    SeekTo(id, targetMs);
    if (mode == MCI_MODE_PLAY) Play(id);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Measure(const char* label, const std::string& path, std::uint32_t lengthMs, int notifications)
{
    const MCIDEVICEID id = Open(path);
    if (!id) {
        std::printf("%-6s did not open\n", label);
        return;
    }
    Play(id);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> target(lengthMs - kNearTheEndMs, lengthMs - 1000);
    std::vector<double> times;
    for (int i = 0; i < notifications; ++i) times.push_back(OneNotification(id, target(random)));
    const bool playing = IsPlaying(id);
    std::printf("%-6s %8s %8s %8s   %s\n", label, Format(Median(times), "%.2f").c_str(),
                Format(Percentile(times, 0.99), "%.2f").c_str(), Format(Percentile(times, 1.0), "%.2f").c_str(),
                playing ? "playing on" : "NOT PLAYING");
    Close(id);
}

}  // namespace

int main(int argc, char** argv)
{
    const int notifications = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultNotifications;
    setenv("SONVARA_AUDIO_SINK", "fakesink sync=true", 0);
    setenv("SONVARA_VIDEO_SINK", "fakesink sync=true", 0);
    const auto dir = std::filesystem::temp_directory_path() / "sonvara-seek-cost-bench";
    std::filesystem::create_directories(dir);
    const std::string midi = (dir / "rising.mid").string();
    const std::string wav = (dir / "rising.wav").string();
    if (!sonvara::test_media::WriteRisingMidi(midi, kMidiLengthMs) ||
        !sonvara::test_media::WriteRisingWav(wav, kWavLengthMs)) {
        std::fprintf(stderr, "could not write the media into %s\n", dir.c_str());
        return 1;
    }
    std::printf("One slider notification while playing, %d at targets in the last %u s (ms)\n", notifications,
                kNearTheEndMs / 1000);
    std::printf("%-6s %8s %8s %8s\n", "kind", "median", "p99", "max");
    Measure("MIDI", midi, kMidiLengthMs, notifications);
    Measure("WAV", wav, kWavLengthMs, notifications);
    return 0;
}

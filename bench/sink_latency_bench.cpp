// What the sound-server sink's periods cost where a user hears them: the time
// from Play to the first sound, from Stop to silence and from a seek and Play
// to sound again, read on the monitor of the PulseAudio sink the device plays
// into, with GStreamer's default periods (the sink named in SONVARA_AUDIO_SINK,
// used as described) beside the device's own, in interleaved rounds. Every
// figure includes the monitor's own capture delay, the same for both.
// Usage: sonvara_sink_latency_bench <media directory> [rounds]; needs a
// PulseAudio server whose default sink is a null sink; prints a table.
#include "bench_media.h"
#include "bench_stats.h"
#include "mci_calls.h"
#include "winapi.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sonvara::bench;
using namespace sonvara::test_support;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRounds = 15;
constexpr const char* kAudioSinkVariable = "SONVARA_AUDIO_SINK";
constexpr const char* kGStreamerDefaultSink = "pulsesink";
// Small capture periods, so that the monitor reports sound within a few ms.
constexpr const char* kMonitorPipeline =
    "pulsesrc device=@DEFAULT_MONITOR@ latency-time=5000 buffer-time=40000 ! "
    "audio/x-raw,format=S16LE,channels=1,rate=44100 ! appsink name=sink sync=false";
constexpr int kLoudSample = 1000;  // of 32767: the bench tone is far louder, silence is 0
constexpr auto kPlayed = std::chrono::milliseconds(600);
constexpr auto kSettled = std::chrono::milliseconds(500);
constexpr auto kDeadline = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(1);
constexpr DWORD kSeekTargetMs = 7000;

// When each captured buffer arrived and whether it held sound.
class Monitor {
public:
    bool Start()
    {
        GError* error = nullptr;
        m_pipeline = gst_parse_launch(kMonitorPipeline, &error);
        if (error) {
            std::fprintf(stderr, "monitor: %s\n", error->message);
            g_error_free(error);
            return false;
        }
        GstElement* sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &Monitor::OnSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        gst_object_unref(sink);
        return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
    ~Monitor()
    {
        if (!m_pipeline) return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }

    std::optional<Clock::time_point> FirstLoudAfter(Clock::time_point from)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [at, loud] : m_buffers)
            if (loud && at >= from) return at;
        return std::nullopt;
    }
    std::optional<Clock::time_point> LastLoudAfter(Clock::time_point from)
    {
        std::lock_guard lock(m_mutex);
        std::optional<Clock::time_point> last;
        for (const auto& [at, loud] : m_buffers)
            if (loud && at >= from) last = at;
        return last;
    }

private:
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self)
    {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        bool loud = false;
        GstMapInfo map;
        if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            const auto* samples = reinterpret_cast<const gint16*>(map.data);
            for (gsize i = 0; i < map.size / sizeof(gint16) && !loud; ++i) loud = std::abs(samples[i]) > kLoudSample;
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
        gst_sample_unref(sample);
        auto* monitor = static_cast<Monitor*>(self);
        std::lock_guard lock(monitor->m_mutex);
        monitor->m_buffers.emplace_back(Clock::now(), loud);
        return GST_FLOW_OK;
    }

    GstElement* m_pipeline = nullptr;
    std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, bool>> m_buffers;
};

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the main loop meanwhile, as the player's UI thread does: the device
// finishes a seek, and plays after it, from there.
std::optional<Clock::time_point> WaitForSound(Monitor& monitor, Clock::time_point from)
{
    const auto deadline = from + kDeadline;
    while (Clock::now() < deadline) {
        if (const auto at = monitor.FirstLoudAfter(from)) return at;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(kPoll);
    }
    return std::nullopt;
}

struct Figures {
    std::vector<double> firstSound, stopToSilence, seekToSound;
};

void RunOnce(Monitor& monitor, const std::string& path, Figures& figures)
{
    MCI_OPEN_PARMSA open{};
    open.lpstrElementName = path.c_str();
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) != 0) return;
    const MCIDEVICEID id = open.wDeviceID;
    const auto played = Clock::now();
    Play(id);
    if (const auto sound = WaitForSound(monitor, played)) figures.firstSound.push_back(MsBetween(played, *sound));
    std::this_thread::sleep_for(kPlayed);
    const auto stopped = Clock::now();
    Stop(id);
    std::this_thread::sleep_for(kSettled);
    const auto last = monitor.LastLoudAfter(stopped);
    figures.stopToSilence.push_back(last ? MsBetween(stopped, *last) : 0.0);
    const auto sought = Clock::now();
    SeekTo(id, kSeekTargetMs);
    Play(id);
    if (const auto sound = WaitForSound(monitor, sought)) figures.seekToSound.push_back(MsBetween(sought, *sound));
    Close(id);
}

void PrintRow(const char* label, const std::vector<double>& values)
{
    std::printf("  %-22s %8s %8s %4zu\n", label, Format(Median(values)).c_str(),
                Format(Percentile(values, 0.9)).c_str(), values.size());
}

}  // namespace

int main(int argc, char** argv)
{
    const MediaAndCount arguments = MediaAndCountArguments(argc, argv, "rounds", kDefaultRounds);
    if (arguments.failure != 0) return arguments.failure;
    const std::string& media = arguments.media;
    const int rounds = arguments.count;
    gst_init(nullptr, nullptr);
    ::unsetenv(kAudioSinkVariable);
    ::setenv("SONVARA_VIDEO_SINK", "fakesink sync=true", 1);
    Monitor monitor;
    if (!monitor.Start()) return 1;
    const std::string wav = (std::filesystem::path(media) / BenchFileName(MediaKind::Wav)).string();

    PrintLoad("at start");
    Figures defaults, own;
    for (int round = 0; round < rounds; ++round) {
        ::setenv(kAudioSinkVariable, kGStreamerDefaultSink, 1);
        RunOnce(monitor, wav, defaults);
        ::unsetenv(kAudioSinkVariable);
        RunOnce(monitor, wav, own);
    }
    PrintLoad("at end");
    std::printf("\nAt the sound server's monitor, WAV, %d interleaved rounds (ms)\n", rounds);
    std::printf("  %-22s %8s %8s %4s\n", "", "median", "p90", "n");
    std::printf("GStreamer's periods (10 ms in 200 ms)\n");
    PrintRow("play to first sound", defaults.firstSound);
    PrintRow("stop to silence", defaults.stopToSilence);
    PrintRow("seek+play to sound", defaults.seekToSound);
    std::printf("the device's periods\n");
    PrintRow("play to first sound", own.firstSound);
    PrintRow("stop to silence", own.stopToSilence);
    PrintRow("seek+play to sound", own.seekToSound);
    return 0;
}

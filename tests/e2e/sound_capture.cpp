/*
 * Brings played and decoded audio to one raw format and measures it. CaptureConversion supplies
 * the GStreamer chain that DecodeReference puts before its file sink, so ReadSamples can parse
 * what any such chain wrote. Slice then picks a time range of the samples, and Rms and PitchHz
 * reduce it to a loudness or a frequency.
 */
#include "sound_capture.h"

#include "pipeline_run.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace sonvara::e2e {
namespace {

// Returns the mean product, not the sum, so that long lags with fewer pairs score on equal terms.
// `lag` must be below the sample count, or the unsigned divisor becomes zero or wraps.
double Autocorrelation(std::span<const std::int16_t> samples, std::size_t lag)
{
    double sum = 0;
    for (std::size_t i = 0; i + lag < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i + lag];
    return sum / static_cast<double>(samples.size() - lag);
}

}  // namespace

std::string CaptureConversion(const std::string& sinkDescription)
{
    return "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=" + std::to_string(kCaptureRateHz) +
           " ! " + sinkDescription;
}

std::uintmax_t FileBytes(const std::string& path)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    // A file that does not exist yet counts as empty, so a capture can be polled before its first
    // sound.
    return error ? 0 : bytes;
}

std::uint32_t CapturedMs(const std::string& path)
{
    // Multiplying first keeps the milliseconds: 48000 bytes * 1000 / 32000 gives 1500.
    return static_cast<std::uint32_t>(FileBytes(path) * 1000 / (kCaptureRateHz * kCaptureBytesPerSample));
}

std::vector<std::int16_t> ReadSamples(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The division drops an odd last byte, as when a sample is half written: 5 bytes give 2
    // samples.
    std::vector<std::int16_t> samples(bytes.size() / kCaptureBytesPerSample);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        // Low byte first: FE FF becomes 0xFFFE, which is -2. The unsigned bytes keep a low byte of
        // 0x80 or more from spreading its sign into the high one.
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return samples;
}

std::optional<std::vector<std::int16_t>> DecodeReference(const std::string& mediaPath)
{
    if (!gst_init_check(nullptr, nullptr, nullptr)) return std::nullopt;
    const std::string scratch = mediaPath + ".reference.raw";
    GError* error = nullptr;
    GstElement* audioSink = gst_parse_bin_from_description(
        CaptureConversion("filesink sync=false location=\"" + scratch + "\"").c_str(), TRUE, &error);
    if (error) {
        g_error_free(error);
        if (audioSink) gst_object_unref(audioSink);
        return std::nullopt;
    }
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    gchar* uri = gst_filename_to_uri(mediaPath.c_str(), nullptr);
    // The playbin takes ownership of both sinks, so releasing the pipeline releases them too. The
    // fakesink swallows any picture, so no window opens.
    g_object_set(pipeline, "uri", uri, "audio-sink", audioSink, "video-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    g_free(uri);
    const bool decoded = test_media::RunPipelineToEnd(pipeline);
    gst_object_unref(pipeline);
    if (!decoded) return std::nullopt;
    auto samples = ReadSamples(scratch);
    std::filesystem::remove(scratch);
    return samples;
}

std::span<const std::int16_t> Slice(std::span<const std::int16_t> samples, std::uint32_t fromMs, std::uint32_t toMs)
{
    const auto at = [&](std::uint32_t ms) {
        // Widened first, because a 32-bit product would wrap after about 268 seconds.
        return std::min<std::size_t>(samples.size(), std::size_t{ms} * kCaptureRateHz / 1000);
    };
    const std::size_t from = at(fromMs);
    // A range that is reversed or past the end gives an empty span. The span points into the
    // caller's samples, which must outlive it.
    return samples.subspan(from, std::max(from, at(toMs)) - from);
}

double Rms(std::span<const std::int16_t> samples)
{
    if (samples.empty()) return 0;
    double sum = 0;
    for (const auto sample : samples) sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double PitchHz(std::span<const std::int16_t> samples, double minHz, double maxHz)
{
    // Rounding down here and up below keeps both limits inside the search: 100 to 1000 Hz means
    // lags 160 down to 16.
    const auto shortestLag = static_cast<std::size_t>(kCaptureRateHz / maxHz);
    const auto longestLag = static_cast<std::size_t>(std::ceil(kCaptureRateHz / minHz));
    // The refinement reads one lag on either side of the best, so lag 0 and the sample count bound
    // the range.
    if (shortestLag < 1 || longestLag + 1 >= samples.size()) return 0;
    std::size_t bestLag = 0;
    double best = 0;
    for (std::size_t lag = shortestLag; lag <= longestLag; ++lag) {
        const double score = Autocorrelation(samples, lag);
        // Starting from 0, silence never sets a lag; on a tie the shorter lag, the higher pitch,
        // stays.
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    if (bestLag == 0) return 0;
    // A parabola through the peak and its neighbours places it between lags.
    const double before = Autocorrelation(samples, bestLag - 1);
    const double after = Autocorrelation(samples, bestLag + 1);
    const double curvature = before - 2 * best + after;
    // With before 8, best 10 and after 9, the curvature is -3 and the shift +0.17, towards the
    // higher neighbour; lag 36 then gives about 442 Hz instead of 444. Without a downward curve
    // there is no peak to refine.
    const double shift = curvature < 0 ? 0.5 * (before - after) / curvature : 0;
    return kCaptureRateHz / (static_cast<double>(bestLag) + shift);
}

}  // namespace sonvara::e2e

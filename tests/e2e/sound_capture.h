// The sound a player run produces, captured by a raw audio sink, and the same
// file decoded directly, for comparing what was heard with what was played.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sonvara::e2e {

inline constexpr int kCaptureRateHz = 16000;
inline constexpr std::uint32_t kCaptureBytesPerSample = 2;

// Converts whatever is played into the capture format; ends in `sinkDescription`.
std::string CaptureConversion(const std::string& sinkDescription);

std::uintmax_t FileBytes(const std::string& path);
std::uint32_t CapturedMs(const std::string& path);
std::vector<std::int16_t> ReadSamples(const std::string& path);

// The whole audio of `mediaPath` in the capture format, decoded as fast as
// possible; nothing when it cannot be decoded.
std::optional<std::vector<std::int16_t>> DecodeReference(const std::string& mediaPath);

std::span<const std::int16_t> Slice(std::span<const std::int16_t> samples, std::uint32_t fromMs, std::uint32_t toMs);
double Rms(std::span<const std::int16_t> samples);
// The strongest period by autocorrelation between the two frequencies, refined
// between lags; 0 for silence.
double PitchHz(std::span<const std::int16_t> samples, double minHz, double maxHz);

}  // namespace sonvara::e2e

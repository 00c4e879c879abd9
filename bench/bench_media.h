// The benchmarks' media: one file of each kind a user plays most, long enough
// that start-up and seeks are measured on files of an ordinary size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sonvara::bench {

enum class BenchKind { Wav, Ogg, Midi, Mp3, Avi, Mpg };

inline constexpr std::uint32_t kBenchMediaLengthMs = 15'000;
// The long MIDI tune whose seeks near the end cost the most.
inline constexpr std::uint32_t kLongMidiLengthMs = 300'000;
inline constexpr std::string_view kLongMidiFileName = "long.mid";

std::span<const BenchKind> AllBenchKinds();
std::string_view BenchKindName(BenchKind kind);  // "WAV", "MIDI", ...
std::string_view BenchFileName(BenchKind kind);  // "bench.wav", ...

// Writes every kind and the long MIDI tune into `directory` unless already
// there; false when one could not be written.
bool WriteBenchMedia(const std::string& directory);

}  // namespace sonvara::bench

// Where the sound and pictures of an MPEG program stream begin and end, read
// from the timestamps in its packets: the demuxer's own duration leaves out
// part of the stream for some muxers and not for others.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sonvara::gst {

struct ProgramStreamSpan {
    std::uint64_t startNs = 0;  // first presentation time, from the first pack's clock reference
    std::uint64_t endNs = 0;    // last presentation time, on the same scale
    // The most a packet is presented after the clock reference of its pack:
    // the demuxer seeks by clock references, so it lands this much late.
    std::uint64_t leadNs = 0;
};

// The MPEG version (1 or 2) whose layout the pack header at the start of
// `head` has; none when `head` starts with no pack header.
std::optional<int> PackHeaderVersion(std::span<const std::uint8_t> head);

// Empty when `path` is no MPEG program stream or holds no usable timestamps.
std::optional<ProgramStreamSpan> ReadProgramStreamSpan(const std::string& path);

// The same from the bytes at the start of a stream and those at its end (the
// same bytes when the stream is short).
std::optional<ProgramStreamSpan> ProgramStreamSpanOf(std::span<const std::uint8_t> head,
                                                     std::span<const std::uint8_t> tail);

}  // namespace sonvara::gst

// The timestamps of any bytes taken as an MPEG program stream's start and end:
// never a read outside them, and a span found runs forwards within the 33-bit
// clock's range.
#include "program_stream_span.h"

#include <cstdlib>
#include <span>

namespace {

// 2^32 ticks of the 90 kHz clock: the latest a timestamp can lie after the clock reference.
constexpr std::uint64_t kLatestNs = (std::uint64_t{1} << 32) * 1000000000 / 90000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte says where the end's bytes begin, so that both overlap or not.
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::size_t tailFrom = bytes.empty() ? 0 : data[0] * bytes.size() / 256;
    const auto span = sonvara::gst::ProgramStreamSpanOf(bytes, bytes.subspan(tailFrom));
    if (span && (span->endNs <= span->startNs || span->endNs > kLatestNs)) {
        std::abort();
    }
    return 0;
}

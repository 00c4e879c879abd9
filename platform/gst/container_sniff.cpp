#include "container_sniff.h"

#include "program_stream_span.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace sonvara::gst {
namespace {

// A RIFF file names its form at this offset, after the chunk's size.
constexpr std::size_t kRiffFormOffset = 8;
constexpr std::size_t kHeadBytes = 12;

struct KnownHead {
    std::string_view magic;
    std::size_t formOffset;  // where `form` stands, after the magic
    std::string_view form;
    const char* caps;
};

// Each head is one that the type search gives its highest probability to.
constexpr std::array kKnownHeads{
    KnownHead{"RIFF", kRiffFormOffset, "WAVE", "audio/x-wav"},
    KnownHead{"RIFF", kRiffFormOffset, "AVI ", "video/x-msvideo"},
    KnownHead{"OggS", 0, "", "application/ogg"},
};

bool Holds(const char* head, std::size_t size, std::size_t at, std::string_view bytes)
{
    return at + bytes.size() <= size && std::memcmp(head + at, bytes.data(), bytes.size()) == 0;
}

// A program stream that opens with its pack header goes to the demuxer as
// the type search would send it, whose caps name the version of that header.
std::optional<std::string> ProgramStreamCaps(const char* head, std::size_t size)
{
    const auto version = PackHeaderVersion({reinterpret_cast<const std::uint8_t*>(head), size});
    if (!version) return std::nullopt;
    return "video/mpeg, systemstream=(boolean)true, mpegversion=(int)" + std::to_string(*version);
}

}  // namespace

std::optional<std::string> SniffContainerCaps(const char* path)
{
    std::FILE* file = std::fopen(path, "rbe");
    if (!file) return std::nullopt;
    char head[kHeadBytes];
    const std::size_t size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    for (const KnownHead& known : kKnownHeads)
        if (Holds(head, size, 0, known.magic) && Holds(head, size, known.formOffset, known.form)) return known.caps;
    return ProgramStreamCaps(head, size);
}

}  // namespace sonvara::gst

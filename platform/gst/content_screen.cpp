#include "content_screen.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

namespace sonvara::gst {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kOggHeadBytes = 64 * 1024;
constexpr std::size_t kOggPageHeaderBytes = 27;

Bytes ReadHead(const char* path, std::size_t limit)
{
    // Sized by the file, so that a small file does not cost a buffer of `limit`;
    // a size that cannot be read leaves the limit.
    std::error_code unknownSize;
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, unknownSize);
    std::ifstream file(path, std::ios::binary);
    Bytes bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(limit, fileBytes)));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic)
{
    if (bytes.size() < magic.size()) {
        return false;
    }
    for (std::size_t i = 0; i < magic.size(); ++i) {
        if (bytes[i] != static_cast<std::uint8_t>(magic[i])) {
            return false;
        }
    }
    return true;
}

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// The identification header opens the first page's first packet.
bool OggPasses(std::span<const std::uint8_t> head)
{
    constexpr std::string_view kVorbisIdentification = "\x01vorbis";
    constexpr std::size_t kRateOffset = 12;  // after the packet type, "vorbis", version and channels
    if (head.size() < kOggPageHeaderBytes) {
        return true;
    }
    const std::size_t packet = kOggPageHeaderBytes + head[kOggPageHeaderBytes - 1];
    if (packet > head.size() || !StartsWith(head.subspan(packet), kVorbisIdentification) ||
        packet + kRateOffset + 4 > head.size()) {
        return true;
    }
    return (LittleEndian32(head, packet + kRateOffset) & 0x80000000U) == 0;
}

// avidemux fails on an AVI whose header list runs past the end of the file,
// but decodebin drops that error while it still tries the demuxer, and the
// open would then wait out the stall interval instead of failing.
bool AviPasses(std::span<const std::uint8_t> head, std::uintmax_t fileBytes)
{
    constexpr std::size_t kListAt = 12;  // after "RIFF", its size and "AVI "
    constexpr std::size_t kListSizeAt = kListAt + 4;
    constexpr std::size_t kListContentAt = kListAt + 8;
    if (head.size() < kListContentAt + 4 || !StartsWith(head.subspan(kListAt), "LIST") ||
        !StartsWith(head.subspan(kListContentAt), "hdrl")) {
        return true;
    }
    return kListContentAt + std::uintmax_t{LittleEndian32(head, kListSizeAt)} <= fileBytes;
}

}  // namespace

bool PassesContentScreen(const char* path)
{
    const Bytes head = ReadHead(path, kOggHeadBytes);
    if (StartsWith(head, "OggS")) {
        return OggPasses(head);
    }
    if (StartsWith(head, "RIFF") && head.size() >= 12 && StartsWith(std::span(head).subspan(8), "AVI ")) {
        std::error_code unknownSize;
        const std::uintmax_t fileBytes = std::filesystem::file_size(path, unknownSize);
        return unknownSize || AviPasses(head, fileBytes);
    }
    return true;
}

}  // namespace sonvara::gst

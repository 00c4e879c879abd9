/*
 * Presents a WAV file that wavparse fails on as a plain little-endian one, without writing
 * anything to disk. Opening it walks the chunks at the start of the file, decides whether a repair
 * is needed and builds a fresh header. The object then acts as a virtual file, that header
 * followed by the sound read from the original, with the bytes of big-endian samples reversed on
 * the way. The appsrc drives it through two callbacks that share one offset: a seek sets it, and
 * each request for data reads from it and moves it on.
 */
#include "wave_repair.h"

#include <fcntl.h>
#include <gst/app/gstappsrc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

namespace sonvara::gst {
namespace {

constexpr std::size_t kHeadBytes = 64 * 1024;  // the chunks before the sound lie within it
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::uint64_t kNextChunkHeaderBytes = 8;  // what wavparse looks for after the sound
constexpr std::size_t kFormatFieldsBytes = 16;
constexpr std::size_t kLongestFormatChunk = 256;

// The byte widths of the fields of a format chunk as far as byte order
// matters: the fixed fields, the extension's size, then WAVE_FORMAT_EXTENSIBLE's
// valid bits, channel mask and the first three fields of the format's id; the
// rest of the id is bytes.
constexpr std::array<int, 13> kFormatFieldWidths{2, 2, 4, 4, 2, 2, 2, 2, 4, 4, 2, 2, 0};

// The bytes 00 00 01 00 give 256 read as big-endian and 65536 as little-endian.
std::uint32_t ReadNumber(const std::uint8_t* bytes, int width, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        value |= static_cast<std::uint32_t>(bytes[i]) << shift;
    }
    return value;
}

void AppendNumber(std::vector<std::uint8_t>& out, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool TagIs(const std::uint8_t* bytes, const char* tag) { return std::equal(bytes, bytes + 4, tag); }

struct Layout {
    bool bigEndian = false;
    std::vector<std::uint8_t> format;  // the format chunk's body, little-endian
    unsigned blockAlign = 0;
    unsigned channels = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t declaredDataSize = 0;
};

// The format chunk's body in little-endian order.
std::vector<std::uint8_t> LittleEndianFormat(const std::uint8_t* body, std::size_t size, bool bigEndian)
{
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    // A 16-byte body ends after six fields, as a seventh would overrun it. A 40-byte extensible
    // one runs through all twelve, 32 bytes in, and its last 8 bytes are copied unchanged below.
    for (const int width : kFormatFieldWidths) {
        if (width == 0 || at + static_cast<std::size_t>(width) > size) break;
        AppendNumber(out, ReadNumber(body + at, width, bigEndian), width);
        at += static_cast<std::size_t>(width);
    }
    out.insert(out.end(), body + at, body + size);
    return out;
}

// Walks the chunks until the sound and gives nothing if the head ends first. The format must come
// before the sound, since an empty format there means that none was seen.
std::optional<Layout> ReadLayout(const std::vector<std::uint8_t>& head)
{
    if (head.size() < kRiffHeaderBytes || !TagIs(head.data() + 8, "WAVE")) return std::nullopt;
    Layout layout;
    if (TagIs(head.data(), "RIFX")) layout.bigEndian = true;
    else if (!TagIs(head.data(), "RIFF")) return std::nullopt;
    std::size_t at = kRiffHeaderBytes;
    while (at + kChunkHeaderBytes <= head.size()) {
        const std::uint8_t* chunk = head.data() + at;
        const std::uint32_t size = ReadNumber(chunk + 4, 4, layout.bigEndian);
        const std::size_t body = at + kChunkHeaderBytes;
        if (TagIs(chunk, "data")) {
            if (layout.format.empty()) return std::nullopt;
            layout.dataOffset = body;
            layout.declaredDataSize = size;
            return layout;
        }
        if (TagIs(chunk, "fmt ")) {
            // The lower bound keeps the reads at offsets 2 and 12 below inside the body; the last
            // check keeps the copy inside the head.
            if (size < kFormatFieldsBytes || size > kLongestFormatChunk || body + size > head.size())
                return std::nullopt;
            layout.format = LittleEndianFormat(head.data() + body, size, layout.bigEndian);
            layout.channels = ReadNumber(layout.format.data() + 2, 2, false);
            layout.blockAlign = ReadNumber(layout.format.data() + 12, 2, false);
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a body at 20 of
        // size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// What wavparse fails on: big-endian files, and files that end less than a
// chunk header after the sound.
bool WavparseRefuses(const Layout& layout, std::uint64_t fileSize)
{
    if (layout.bigEndian) return true;
    // With the sound ending at 1044, a file of 1047 bytes has 3 left over and is refused; one of
    // 1044, or of 1052 and more, is not. A declared size that runs past the end of the file is no
    // reason by itself.
    const std::uint64_t soundEnd = layout.dataOffset + layout.declaredDataSize;
    return soundEnd < fileSize && fileSize - soundEnd < kNextChunkHeaderBytes;
}

std::vector<std::uint8_t> PlainHeader(const Layout& layout, std::uint32_t dataSize)
{
    const auto formatSize = static_cast<std::uint32_t>(layout.format.size());
    std::vector<std::uint8_t> header;
    AppendTag(header, "RIFF");
    // The RIFF size leaves out its own tag and size field: a 16-byte format and 1000 bytes of
    // sound give 4 + 16 + 16 + 1000 = 1036, in a file of 1044.
    AppendNumber(header,
                 4 + 2 * static_cast<std::uint32_t>(kChunkHeaderBytes) + formatSize + (formatSize & 1) + dataSize, 4);
    AppendTag(header, "WAVE");
    AppendTag(header, "fmt ");
    AppendNumber(header, formatSize, 4);
    header.insert(header.end(), layout.format.begin(), layout.format.end());
    if (formatSize & 1) header.push_back(0);
    AppendTag(header, "data");
    AppendNumber(header, dataSize, 4);
    return header;
}

std::vector<std::uint8_t> ReadHead(int fd)
{
    std::vector<std::uint8_t> head(kHeadBytes);
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

}  // namespace

// Null means that the file cannot be read, is not understood or needs no repair. The descriptor
// passes to the object on success and is closed here otherwise.
std::unique_ptr<RepairedWave> RepairedWave::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    const std::optional<Layout> layout =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? ReadLayout(ReadHead(fd)) : std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    if (!layout || !WavparseRefuses(*layout, fileSize) || layout->dataOffset > fileSize) {
        ::close(fd);
        return nullptr;
    }
    // The header may promise more than the file holds: 5000 declared with 3000 present gives 3000.
    // The result fits 32 bits because the declared size was read from four bytes.
    const auto dataSize =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(layout->declaredDataSize, fileSize - layout->dataOffset));
    // Two channels in a 4-byte block make 2-byte samples. The swap unit is never below 1, even for
    // a block size or channel count of zero, because Read divides by it.
    const unsigned sampleBytes = layout->channels ? layout->blockAlign / layout->channels : 1;
    const unsigned swapUnit = layout->bigEndian && sampleBytes > 1 ? sampleBytes : 1;
    return std::unique_ptr<RepairedWave>(
        new RepairedWave(fd, PlainHeader(*layout, dataSize), layout->dataOffset, dataSize, swapUnit));
}

RepairedWave::RepairedWave(int fd, std::vector<std::uint8_t> header, std::uint64_t dataOffset, std::uint32_t dataSize,
                           unsigned swapUnit)
    : m_fd(fd), m_header(std::move(header)), m_dataOffset(dataOffset), m_dataSize(dataSize), m_swapUnit(swapUnit)
{}

RepairedWave::~RepairedWave() { ::close(m_fd); }

void RepairedWave::Attach(GstElement* appsrc)
{
    m_offset = 0;
    // The size is read as a 64-bit variable argument, hence the cast.
    g_object_set(appsrc, "stream-type", GST_APP_STREAM_TYPE_RANDOM_ACCESS, "format", GST_FORMAT_BYTES, "size",
                 static_cast<gint64>(Size()), nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = OnNeedData;
    callbacks.seek_data = OnSeekData;
    // The appsrc copies the callbacks but keeps only a bare pointer to this object, which must
    // therefore outlive any call from it.
    gst_app_src_set_callbacks(GST_APP_SRC(appsrc), &callbacks, this, nullptr);
}

gboolean RepairedWave::OnSeekData(GstAppSrc*, guint64 offset, gpointer self)
{
    static_cast<RepairedWave*>(self)->m_offset = offset;
    return TRUE;
}

void RepairedWave::OnNeedData(GstAppSrc* appsrc, guint length, gpointer self)
{
    static_cast<RepairedWave*>(self)->PushNext(appsrc, length);
}

void RepairedWave::PushNext(GstAppSrc* appsrc, guint length)
{
    constexpr std::size_t kDefaultBlockBytes = 4096;
    const std::size_t wanted = length ? length : kDefaultBlockBytes;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, wanted, nullptr);
    GstMapInfo map;
    std::size_t got = 0;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        got = Read(m_offset, map.data, wanted);
        gst_buffer_unmap(buffer, &map);
    }
    // A failed read or mapping ends the stream just as the real end does.
    if (got == 0) {
        gst_buffer_unref(buffer);
        gst_app_src_end_of_stream(appsrc);
        return;
    }
    gst_buffer_set_size(buffer, static_cast<gssize>(got));
    // The offset is the position in the virtual file, so it is set before m_offset moves on. The
    // push takes over the buffer's reference.
    GST_BUFFER_OFFSET(buffer) = m_offset;
    m_offset += got;
    gst_app_src_push_buffer(appsrc, buffer);
}

// Copies from the header first, then from the sound, and returns how many bytes it got, which may
// be fewer than asked. With a 44-byte header and 2-byte samples, 3 bytes at offset 47 are bytes 3
// to 5 of the sound: bytes 2 to 5 are read and swapped, and the first is skipped.
std::size_t RepairedWave::Read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    std::size_t copied = 0;
    if (offset < m_header.size()) {
        copied = std::min<std::size_t>(length, m_header.size() - offset);
        std::copy_n(m_header.begin() + static_cast<std::ptrdiff_t>(offset), copied, out);
    }
    if (copied == length || offset + copied >= Size()) return copied;
    // Whole samples are read, so that their bytes can be reversed, then the part asked for copied.
    const std::uint64_t from = offset + copied - m_header.size();
    const std::uint64_t to = std::min<std::uint64_t>(m_dataSize, from + (length - copied));
    const std::uint64_t alignedFrom = from - from % m_swapUnit;
    const std::uint64_t alignedTo =
        std::min<std::uint64_t>(m_dataSize, (to + m_swapUnit - 1) / m_swapUnit * m_swapUnit);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(alignedTo - alignedFrom));
    const ssize_t got = ::pread(m_fd, samples.data(), samples.size(), static_cast<off_t>(m_dataOffset + alignedFrom));
    if (got <= 0) return copied;
    samples.resize(static_cast<std::size_t>(got));
    // An incomplete sample at the end is left in its order, as there is no whole unit to reverse.
    for (std::size_t at = 0; m_swapUnit > 1 && at + m_swapUnit <= samples.size(); at += m_swapUnit)
        std::reverse(samples.begin() + static_cast<std::ptrdiff_t>(at),
                     samples.begin() + static_cast<std::ptrdiff_t>(at + m_swapUnit));
    const std::size_t skip = static_cast<std::size_t>(from - alignedFrom);
    if (samples.size() <= skip) return copied;
    const std::size_t take = std::min<std::size_t>(samples.size() - skip, static_cast<std::size_t>(to - from));
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(skip), take, out + copied);
    return copied + take;
}

}  // namespace sonvara::gst

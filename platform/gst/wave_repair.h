// WAV files that GStreamer's wavparse refuses although their sound is whole:
// big-endian RIFX files, and files that end fewer than 8 bytes after the sound
// (the pad byte after an odd-sized data chunk, as the format asks for, or a
// few stray bytes), where wavparse looks for a further chunk, meets the end
// and reports no length. Such a file is served to wavparse as a plain RIFF
// file of its format chunk and its sound, nothing after it, in little-endian
// byte order; every other WAV reaches wavparse as it is.
#pragma once

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonvara::gst {

class RepairedWave {
public:
    // Null when `path` is no WAV that needs it.
    static std::unique_ptr<RepairedWave> Open(const std::string& path);
    ~RepairedWave();
    RepairedWave(const RepairedWave&) = delete;
    RepairedWave& operator=(const RepairedWave&) = delete;

    // Feeds `appsrc` the repaired file, with random access.
    void Attach(GstElement* appsrc);

    std::uint64_t Size() const { return m_header.size() + m_dataSize; }
    // Copies up to `length` bytes of the repaired file from `offset`; the count copied.
    std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const;

private:
    RepairedWave(int fd, std::vector<std::uint8_t> header, std::uint64_t dataOffset, std::uint32_t dataSize,
                 unsigned swapUnit);
    // Run on the source's streaming thread, one at a time.
    static gboolean OnSeekData(GstAppSrc* appsrc, guint64 offset, gpointer self);
    static void OnNeedData(GstAppSrc* appsrc, guint length, gpointer self);
    void PushNext(GstAppSrc* appsrc, guint length);

    const int m_fd;
    const std::vector<std::uint8_t> m_header;  // RIFF, WAVE, the format chunk and the data chunk's header
    const std::uint64_t m_dataOffset;          // where the sound starts in the file
    const std::uint32_t m_dataSize;            // the sound's bytes that the file holds
    const unsigned m_swapUnit;                 // bytes of a sample to reverse (RIFX), or 1
    std::uint64_t m_offset = 0;                // the next byte the source asks for
};

}  // namespace sonvara::gst

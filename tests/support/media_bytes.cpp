/*
 * Appends numbers and text to a growing byte buffer in the byte orders media formats need, and
 * moves whole buffers to and from files.
 */
#include "media_bytes.h"

#include <fstream>
#include <iterator>

namespace sonvara::test_media {

void AppendLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes)
{
    // `bytes` may be at most 4, since a shift by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendBigEndian(std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendVariableLength(std::vector<char>& out, std::uint32_t value)
{
    // Groups are collected lowest first and appended in reverse. 200 gives 0x48, then 0x81,
    // written as 81 48; zero still gives one byte.
    std::vector<char> groups{static_cast<char>(value & 0x7F)};
    for (value >>= 7; value; value >>= 7) groups.push_back(static_cast<char>(0x80 | (value & 0x7F)));
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

void AppendText(std::vector<char>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

bool WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that did not open yields no characters.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace sonvara::test_media

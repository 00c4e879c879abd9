// The byte-level writing that every generated medium shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonvara::test_media {

void AppendLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes);
void AppendBigEndian(std::vector<char>& out, std::uint32_t value, int bytes);
// MIDI's variable-length quantity: seven bits a byte, the first bytes flagged.
void AppendVariableLength(std::vector<char>& out, std::uint32_t value);
void AppendText(std::vector<char>& out, std::string_view text);
// Replaces the file at `path`; false when it could not be written whole.
bool WriteBytes(const std::string& path, const std::vector<char>& bytes);
// The whole file at `path`; empty when it cannot be read.
std::vector<char> ReadBytes(const std::string& path);

}  // namespace sonvara::test_media

// The fuzz input as the text the code under test receives: a heap copy that
// ends in exactly one NUL, so a read past the end is caught by AddressSanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sonvara::fuzz {

struct Text {
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;  // up to the first NUL of the input
};

inline Text NulTerminated(const std::uint8_t* data, std::size_t size)
{
    std::size_t length = 0;
    while (length < size && data[length] != 0) {
        ++length;
    }
    Text text{std::make_unique<char[]>(length + 1), length};
    for (std::size_t i = 0; i < length; ++i) {
        text.bytes[i] = static_cast<char>(data[i]);
    }
    text.bytes[length] = '\0';
    return text;
}

}  // namespace sonvara::fuzz

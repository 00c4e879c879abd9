// Names for the cases of a parameterised suite: readable in test lists and the
// same in every run, unlike the bytes of a parameter object.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace sonvara::test {

// The words of `text` in camel case: "Enter on the slider" gives
// "EnterOnTheSlider". Anything but an ASCII letter or digit parts words.
inline std::string CamelCaseName(std::string_view text)
{
    std::string name;
    bool wordStart = true;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80 || !std::isalnum(byte)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(byte)) : ch;
        wordStart = false;
    }
    return name;
}

// The name generator of a table whose cases say in `what` what they are.
inline constexpr auto kNameFromWhat = [](const auto& info) { return CamelCaseName(info.param.what); };

}  // namespace sonvara::test

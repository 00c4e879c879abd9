// The resource script reader over any text. The input is the script, a NUL,
// then the identifiers header it includes; a script that is refused must say
// where.
#include "resource_script.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string script(input.substr(0, split));
    const std::string header(split == std::string_view::npos ? std::string_view{} : input.substr(split + 1));

    std::string error;
    const auto parsed = sonvara::res::ParseResourceScript(script, header, &error);
    if (!parsed && error.empty()) {
        std::abort();
    }
    return 0;
}

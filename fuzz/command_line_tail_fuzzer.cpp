// The start-up's cut of the command line over any bytes: the tail is a suffix
// of the text that starts at the end or at a character above the blank, and
// an unquoted program name is cut exactly at its first blank or control
// character. Linked once with the Linux lead-byte test and once with code
// page 932's.
#include "app/command_line_tail.h"
#include "fuzz_input.h"

#include <cstdlib>

namespace {

constexpr unsigned char kBlank = ' ';

bool IsBlankOrControl(char ch)
{
    const auto code = static_cast<unsigned char>(ch);
    return code >= 1 && code <= kBlank;
}

void CheckUnquotedCut(const char* line, const char* tail)
{
    const char* p = line;
    while (*p != '\0' && !IsBlankOrControl(*p)) {
        ++p;
    }
    while (IsBlankOrControl(*p)) {
        ++p;
    }
    if (p != tail) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto text = sonvara::fuzz::NulTerminated(data, size);
    char* line = text.bytes.get();
    const char* tail = CommandLineTail(line);
    if (tail < line || tail > line + text.length) {
        std::abort();
    }
    if (*tail != '\0' && IsBlankOrControl(*tail)) {
        std::abort();
    }
    if (line[0] != '"') {
        CheckUnquotedCut(line, tail);
    }
    return 0;
}

#include "app/command_line_tail.h"

namespace {

constexpr unsigned char kQuote = '"';
constexpr unsigned char kBlank = ' ';

unsigned char* SkipQuotedProgramName(unsigned char* p)
{
    ++p;
    while (*p != '\0' && *p != kQuote) {
        // A double-byte character's trail byte may look like a quote; it goes
        // along with its lead byte, but never past the end of the text.
        if (IsDBCSLeadByte(*p) && p[1] != '\0') {
            ++p;
        }
        ++p;
    }
    if (*p == kQuote) {
        ++p;
    }
    return p;
}

unsigned char* SkipUnquotedProgramName(unsigned char* p)
{
    while (*p > kBlank) {
        ++p;
    }
    return p;
}

}  // namespace

LPSTR CommandLineTail(LPSTR commandLine)
{
    static char emptyTail[] = "";
    if (commandLine == nullptr) {
        return emptyTail;
    }
    auto* p = reinterpret_cast<unsigned char*>(commandLine);
    p = (*p == kQuote) ? SkipQuotedProgramName(p) : SkipUnquotedProgramName(p);
    while (*p != '\0' && *p <= kBlank) {
        ++p;
    }
    return reinterpret_cast<LPSTR>(p);
}

// The lead bytes of code page 932, the Japanese double-byte code page, in
// place of the Linux definition: a program built with this one cuts its
// command line as the Windows start-up does under that code page.
#include "winapi.h"

namespace {
constexpr BYTE kFirstLeadRangeBegin = 0x81;
constexpr BYTE kFirstLeadRangeEnd = 0x9F;
constexpr BYTE kSecondLeadRangeBegin = 0xE0;
constexpr BYTE kSecondLeadRangeEnd = 0xFC;
}  // namespace

BOOL IsDBCSLeadByte(BYTE testChar)
{
    return (testChar >= kFirstLeadRangeBegin && testChar <= kFirstLeadRangeEnd) ||
           (testChar >= kSecondLeadRangeBegin && testChar <= kSecondLeadRangeEnd);
}

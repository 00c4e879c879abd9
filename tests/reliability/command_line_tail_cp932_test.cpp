// The command-line tail under a double-byte code page (932's lead bytes are
// linked into this test): a lead byte takes the byte after it along, but never
// the terminating NUL, however long the line.
#include "app/command_line_tail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The line in a heap block of exactly its size, so that a read past the NUL is
// caught by the sanitizer build.
struct ExactLine {
    explicit ExactLine(const std::string& text) : bytes(new char[text.size() + 1]), length(text.size())
    {
        std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
    }
    std::unique_ptr<char[]> bytes;
    std::size_t length;
};

struct TailCase {
    const char* name;
    std::string line;
    std::size_t tailOffset;
};

std::string LeadBytePairs(std::size_t pairs)
{
    std::string text;
    for (std::size_t i = 0; i < pairs; ++i) {
        text += "\x81\x40";
    }
    return text;
}

// Appended piece by piece: GCC 12 at -O3 takes a string prepended to a long
// one for an overlapping copy (-Wrestrict).
std::string QuotedLeadBytePairs(std::size_t pairs, const char* after)
{
    std::string text = "\"";
    text += LeadBytePairs(pairs);
    text += after;
    return text;
}

class LeadByteTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(LeadByteTail, StopsAtTheRightPlaceAndNeverPastTheEnd)
{
    const TailCase& c = GetParam();
    ExactLine line(c.line);
    const char* tail = CommandLineTail(line.bytes.get());
    EXPECT_EQ(tail - line.bytes.get(), static_cast<std::ptrdiff_t>(c.tailOffset));
    EXPECT_LE(tail, line.bytes.get() + line.length);
}

constexpr std::size_t kLongPairs = 32 * 1024;  // a command line of 64 KB

INSTANTIATE_TEST_SUITE_P(
    CodePage932, LeadByteTail,
    ::testing::Values(TailCase{"LeadByteBeforeTheNulInsideTheQuotes", "\"ab\x81", 4},
                      TailCase{"LeadByteRightAfterTheOpeningQuote", "\"\x81", 2},
                      TailCase{"LeadByteTakesTheClosingQuoteAlong", "\"prog\x81\"", 7},
                      TailCase{"LeadByteTakesAQuoteThenTheNextQuoteCloses", "\"\x81\"\" song.mid", 5},
                      TailCase{"DoubleByteCharacterInTheProgramName", "\"\xE0\x40prog\" tail", 9},
                      TailCase{"LeadByteInTheTailStaysInTheTail", "prog \x81", 5},
                      TailCase{"LongQuotedNameOfDoubleByteCharacters", QuotedLeadBytePairs(kLongPairs, "\" song.mid"),
                               1 + 2 * kLongPairs + 2},
                      TailCase{"LongUnclosedNameEndingInALeadByte", QuotedLeadBytePairs(kLongPairs, "\x81"),
                               1 + 2 * kLongPairs + 1}),
    [](const ::testing::TestParamInfo<TailCase>& param) { return std::string(param.param.name); });

}  // namespace

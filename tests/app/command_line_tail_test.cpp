// The cut of the process's command line that leaves the file to play.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/command_line_tail.h"
#include "tests/support/case_name.h"

namespace {

// One row of the table: a whole command line and the tail that must be left of it.
struct TailCase {
    const char* what;
    std::string commandLine;
    std::string expectedTail;
};

// Lets gtest name a failing row by its description instead of dumping the struct's bytes.
void PrintTo(const TailCase& c, std::ostream* os) { *os << c.what; }

// Together the rows fix one rule. A name that starts with a quote ends at the next quote, any
// other name at the first byte from 1 to 32. Bytes 1 to 32 after it are skipped, and the rest is
// the tail, untouched. Bytes from 0x80 must count as large values: taken as negative chars they
// would compare below 33 and pass for blanks.
const TailCase kTailCases[] = {
    {"no arguments", "sonvara", ""},
    {"quoted program name, blanks, path", "\"/usr/local/bin/my player\"   /home/u/song.mid", "/home/u/song.mid"},
    {"quoted program name directly followed by the path", "\"sonvara\"song.mid", "song.mid"},
    {"quoted path keeps both quotes", "sonvara \"My Song.mid\"", "\"My Song.mid\""},
    {"unquoted path with blanks is taken whole", "sonvara My Song.mid", "My Song.mid"},
    {"several words form one name", "sonvara one two  three.wav", "one two  three.wav"},
    {"trailing blanks stay", "sonvara song.mid  ", "song.mid  "},
    {"tab after the program name", "sonvara\tsong.mid", "song.mid"},
    {"control characters 1 to 32 skipped like blanks", "sonvara \t\x01\x1f\x0d\x0a song.mid", "song.mid"},
    {"a control character ends the unquoted name", "sonvara\x01song.mid", "song.mid"},
    {"inner tabs of the tail stay", "sonvara a\tb.mid", "a\tb.mid"},
    {"quote never closed takes the whole line", "\"sonvara song.mid", ""},
    {"quote right after an unquoted name does not end it", "sonvara\"x\" song.mid", "song.mid"},
    {"quote inside an unquoted name does not end it", "son\"vara song.mid", "song.mid"},
    {"character 33 is not skipped", "sonvara !x.mid", "!x.mid"},
    {"DEL is not skipped", "sonvara \x7fx.mid", "\x7fx.mid"},
    {"bytes from 0x80 belong to an unquoted program name", "son\xe9vara\xa0x song.mid", "song.mid"},
    {"bytes from 0x80 belong to the tail", "sonvara \xe9t\xe9.mid", "\xe9t\xe9.mid"},
    {"no-break space is no blank", "sonvara \xa0song.mid", "\xa0song.mid"},
    {"only blanks after the program name", "sonvara   ", ""},
    {"empty command line", "", ""},
    {"quote alone", "\"", ""},
    {"empty quoted program name", "\"\" song.mid", "song.mid"},
};

class CommandLineTailTest : public testing::TestWithParam<TailCase> {};

TEST_P(CommandLineTailTest, CutsTheProgramNameOff)
{
    const TailCase& c = GetParam();
    // A writable copy, since the function takes a char*; the tail points into it, so it must
    // outlive the checks.
    std::string buffer = c.commandLine;
    char* commandLine = buffer.data();

    char* tail = CommandLineTail(commandLine);

    // Fatal, because the next check builds a string from the pointer.
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::string(tail), c.expectedTail);
    // The tail is the rest of the very same text, not a copy.
    EXPECT_GE(tail, commandLine);
    // Both texts must end at the same terminator. For "sonvara song.mid" the tail starts at offset
    // 8 and is 8 long, which meets the size of 16; an empty tail must point at the terminator
    // itself.
    EXPECT_EQ(tail + std::strlen(tail), commandLine + buffer.size());
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTailTest, testing::ValuesIn(kTailCases), sonvara::test::kNameFromWhat);

TEST(CommandLineTail, NullGivesAnEmptyTail)
{
    // A null command line still has to give a readable, empty string.
    const char* tail = CommandLineTail(nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_STREQ(tail, "");
}

// Linux hands the program UTF-8, which has no lead bytes: whatever byte comes
// last in a quoted program name, its closing quote still ends the name.
TEST(CommandLineTail, OnLinuxNoByteTakesTheClosingQuoteAlong)
{
    constexpr int kQuote = '"';
    // Starts at 1 because a zero byte would end the command line early. The counter is an int so
    // that it can pass 0xFF and end the loop.
    for (int value = 1; value <= 0xFF; ++value) {
        // A quote here would close the name itself and leave the following quote to the tail.
        if (value == kQuote) {
            continue;
        }
        std::string commandLine = std::string("\"/opt/my player") + static_cast<char>(value) + "\" song.mid";
        EXPECT_STREQ(CommandLineTail(commandLine.data()), "song.mid") << "last byte " << value;
    }
    std::string utf8 = "\"/opt/M\xC3\xBCsik/sonvara\" \xC3\xA9t\xC3\xA9.mid";
    EXPECT_STREQ(CommandLineTail(utf8.data()), "\xC3\xA9t\xC3\xA9.mid");
}

}  // namespace

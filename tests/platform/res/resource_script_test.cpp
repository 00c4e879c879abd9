// The resource script as the Linux build reads it: the real templates,
// strings, icon and version held to what the Windows resource compiler makes of
// the same script, then the reader's handling of the language and of bad input.
#include "resource_script.h"

#include "../../support/case_name.h"
#include "../../support/compiled_resources.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sonvara::res::ControlTemplate;
using sonvara::res::DialogTemplate;
using sonvara::res::ParseResourceScript;
using sonvara::res::ResourceScript;
using sonvara::test::CompiledControl;
using sonvara::test::CompiledResource;
using sonvara::test::CompiledResources;
using sonvara::test::CompiledVersion;
using sonvara::test::FindResource;
using sonvara::test::NameOrOrdinal;
using sonvara::test::ReadCompiledResources;

// Binary mode keeps the file's bytes as they are, line ends included. A file that cannot be opened
// gives an empty string, which the reader takes as a script without resources, so the mistake
// shows up in the comparisons with the compiled resources.
std::string ReadResourceFile(const char* name)
{
    std::ifstream file(std::filesystem::path(SONVARA_RES_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Read on the first call and kept until the program ends, so string views cut from the returned
// text stay valid through a whole test.
const std::string& RealScript()
{
    static const std::string text = ReadResourceFile("sonvara.rc");
    return text;
}

const std::string& RealHeader()
{
    static const std::string text = ReadResourceFile("resource.h");
    return text;
}

// Parses the real script once for the tests that share it. A parse error is recorded as a failure
// of whichever test asks first; later tests get the same empty script without the message and fail
// on their own comparisons.
const ResourceScript& RealResources()
{
    static const ResourceScript resources = [] {
        std::string error;
        std::optional<ResourceScript> parsed = ParseResourceScript(RealScript(), RealHeader(), &error);
        if (!parsed) {
            ADD_FAILURE() << "res/sonvara.rc: " << error;
            return ResourceScript{};
        }
        return *parsed;
    }();
    return resources;
}

// The real script against what the Windows resource compiler makes of it

std::vector<std::uint8_t> ReadBinary(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// res/sonvara.rc compiled by windres at build time: the oracle the reader is held to.
const CompiledResources& Compiled()
{
    // As with RealResources, the work and its failure message happen once, and an empty result
    // stands in after an error. The tests below therefore check that the compiled side is not
    // empty where two empty sides would compare equal.
    static const CompiledResources compiled = [] {
        if (std::string_view(SONVARA_COMPILED_RES).empty()) {
            ADD_FAILURE() << "no compiled resources: the build found no i686-w64-mingw32-windres "
                             "(binutils-mingw-w64-i686, which scripts/install-deps.sh installs)";
            return CompiledResources{};
        }
        std::string error;
        std::optional<CompiledResources> read = ReadCompiledResources(ReadBinary(SONVARA_COMPILED_RES), &error);
        if (!read) {
            ADD_FAILURE() << SONVARA_COMPILED_RES << ": " << error;
            return CompiledResources{};
        }
        return *read;
    }();
    return compiled;
}

// Resource type numbers as FindResource takes them, to reach what is kept with the resource rather
// than inside its template, such as the language.
constexpr std::uint16_t kDialogType = 5;
constexpr std::uint16_t kVersionType = 16;

// The predefined window classes, which the compiler writes as numbers.
std::string ClassName(const NameOrOrdinal& windowClass)
{
    // A class the template gives by name goes through unchanged.
    if (!windowClass.ordinal) return windowClass.text;
    switch (*windowClass.ordinal) {
    case 0x0080: return "Button";
    case 0x0081: return "Edit";
    case 0x0082: return "Static";
    case 0x0083: return "ListBox";
    case 0x0084: return "ScrollBar";
    case 0x0085: return "ComboBox";
    // An ordinal outside the table becomes text such as "#134", so the comparison fails with a
    // readable value instead of matching a class name by chance.
    default: return "#" + std::to_string(*windowClass.ordinal);
    }
}

// The cast to unsigned char is needed because toupper has undefined behaviour for a negative
// value, which a plain char above 0x7F can be.
std::string Upper(std::string text)
{
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

std::string DottedVersion(std::uint32_t high, std::uint32_t low)
{
    return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) + "." +
           std::to_string(low & 0xFFFF);
}

// Comparing the whole id lists catches a dialog the reader has too many as well as one it lacks.
// The next test walks the compiled dialogs and would not notice an extra one.
TEST(RealScript, HasTheCompiledDialogs)
{
    std::vector<int> read, compiled;
    for (const auto& [id, dialog] : RealResources().dialogs) read.push_back(id);
    for (const auto& [id, dialog] : Compiled().dialogs) compiled.push_back(id);
    EXPECT_EQ(read, compiled);
    // Two empty lists are equal, so without this check the test would pass when nothing was
    // compiled.
    EXPECT_FALSE(compiled.empty());
}

// Uses EXPECT throughout, so one run reports each field that differs. The messages do not say
// which control is meant; that comes from the caller's SCOPED_TRACE.
void ExpectControlAsCompiled(const ControlTemplate& got, const CompiledControl& want)
{
    EXPECT_EQ(got.id, want.id);
    // Window classes are named without regard to case; windres writes them in capitals.
    EXPECT_EQ(Upper(got.className), Upper(ClassName(want.windowClass)));
    // The title is either a number or a text, and the reader keeps the two in separate fields:
    // iconId is 0 for a control with text, and text is empty for one with an icon number.
    if (want.title.ordinal) {
        // An icon control's title is the number of the icon it shows.
        EXPECT_EQ(got.iconId, *want.title.ordinal);
        EXPECT_EQ(got.text, "");
    } else {
        EXPECT_EQ(got.iconId, 0);
        EXPECT_EQ(got.text, want.title.text);
    }
    // The test framework prints the two numbers in decimal; the hexadecimal repeat lets a reader
    // see which style bits differ.
    EXPECT_EQ(got.style, want.style) << std::hex << got.style << " compiled " << want.style;
    EXPECT_EQ(got.exStyle, want.exStyle) << std::hex << got.exStyle << " compiled " << want.exStyle;
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    // An icon control takes its icon's size when it is made, on both platforms;
    // windres writes none for it.
    const bool sizedByItsIcon = want.title.ordinal && want.cx == 0 && want.cy == 0;
    if (!sizedByItsIcon) {
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
    }
    // What the reader has no place for must not be there.
    EXPECT_EQ(want.helpId, 0u);
    EXPECT_TRUE(want.creationData.empty());
}

TEST(RealScript, EveryDialogAndControlIsAsCompiled)
{
    // Driven by the compiled side, so a dialog the reader lost fails at the lookup.
    // HasTheCompiledDialogs covers the opposite case.
    for (const auto& [id, want] : Compiled().dialogs) {
        SCOPED_TRACE(testing::Message() << "dialog " << id);
        const auto found = RealResources().dialogs.find(id);
        // Has to be an ASSERT, because the iterator is dereferenced on the next line. It ends the
        // whole test, so dialogs after a missing one are not compared in that run.
        ASSERT_NE(found, RealResources().dialogs.end());
        const DialogTemplate& got = found->second;
        EXPECT_EQ(got.id, id);
        EXPECT_EQ(got.extended, want.extended);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style, want.style) << std::hex << got.style << " compiled " << want.style;
        EXPECT_EQ(got.exStyle, want.exStyle) << std::hex << got.exStyle << " compiled " << want.exStyle;
        EXPECT_EQ(got.caption, want.title);
        // Guards the dereference of the optional just below.
        ASSERT_TRUE(want.fontPointSize.has_value()) << "every template has its font";
        EXPECT_EQ(got.fontPointSize, *want.fontPointSize);
        EXPECT_EQ(got.fontFace, want.fontFace);
        // A classic template stores just the point size and the face; weight, italic and character
        // set exist in the extended format alone, so there is nothing to compare them with
        // otherwise.
        if (want.extended) {
            EXPECT_EQ(got.fontWeight, want.fontWeight);
            EXPECT_EQ(got.fontItalic, want.fontItalic);
            EXPECT_EQ(got.fontCharset, want.fontCharset);
        }
        // The language belongs to the resource's header, not to the dialog template, so it is
        // looked up by type and number. Numeric resource names are 16 bits wide, hence the cast.
        const CompiledResource* resource = FindResource(Compiled(), kDialogType, static_cast<std::uint16_t>(id));
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(got.language, resource->language);
        // A default NameOrOrdinal stands for a field the template leaves out. If the script ever
        // gains a menu, this fails, so the reader cannot drop it unnoticed.
        EXPECT_EQ(want.menu, NameOrOrdinal{}) << "a menu the reader does not read";
        EXPECT_EQ(want.windowClass, NameOrOrdinal{}) << "a class the reader does not read";
        EXPECT_EQ(want.helpId, 0u);

        // The sizes must agree before the loop, which indexes both lists with the same i. Controls
        // are paired by position, so their order counts too.
        ASSERT_EQ(got.controls.size(), want.controls.size());
        for (std::size_t i = 0; i < want.controls.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "control " << i << " \"" << got.controls[i].text << "\"");
            ExpectControlAsCompiled(got.controls[i], want.controls[i]);
        }
    }
}

// The two tables are compared whole, so a missing, extra or changed string fails. The second check
// keeps two empty tables from passing.
TEST(RealScript, StringsAreTheCompiledStringTable)
{
    EXPECT_EQ(RealResources().strings, Compiled().strings);
    EXPECT_FALSE(Compiled().strings.empty());
}

TEST(RealScript, StringsCarryTheDialogsLanguage)
{
    // The reader keeps one language for the script, the dialogs'.
    for (const auto& [id, language] : Compiled().stringLanguages) {
        // Each string's language is held against each dialog's, so a script that mixed languages
        // would fail here and show that one language per script is no longer enough.
        for (const auto& [dialogId, dialog] : RealResources().dialogs) {
            EXPECT_EQ(dialog.language, language) << "string " << id << ", dialog " << dialogId;
        }
    }
}

// The icon file's images, as the .ico's directory lists them.
std::vector<std::vector<std::uint8_t>> IconImages(const std::vector<std::uint8_t>& ico)
{
    // An .ico file starts with a 6-byte header whose last word is the image count, followed by one
    // 16-byte entry per image. In an entry the data size is at byte 8 and the data's file offset
    // at byte 12.
    constexpr std::size_t kHeaderBytes = 6;
    constexpr std::size_t kEntryBytes = 16;
    // Little-endian: the bytes 0x34 0x12 give 0x1234. at() throws on a file that is too short, or
    // empty because it could not be opened, instead of reading past its end.
    const auto word = [&](std::size_t at) { return static_cast<std::size_t>(ico.at(at) | ico.at(at + 1) << 8); };
    // The low word comes first. word() already returns size_t, so the shift by 16 is done unsigned
    // and cannot run into a sign bit.
    const auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    std::vector<std::vector<std::uint8_t>> images;
    const std::size_t count = word(4);
    for (std::size_t i = 0; i < count; ++i) {
        // For the second image, i = 1, the entry starts at 6 + 16 = 22, so its size is read at 30
        // and its offset at 34.
        const std::size_t entry = kHeaderBytes + i * kEntryBytes;
        const std::size_t size = dword(entry + 8);
        const std::size_t offset = dword(entry + 12);
        // An entry that points past the end of the file makes the whole result empty, which the
        // caller's checks on the number of images turn into a failure.
        if (offset + size > ico.size()) return {};
        images.emplace_back(ico.begin() + static_cast<std::ptrdiff_t>(offset),
                            ico.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    return images;
}

TEST(RealScript, EachIconNamesTheFileTheCompilerTookItsImagesFrom)
{
    std::vector<int> read, compiled;
    for (const auto& [id, file] : RealResources().iconFiles) read.push_back(id);
    for (const auto& [id, images] : Compiled().iconGroups) compiled.push_back(id);
    // An ASSERT, since the loop looks up each of the reader's ids among the compiled groups with
    // at(), which throws for an id that is not there.
    ASSERT_EQ(read, compiled);
    for (const auto& [id, file] : RealResources().iconFiles) {
        SCOPED_TRACE(file);
        const std::vector<std::vector<std::uint8_t>> images =
            IconImages(ReadBinary(std::filesystem::path(SONVARA_RES_DIR) / file));
        // A compiled icon group holds no pixels itself, just the numbers under which its images
        // are stored, in the order of the file's directory.
        const std::vector<std::uint16_t>& numbers = Compiled().iconGroups.at(id);
        // Equal sizes are a precondition of numbers[i] below. The check after it refuses the case
        // where both sides are empty and the loop would compare nothing.
        ASSERT_EQ(images.size(), numbers.size());
        ASSERT_FALSE(images.empty());
        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto image = Compiled().icons.find(numbers[i]);
            ASSERT_NE(image, Compiled().icons.end()) << "image " << numbers[i];
            // Compares the bytes of the image, so a script that names a different icon file with
            // the same number of images still fails.
            EXPECT_EQ(image->second, images[i]) << "image " << i;
        }
    }
}

TEST(RealScript, VersionIsTheCompiledVersion)
{
    // Must stop the test when there is no version, because the next line dereferences the
    // optional.
    ASSERT_TRUE(Compiled().version.has_value());
    const CompiledVersion& want = *Compiled().version;
    const sonvara::res::VersionInfo& got = RealResources().version;
    EXPECT_EQ(got.fileVersion, DottedVersion(want.fileVersionMs, want.fileVersionLs));
    EXPECT_EQ(got.productVersion, DottedVersion(want.productVersionMs, want.productVersionLs));
    // More than a comparison: begin() on an empty map must not be dereferenced, and with two
    // tables the line below would check just the first.
    ASSERT_EQ(want.stringTables.size(), 1u) << "the reader keeps the values of one table";
    EXPECT_EQ(got.strings, want.stringTables.begin()->second);
    EXPECT_NE(FindResource(Compiled(), kVersionType, 1), nullptr);
}

// The # operator takes the identifier as written, while the second use is expanded to its value.
// With "#define IDC_X 0x20" in the header, IDC_X becomes the pair "IDC_X" and 32.
#define SONVARA_HEADER_SYMBOL(name) \
    {                               \
#name, name                 \
    }

// The identifiers as the C preprocessor reads resource.h: values are the
// compiler's, never written here.
const std::map<std::string, long> kHeaderAsPreprocessed{
    SONVARA_HEADER_SYMBOL(IDM_ABOUTBOX),      SONVARA_HEADER_SYMBOL(IDD_ABOUTBOX),
    SONVARA_HEADER_SYMBOL(IDS_ABOUTBOX),      SONVARA_HEADER_SYMBOL(IDD_PLAYER_DIALOG),
    SONVARA_HEADER_SYMBOL(ID_POSITION_TIMER), SONVARA_HEADER_SYMBOL(IDR_MAINFRAME),
    SONVARA_HEADER_SYMBOL(IDC_PLAY),          SONVARA_HEADER_SYMBOL(IDC_STOP),
    SONVARA_HEADER_SYMBOL(IDC_TIMEFRAME),     SONVARA_HEADER_SYMBOL(IDC_REPLAY),
    SONVARA_HEADER_SYMBOL(IDC_CYCLE),         SONVARA_HEADER_SYMBOL(IDC_OPEN),
    SONVARA_HEADER_SYMBOL(IDC_VOLUME),        SONVARA_HEADER_SYMBOL(IDC_POSITION),
    SONVARA_HEADER_SYMBOL(IDC_SLASH),         SONVARA_HEADER_SYMBOL(IDC_TITLE),
    SONVARA_HEADER_SYMBOL(IDC_LENGTH),        SONVARA_HEADER_SYMBOL(IDC_CURRENT),
    SONVARA_HEADER_SYMBOL(IDC_STATIC),
};

TEST(RealScript, IdentifiersAreTheHeadersAsPreprocessed)
{
    // The maps are compared whole, so an identifier added to resource.h has to be added to the
    // table above as well, or this fails.
    EXPECT_EQ(RealResources().symbols, kHeaderAsPreprocessed);
    EXPECT_EQ(RealResources().symbols.count("SONVARA_RESOURCE_H"), 0u) << "a guard has no value";
}

// Every prefix of the real files is a possible truncated read: each must end
// in a result or in an error with a line, never in a crash or a hang.
TEST(RealScript, EveryTruncationEndsInAResultOrALineError)
{
    const std::string& script = RealScript();
    const std::string& header = RealHeader();
    // Starts with the empty prefix and stops one byte short of the full script, which
    // RealResources parses. Each prefix is parsed from its start, so the running time grows with
    // the square of the file's size.
    for (std::size_t length = 0; length < script.size(); ++length) {
        std::string error;
        if (!ParseResourceScript(std::string_view(script).substr(0, length), header, &error)) {
            ASSERT_EQ(error.rfind("line ", 0), 0u) << "at length " << length << ": " << error;
        }
    }
    // The same with the header cut short and the script whole: definitions the script depends on
    // may now be missing or end in the middle of a number.
    for (std::size_t length = 0; length < header.size(); ++length) {
        std::string error;
        if (!ParseResourceScript(script, std::string_view(header).substr(0, length), &error)) {
            ASSERT_EQ(error.rfind("line ", 0), 0u) << "header at length " << length << ": " << error;
        }
    }
}

// Each byte in turn becomes one of the characters that change the meaning
// of what follows; the replacements take turns so every kind meets every
// kind of place.
TEST(RealScript, EveryByteReplacedEndsInAResultOrALineError)
{
    const std::string& script = RealScript();
    // '\0' would end the text early for code that treats it as a C string, and '\xff' is negative
    // where char is signed. The others open, close or separate strings, comments, directives and
    // expressions.
    const char replacements[] = {'"', '(', '|', '\0', '\n', '#', '\xff', '}', '\\', '/', '*'};
    for (std::size_t at = 0; at < script.size(); ++at) {
        // A fresh copy each time, so exactly one position is replaced per parse and a failure can
        // be traced to the offset in the message.
        std::string mutated = script;
        // With eleven replacements, offset 0 gets the quote, offset 10 the asterisk and offset 11
        // the quote again.
        mutated[at] = replacements[at % std::size(replacements)];
        std::string error;
        if (!ParseResourceScript(mutated, RealHeader(), &error)) {
            ASSERT_EQ(error.rfind("line ", 0), 0u) << "at " << at << ": " << error;
        }
    }
}

// The reader on small scripts

constexpr std::string_view kHeader = "#define IDC_X 0x20\n#define IDD_X 7\n#define IDC_NEG (-(3))\n";

// Small scripts share kHeader, so IDC_X is 32, IDD_X is 7 and IDC_NEG is -3 in them. A test that
// needs no message leaves the error pointer null.
std::optional<ResourceScript> Parse(std::string_view script, std::string* error = nullptr)
{
    return ParseResourceScript(script, kHeader, error);
}

// The name becomes part of the test's name, so it must be unique within the list and consist of
// letters and digits.
struct StyleCase {
    const char* name;
    const char* expression;
    std::uint32_t style;
};

// The test framework finds this by argument type and prints the expression when a case fails,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.expression; }

class StyleExpression : public testing::TestWithParam<StyleCase> {};

// A dialog without CAPTION or FONT takes its STYLE exactly as written.
TEST_P(StyleExpression, Evaluates)
{
    // The line break after the expression matters: the "Comments" case ends in a line comment,
    // which would swallow BEGIN if that followed on the same line.
    const std::string script = std::string("1 DIALOG 0, 0, 10, 10\nSTYLE ") + GetParam().expression + "\nBEGIN\nEND\n";
    std::string error;
    const std::optional<ResourceScript> parsed = Parse(script, &error);
    // Stops before the optional is dereferenced and shows the reader's message as the reason.
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->dialogs.at(1).style, GetParam().style) << std::hex << parsed->dialogs.at(1).style;
}

// NOT clears bits from what has been gathered so far, from left to right. WS_CAPTION is
// 0x00C00000, and without WS_BORDER's 0x00800000 it leaves 0x00400000. A leading NOT WS_POPUP
// clears nothing, so the WS_POPUP after it still sets 0x80000000. Negative values wrap to 32 bits:
// IDC_NEG, -3, becomes 0xFFFFFFFD.
INSTANTIATE_TEST_SUITE_P(
    Reader, StyleExpression,
    testing::Values(
        StyleCase{"Decimal", "16", 16}, StyleCase{"Hex", "0x10", 16}, StyleCase{"HexWithCapitalX", "0X1f", 0x1F},
        StyleCase{"HexWithLongSuffix", "0x3fL", 0x3F}, StyleCase{"DecimalWithLongSuffix", "12L", 12},
        StyleCase{"SymbolsOred", "WS_POPUP | WS_SYSMENU", 0x80080000},
        StyleCase{"NotClearsBitsOfASymbol", "WS_CAPTION | NOT WS_BORDER", 0x00400000},
        StyleCase{"LowerCaseNot", "WS_POPUP | not WS_POPUP", 0},
        StyleCase{"NotBeforeTheSymbolItClears", "NOT WS_POPUP | WS_POPUP", 0x80000000},
        StyleCase{"Parentheses", "(1 | 2) | 4", 7}, StyleCase{"Negative", "-1", 0xFFFFFFFF},
        StyleCase{"IdentifierOfTheHeader", "IDC_X | 1", 0x21}, StyleCase{"NegativeIdentifier", "IDC_NEG", 0xFFFFFFFD},
        StyleCase{"Comments", "1 | /* two */ 2 // and a line comment", 3},
        StyleCase{"Largest", "0xFFFFFFFF", 0xFFFFFFFF}, StyleCase{"DialogStyles", "DS_MODALFRAME | DS_SETFONT", 0xC0}),
    [](const testing::TestParamInfo<StyleCase>& testCase) { return std::string(testCase.param.name); });

// The literal is the script's text with its own quotes; the value is what the string table must
// hold after the escapes are resolved.
struct StringCase {
    const char* name;
    const char* literal;
    const char* value;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.literal; }

class StringLiteral : public testing::TestWithParam<StringCase> {};

TEST_P(StringLiteral, ResolvesEscapes)
{
    // The literal becomes string 5 of an otherwise empty table, which is where the check below
    // looks it up.
    const std::string script = std::string("STRINGTABLE\nBEGIN\n  5 ") + GetParam().literal + "\nEND\n";
    std::string error;
    const std::optional<ResourceScript> parsed = Parse(script, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->strings.at(5), GetParam().value);
}

// Raw literals hand the reader the backslashes and doubled quotes as they would stand in a script.
// R"("a\tb")" contains a backslash and a t, while the expected "a\tb" contains a real tab. An
// ampersand is kept, since the reader leaves its meaning to the controls.
INSTANTIATE_TEST_SUITE_P(
    Reader, StringLiteral,
    testing::Values(StringCase{"Plain", R"("plain")", "plain"}, StringCase{"Empty", R"("")", ""},
                    StringCase{"DoubledQuote", R"("say ""hi""")", "say \"hi\""},
                    StringCase{"EscapedQuote", R"("say \"hi\"")", "say \"hi\""}, StringCase{"Tab", R"("a\tb")", "a\tb"},
                    StringCase{"NewLine", R"("a\nb")", "a\nb"}, StringCase{"Backslash", R"("C:\\dir")", "C:\\dir"},
                    StringCase{"SlashesInAString", R"("// not a comment")", "// not a comment"},
                    StringCase{"Ampersand", R"("Inf&o")", "Inf&o"}),
    [](const testing::TestParamInfo<StringCase>& testCase) { return std::string(testCase.param.name); });

struct ErrorCase {
    const char* what;
    const char* script;
    const char* error;  // the start of the message, with its line
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class ReaderError : public testing::TestWithParam<ErrorCase> {};

// The message needs to begin with the expected text, so a case may leave out the tail of a
// message, but never the line number in front.
TEST_P(ReaderError, NamesTheLine)
{
    std::string error;
    EXPECT_FALSE(Parse(GetParam().script, &error));
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderError,
    testing::Values(
        ErrorCase{"unknown symbol", "1 DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP\n  | WS_NOSUCH\nBEGIN\nEND\n",
                  "line 3: unknown symbol 'WS_NOSUCH'"},
        ErrorCase{"unknown resource id", "IDD_NOSUCH DIALOG 0, 0, 1, 1\nBEGIN\nEND\n",
                  "line 1: unknown symbol 'IDD_NOSUCH'"},
        ErrorCase{"unterminated string", "STRINGTABLE\nBEGIN\n  1 \"open\nEND\n", "line 3: unterminated string"},
        ErrorCase{"string ends in a backslash", "1 ICON \"a\\", "line 1: unterminated string"},
        ErrorCase{"unknown escape", "1 ICON \"a\\q\"\n", "line 1: unknown escape"},
        ErrorCase{"lines counted through comments", "/* one\n two */\n// three\n1 ICON 5\n",
                  "line 4: expected a string"},
        ErrorCase{"unterminated comment", "1 ICON \"a\"\n/* never\nclosed", "line 2: unterminated comment"},
        ErrorCase{"missing END", "IDD_X DIALOG 0, 0, 1, 1\nBEGIN\n", "line 3: missing END"},
        ErrorCase{"missing BEGIN", "IDD_X DIALOG 0, 0, 1, 1\n", "line 2: expected BEGIN"},
        ErrorCase{"unknown resource type", "1 MENU\nBEGIN\nEND\n", "line 1: unknown resource type"},
        ErrorCase{"unknown control statement", "1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1\nEND\n",
                  "line 3: unknown control statement"},
        ErrorCase{"missing comma", "1 DIALOG 0, 0 1, 1\nBEGIN\nEND\n", "line 1: expected ','"},
        ErrorCase{"number too large", "1 DIALOG 0, 0, 0x100000000, 1\n", "line 1: number out of range"},
        ErrorCase{"malformed number", "1 DIALOG 0, 0, 12ab, 1\n", "line 1: malformed number"},
        ErrorCase{"stray character", "1 DIALOG 0, 0, 1, 1 +\n", "line 1: unexpected character '+'"},
        ErrorCase{"unbalanced parenthesis", "1 DIALOG 0, (0, 1, 1\n", "line 1: expected ')'"},
        ErrorCase{"duplicate dialog", "1 DIALOG 0, 0, 1, 1\n{\n}\n1 DIALOG 0, 0, 1, 1\n{\n}\n",
                  "line 4: duplicate dialog 1"},
        ErrorCase{"duplicate string", "STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "line 4: duplicate string 1"},
        ErrorCase{"extended font on a classic dialog", "1 DIALOG 0, 0, 1, 1\nFONT 8, \"F\", 0, 0, 1\nBEGIN\nEND\n",
                  "line 2: expected BEGIN"},
        ErrorCase{"unsupported directive", "#pragma code_page(1252)\n", "line 1: unsupported directive #pragma"},
        ErrorCase{"version block without BLOCK or VALUE",
                  "1 VERSIONINFO\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    1\n  END\nEND\n",
                  "line 5: expected BLOCK or VALUE"},
        ErrorCase{"short version number", "1 VERSIONINFO\nFILEVERSION 5, 0, 0\nBEGIN\nEND\n", "line 3: expected ','"}),
    sonvara::test::kNameFromWhat);

TEST(Reader, HeaderErrorsAreMarkedAsTheHeaders)
{
    // The script is empty, so the header alone can fail. Its lines are counted from its own start,
    // and the marker after the line number tells them from lines of the script.
    std::string error;
    EXPECT_FALSE(ParseResourceScript("", "#define A 1\n#define B (A | NOSUCH)\n", &error));
    EXPECT_EQ(error, "line 2: identifiers header: unknown symbol 'NOSUCH'");
    // The same string is passed again, still holding the first message; the exact comparison below
    // shows that the reader replaces it instead of appending.
    EXPECT_FALSE(ParseResourceScript("", "#define A 1\nint x;\n", &error));
    EXPECT_EQ(error, "line 2: identifiers header: text outside a #define");
}

TEST(Reader, DeepNestingIsAnErrorNotAStackOverflow)
{
    // The parentheses are never closed, so the depth limit has to strike before the reader reaches
    // the end and misses a ')'. The expected message tells the two apart.
    const std::string parentheses = "1 DIALOG 0, 0, 1, " + std::string(100000, '(') + "1";
    std::string error;
    EXPECT_FALSE(Parse(parentheses, &error));
    EXPECT_EQ(error, "line 1: expression nested too deeply");

    std::string blocks = "1 VERSIONINFO\nBEGIN\n";
    for (int i = 0; i < 10000; ++i) {
        blocks += "BLOCK \"b\" BEGIN ";
    }
    EXPECT_FALSE(Parse(blocks, &error));
    EXPECT_EQ(error, "line 3: blocks nested too deeply");
}

TEST(Reader, ControlGetsChildAndVisibleUnlessTakenAway)
{
    // CONTROL lists text, id, class and style before the rectangle, while ICON starts with the
    // icon's number and then the id, and has its optional style and extended style last.
    const std::optional<ResourceScript> parsed = Parse(
        "1 DIALOG 0, 0, 9, 9\nBEGIN\n"
        "  CONTROL \"a\", IDC_X, \"Button\", WS_TABSTOP, 1, 2, 3, 4\n"
        "  CONTROL \"b\", 2, \"Static\", SS_CENTER | NOT WS_VISIBLE, 1, 2, 3, 4, WS_EX_STATICEDGE\n"
        "  ICON 128, -1, 5, 6, 7, 8\n"
        "  ICON IDD_X, 3, 5, 6, 7, 8, NOT WS_VISIBLE, WS_EX_CLIENTEDGE\n"
        "END\n");
    ASSERT_TRUE(parsed);
    const std::vector<ControlTemplate>& controls = parsed->dialogs.at(1).controls;
    // Must hold before the controls are indexed below.
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].style, 0x50010000u);  // WS_CHILD | WS_VISIBLE | WS_TABSTOP
    EXPECT_EQ(controls[0].id, 0x20);
    EXPECT_EQ(controls[1].style, 0x40000001u);  // WS_CHILD | SS_CENTER
    EXPECT_EQ(controls[1].exStyle, 0x00020000u);
    EXPECT_EQ(controls[2].style, 0x50000003u);  // SS_ICON | WS_CHILD | WS_VISIBLE
    EXPECT_EQ(controls[2].iconId, 128);
    // A negative id stays negative, rather than turning into 65535 or another unsigned value.
    EXPECT_EQ(controls[2].id, -1);
    EXPECT_EQ(controls[2].className, "Static");
    // The third control's 0x50000003 without WS_VISIBLE, 0x10000000. NOT takes away a bit the
    // reader implies, not just one the script wrote.
    EXPECT_EQ(controls[3].style, 0x40000003u);
    EXPECT_EQ(controls[3].exStyle, 0x00000200u);
    // IDD_X is 7 in kHeader: an identifier serves as the icon's number as well as a plain number
    // does.
    EXPECT_EQ(controls[3].iconId, 7);
    EXPECT_EQ(controls[3].cx, 7);
}

// What the resource compiler implies: a default style without STYLE, the
// caption bits with CAPTION, DS_SETFONT with FONT; the language in force.
TEST(Reader, DialogStatementsAndTheirImpliedStyles)
{
    // The order of the dialogs is part of the test: the first stands before any LANGUAGE
    // statement, the third has one of its own, and the fourth shows which language is in force
    // after that. The fourth also writes its keywords in lower case.
    const std::optional<ResourceScript> parsed = Parse(
        "1 DIALOG 1, 2, 3, 4\nBEGIN\nEND\n"
        "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
        "2 DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP\nCAPTION \"c\"\nBEGIN\nEND\n"
        "3 DIALOGEX 0, 0, 1, 1\nSTYLE WS_POPUP\nFONT 9, \"Face\", 700, 1, 2\nLANGUAGE 9, 2\n{\n}\n"
        "4 dialogex 0, 0, 1, 1\nstyle WS_POPUP\nfont 10, \"Face\"\nbegin\nend\n");
    ASSERT_TRUE(parsed);
    const DialogTemplate& plain = parsed->dialogs.at(1);
    EXPECT_EQ(plain.style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU
    // No LANGUAGE statement has been read yet at this dialog, so it stays neutral.
    EXPECT_EQ(plain.language, 0);
    EXPECT_EQ(plain.x, 1);
    EXPECT_EQ(plain.cy, 4);
    const DialogTemplate& captioned = parsed->dialogs.at(2);
    // WS_POPUP, 0x80000000, with the two bits of WS_CAPTION, 0x00C00000, which CAPTION adds to the
    // written style.
    EXPECT_EQ(captioned.style, 0x80C00000u);
    // The sublanguage goes above the low ten bits: 1 << 10 is 0x0400, and with English, 9, that
    // makes 0x0409.
    EXPECT_EQ(captioned.language, 0x0409);
    const DialogTemplate& extended = parsed->dialogs.at(3);
    EXPECT_TRUE(extended.extended);
    // WS_POPUP with DS_SETFONT, 0x40, which the FONT statement adds.
    EXPECT_EQ(extended.style, 0x80000040u);
    EXPECT_EQ(extended.fontPointSize, 9);
    EXPECT_EQ(extended.fontFace, "Face");
    EXPECT_EQ(extended.fontWeight, 700);
    EXPECT_TRUE(extended.fontItalic);
    EXPECT_EQ(extended.fontCharset, 2);
    // The dialog's own LANGUAGE 9, 2 wins over the script's: 2 << 10 is 0x0800, plus 9.
    EXPECT_EQ(extended.language, 0x0809);
    const DialogTemplate& lowerCase = parsed->dialogs.at(4);
    EXPECT_EQ(lowerCase.fontPointSize, 10);
    // The short form of FONT, size and face, is accepted in an extended dialog too and leaves the
    // weight at 0.
    EXPECT_EQ(lowerCase.fontWeight, 0);
    // Back to the script's language: a LANGUAGE inside a dialog does not carry over to the dialogs
    // after it.
    EXPECT_EQ(lowerCase.language, 0x0409);
}

TEST(Reader, EmptyInputIsAnEmptyScript)
{
    // Starts with old text to show that a successful parse clears the message, so a caller may
    // reuse one string for several parses.
    std::string error = "stale";
    const std::optional<ResourceScript> parsed = ParseResourceScript("", "", &error);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->dialogs.empty());
    EXPECT_TRUE(error.empty());
    // Also covers a call without an error pointer, and comments that leave no statement behind.
    EXPECT_TRUE(ParseResourceScript("// only a comment\n/* and another */", ""));
}

}  // namespace

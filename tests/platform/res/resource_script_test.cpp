// The resource script as the Linux build reads it: the real templates, strings
// and version, then the reader's handling of the language and of bad input.
#include "resource_script.h"

#include "../../support/case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sonvara::res::ControlTemplate;
using sonvara::res::DialogTemplate;
using sonvara::res::ParseResourceScript;
using sonvara::res::ResourceScript;

std::string ReadResourceFile(const char* name) {
    std::ifstream file(std::filesystem::path(SONVARA_RES_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string& RealScript() {
    static const std::string text = ReadResourceFile("sonvara.rc");
    return text;
}

const std::string& RealHeader() {
    static const std::string text = ReadResourceFile("resource.h");
    return text;
}

const ResourceScript& RealResources() {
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

constexpr int kMainDialogId = 102;
constexpr int kAboutBoxId = 100;
constexpr int kIconId = 128;
constexpr int kAboutEntryStringId = 101;
constexpr int kGermanLanguage = 0x0407;

// Styles are the values the Windows resource compiler writes for the script,
// so a wrong constant on our side shows here as well as a wrong template.
struct ExpectedControl {
    const char* symbol;  // the identifier's name in resource.h; null for a system one
    int id;
    const char* className;
    const char* text;
    std::uint32_t style;
    std::uint32_t exStyle;
    int x, y, cx, cy;
    int iconId = 0;
};

const ExpectedControl kMainDialogControls[] = {
    {"IDC_PLAY", 1000, "Button", "Play", 0x50010000, 0, 2, 28, 34, 12},
    {"IDC_STOP", 1001, "Button", "Stop", 0x50010000, 0, 38, 28, 34, 12},
    {"IDC_REPLAY", 1003, "Button", "Replay", 0x50010000, 0, 74, 28, 34, 12},
    {"IDC_CYCLE", 1004, "Button", "Cycle", 0x50010003, 0, 110, 29, 34, 10},
    {"IDC_OPEN", 1005, "Button", "Open", 0x50010000, 0, 2, 42, 34, 12},
    {"IDC_VOLUME", 1006, "Button", "Volume", 0x50010000, 0, 38, 42, 34, 12},
    {nullptr, 1, "Button", "Close", 0x50010001, 0, 74, 42, 71, 12},
    {"IDC_POSITION", 1007, "msctls_trackbar32", "", 0x50010018, 0, 2, 15, 69, 11},
    {"IDC_TIMEFRAME", 1002, "Static", "", 0x50020001, 0x00020000, 74, 15, 71, 11},
    {"IDC_SLASH", 1012, "Static", "/", 0x50020001, 0, 105, 16, 8, 8},
    {"IDC_TITLE", 1017, "Static", "No title", 0x50020201, 0x00020000, 2, 2, 143, 11},
    {"IDC_LENGTH", 1019, "Static", "00:00:00", 0x50020001, 0, 113, 16, 28, 8},
    {"IDC_CURRENT", 1020, "Static", "00:00:00", 0x50020201, 0, 76, 16, 29, 8},
};

const ExpectedControl kAboutBoxControls[] = {
    {"IDC_STATIC", -1, "Static", "", 0x50000003, 0, 11, 17, 21, 20, kIconId},
    {"IDC_STATIC", -1, "Static", "Sonvara, Version 1.0", 0x50020080, 0, 40, 10, 119, 8},
    {"IDC_STATIC", -1, "Static", "By the Sonvara team, 2026", 0x50020000, 0, 40, 25, 119, 8},
    {nullptr, 1, "Button", "OK", 0x50030001, 0, 178, 7, 32, 14},
    {"IDC_STATIC", -1, "Static", "Contact: sonvara@example.org", 0x50020000, 0, 40, 37, 119, 8},
    {"IDC_STATIC", -1, "Static", "Free to copy and share unchanged.", 0x50020000, 0, 40, 49, 119, 8},
};

template <std::size_t N>
void ExpectControls(const DialogTemplate& dialog, const ExpectedControl (&expected)[N]) {
    ASSERT_EQ(dialog.controls.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        const ExpectedControl& want = expected[i];
        const ControlTemplate& got = dialog.controls[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " \"" << want.text << "\"");
        if (want.symbol != nullptr) {
            EXPECT_EQ(RealResources().symbols.at(want.symbol), want.id);
        }
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.className, want.className);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.style, want.style) << std::hex << got.style;
        EXPECT_EQ(got.exStyle, want.exStyle) << std::hex << got.exStyle;
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.iconId, want.iconId);
    }
}

const DialogTemplate& RealDialog(int id) {
    static const DialogTemplate missing;
    const auto found = RealResources().dialogs.find(id);
    return found == RealResources().dialogs.end() ? missing : found->second;
}

TEST(RealScript, MainDialogTemplate) {
    const DialogTemplate& dialog = RealDialog(kMainDialogId);
    EXPECT_EQ(RealResources().symbols.at("IDD_PLAYER_DIALOG"), kMainDialogId);
    EXPECT_EQ(dialog.id, kMainDialogId);
    EXPECT_TRUE(dialog.extended);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 147);
    EXPECT_EQ(dialog.cy, 55);
    // WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT
    EXPECT_EQ(dialog.style, 0x90CA00C0u) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0x00040000u) << std::hex << dialog.exStyle;  // WS_EX_APPWINDOW
    EXPECT_EQ(dialog.caption, "Sonvara");
    EXPECT_EQ(dialog.fontFace, "MS Sans Serif");
    EXPECT_EQ(dialog.fontPointSize, 8);
    EXPECT_EQ(dialog.fontWeight, 0);
    EXPECT_FALSE(dialog.fontItalic);
    EXPECT_EQ(dialog.fontCharset, 1);  // DEFAULT_CHARSET
    EXPECT_EQ(dialog.language, kGermanLanguage);
    ExpectControls(dialog, kMainDialogControls);
}

TEST(RealScript, AboutBoxTemplate) {
    const DialogTemplate& dialog = RealDialog(kAboutBoxId);
    EXPECT_EQ(RealResources().symbols.at("IDD_ABOUTBOX"), kAboutBoxId);
    EXPECT_EQ(dialog.id, kAboutBoxId);
    EXPECT_FALSE(dialog.extended);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 217);
    EXPECT_EQ(dialog.cy, 70);
    // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT: not visible
    EXPECT_EQ(dialog.style, 0x80C800C0u) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.caption, "Info about Sonvara");
    EXPECT_EQ(dialog.fontFace, "MS Sans Serif");
    EXPECT_EQ(dialog.fontPointSize, 8);
    EXPECT_EQ(dialog.language, kGermanLanguage);
    ExpectControls(dialog, kAboutBoxControls);
}

TEST(RealScript, OnlyTheTwoDialogs) {
    EXPECT_EQ(RealResources().dialogs.size(), 2u);
}

TEST(RealScript, AboutEntryString) {
    const ResourceScript& resources = RealResources();
    EXPECT_EQ(resources.symbols.at("IDS_ABOUTBOX"), kAboutEntryStringId);
    ASSERT_EQ(resources.strings.size(), 1u);
    EXPECT_EQ(resources.strings.at(kAboutEntryStringId), "Inf&o about vorlen...");
}

TEST(RealScript, IconNamesAFileBesideTheScript) {
    const ResourceScript& resources = RealResources();
    EXPECT_EQ(resources.symbols.at("IDR_MAINFRAME"), kIconId);
    ASSERT_EQ(resources.iconFiles.size(), 1u);
    ASSERT_EQ(resources.iconFiles.count(kIconId), 1u);
    EXPECT_EQ(resources.iconFiles.at(kIconId), "sonvara.ico");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(SONVARA_RES_DIR) / "sonvara.ico"));
}

TEST(RealScript, Version) {
    const ResourceScript& resources = RealResources();
    EXPECT_EQ(resources.version.fileVersion, "5.0.0.1");
    EXPECT_EQ(resources.version.productVersion, "5.0.0.1");
    EXPECT_EQ(resources.version.strings.at("FileVersion"), "5, 0, 0, 1");
    EXPECT_EQ(resources.version.strings.at("ProductVersion"), "5, 0, 0, 1");
    EXPECT_EQ(resources.version.strings.at("ProductName"), "Sonvara");
    EXPECT_EQ(resources.version.strings.count("Translation"), 0u) << "VarFileInfo is not a string";
}

TEST(RealScript, IdentifiersOfTheHeader) {
    const ResourceScript& resources = RealResources();
    EXPECT_EQ(resources.symbols.at("IDM_ABOUTBOX"), 0x0010);
    EXPECT_EQ(resources.symbols.at("ID_POSITION_TIMER"), 123);
    EXPECT_EQ(resources.symbols.count("SONVARA_RESOURCE_H"), 0u) << "a guard has no value";
    EXPECT_EQ(resources.symbols.count("WS_POPUP"), 0u) << "system names are not the header's";
}

// Every prefix of the real files is a possible truncated read: each must end
// in a result or in an error with a line, never in a crash or a hang.
TEST(RealScript, EveryTruncationEndsInAResultOrALineError) {
    const std::string& script = RealScript();
    const std::string& header = RealHeader();
    for (std::size_t length = 0; length < script.size(); ++length) {
        std::string error;
        if (!ParseResourceScript(std::string_view(script).substr(0, length), header, &error)) {
            ASSERT_EQ(error.rfind("line ", 0), 0u) << "at length " << length << ": " << error;
        }
    }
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
TEST(RealScript, EveryByteReplacedEndsInAResultOrALineError) {
    const std::string& script = RealScript();
    const char replacements[] = {'"', '(', '|', '\0', '\n', '#', '\xff', '}', '\\', '/', '*'};
    for (std::size_t at = 0; at < script.size(); ++at) {
        std::string mutated = script;
        mutated[at] = replacements[at % std::size(replacements)];
        std::string error;
        if (!ParseResourceScript(mutated, RealHeader(), &error)) {
            ASSERT_EQ(error.rfind("line ", 0), 0u) << "at " << at << ": " << error;
        }
    }
}

// The reader on small scripts

constexpr std::string_view kHeader = "#define IDC_X 0x20\n#define IDD_X 7\n#define IDC_NEG (-(3))\n";

std::optional<ResourceScript> Parse(std::string_view script, std::string* error = nullptr) {
    return ParseResourceScript(script, kHeader, error);
}

struct StyleCase {
    const char* name;
    const char* expression;
    std::uint32_t style;
};

void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << c.expression;
}

class StyleExpression : public testing::TestWithParam<StyleCase> {};

// A dialog without CAPTION or FONT takes its STYLE exactly as written.
TEST_P(StyleExpression, Evaluates) {
    const std::string script = std::string("1 DIALOG 0, 0, 10, 10\nSTYLE ") + GetParam().expression + "\nBEGIN\nEND\n";
    std::string error;
    const std::optional<ResourceScript> parsed = Parse(script, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->dialogs.at(1).style, GetParam().style) << std::hex << parsed->dialogs.at(1).style;
}

INSTANTIATE_TEST_SUITE_P(
    Reader, StyleExpression,
    testing::Values(StyleCase{"Decimal", "16", 16}, StyleCase{"Hex", "0x10", 16}, StyleCase{"HexWithCapitalX", "0X1f", 0x1F}, StyleCase{"HexWithLongSuffix", "0x3fL", 0x3F},
                    StyleCase{"DecimalWithLongSuffix", "12L", 12}, StyleCase{"SymbolsOred", "WS_POPUP | WS_SYSMENU", 0x80080000},
                    StyleCase{"NotClearsBitsOfASymbol", "WS_CAPTION | NOT WS_BORDER", 0x00400000}, StyleCase{"LowerCaseNot", "WS_POPUP | not WS_POPUP", 0},
                    StyleCase{"NotBeforeTheSymbolItClears", "NOT WS_POPUP | WS_POPUP", 0x80000000}, StyleCase{"Parentheses", "(1 | 2) | 4", 7},
                    StyleCase{"Negative", "-1", 0xFFFFFFFF}, StyleCase{"IdentifierOfTheHeader", "IDC_X | 1", 0x21}, StyleCase{"NegativeIdentifier", "IDC_NEG", 0xFFFFFFFD},
                    StyleCase{"Comments", "1 | /* two */ 2 // and a line comment", 3}, StyleCase{"Largest", "0xFFFFFFFF", 0xFFFFFFFF},
                    StyleCase{"DialogStyles", "DS_MODALFRAME | DS_SETFONT", 0xC0}),
    [](const testing::TestParamInfo<StyleCase>& testCase) { return std::string(testCase.param.name); });

struct StringCase {
    const char* name;
    const char* literal;
    const char* value;
};

void PrintTo(const StringCase& c, std::ostream* os) {
    *os << c.literal;
}

class StringLiteral : public testing::TestWithParam<StringCase> {};

TEST_P(StringLiteral, ResolvesEscapes) {
    const std::string script = std::string("STRINGTABLE\nBEGIN\n  5 ") + GetParam().literal + "\nEND\n";
    std::string error;
    const std::optional<ResourceScript> parsed = Parse(script, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->strings.at(5), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Reader, StringLiteral,
                         testing::Values(StringCase{"Plain", R"("plain")", "plain"}, StringCase{"Empty", R"("")", ""},
                                         StringCase{"DoubledQuote", R"("say ""hi""")", "say \"hi\""},
                                         StringCase{"EscapedQuote", R"("say \"hi\"")", "say \"hi\""},
                                         StringCase{"Tab", R"("a\tb")", "a\tb"}, StringCase{"NewLine", R"("a\nb")", "a\nb"},
                                         StringCase{"Backslash", R"("C:\\dir")", "C:\\dir"},
                                         StringCase{"SlashesInAString", R"("// not a comment")", "// not a comment"},
                                         StringCase{"Ampersand", R"("Inf&o")", "Inf&o"}),
                         [](const testing::TestParamInfo<StringCase>& testCase) { return std::string(testCase.param.name); });

struct ErrorCase {
    const char* what;
    const char* script;
    const char* error;  // the start of the message, with its line
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.what;
}

class ReaderError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderError, NamesTheLine) {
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

TEST(Reader, HeaderErrorsAreMarkedAsTheHeaders) {
    std::string error;
    EXPECT_FALSE(ParseResourceScript("", "#define A 1\n#define B (A | NOSUCH)\n", &error));
    EXPECT_EQ(error, "line 2: identifiers header: unknown symbol 'NOSUCH'");
    EXPECT_FALSE(ParseResourceScript("", "#define A 1\nint x;\n", &error));
    EXPECT_EQ(error, "line 2: identifiers header: text outside a #define");
}

TEST(Reader, DeepNestingIsAnErrorNotAStackOverflow) {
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

TEST(Reader, ControlGetsChildAndVisibleUnlessTakenAway) {
    const std::optional<ResourceScript> parsed = Parse(
        "1 DIALOG 0, 0, 9, 9\nBEGIN\n"
        "  CONTROL \"a\", IDC_X, \"Button\", WS_TABSTOP, 1, 2, 3, 4\n"
        "  CONTROL \"b\", 2, \"Static\", SS_CENTER | NOT WS_VISIBLE, 1, 2, 3, 4, WS_EX_STATICEDGE\n"
        "  ICON 128, -1, 5, 6, 7, 8\n"
        "  ICON IDD_X, 3, 5, 6, 7, 8, NOT WS_VISIBLE, WS_EX_CLIENTEDGE\n"
        "END\n");
    ASSERT_TRUE(parsed);
    const std::vector<ControlTemplate>& controls = parsed->dialogs.at(1).controls;
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].style, 0x50010000u);  // WS_CHILD | WS_VISIBLE | WS_TABSTOP
    EXPECT_EQ(controls[0].id, 0x20);
    EXPECT_EQ(controls[1].style, 0x40000001u);  // WS_CHILD | SS_CENTER
    EXPECT_EQ(controls[1].exStyle, 0x00020000u);
    EXPECT_EQ(controls[2].style, 0x50000003u);  // SS_ICON | WS_CHILD | WS_VISIBLE
    EXPECT_EQ(controls[2].iconId, 128);
    EXPECT_EQ(controls[2].id, -1);
    EXPECT_EQ(controls[2].className, "Static");
    EXPECT_EQ(controls[3].style, 0x40000003u);
    EXPECT_EQ(controls[3].exStyle, 0x00000200u);
    EXPECT_EQ(controls[3].iconId, 7);
    EXPECT_EQ(controls[3].cx, 7);
}

// What the resource compiler implies: a default style without STYLE, the
// caption bits with CAPTION, DS_SETFONT with FONT; the language in force.
TEST(Reader, DialogStatementsAndTheirImpliedStyles) {
    const std::optional<ResourceScript> parsed = Parse(
        "1 DIALOG 1, 2, 3, 4\nBEGIN\nEND\n"
        "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
        "2 DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP\nCAPTION \"c\"\nBEGIN\nEND\n"
        "3 DIALOGEX 0, 0, 1, 1\nSTYLE WS_POPUP\nFONT 9, \"Face\", 700, 1, 2\nLANGUAGE 9, 2\n{\n}\n"
        "4 dialogex 0, 0, 1, 1\nstyle WS_POPUP\nfont 10, \"Face\"\nbegin\nend\n");
    ASSERT_TRUE(parsed);
    const DialogTemplate& plain = parsed->dialogs.at(1);
    EXPECT_EQ(plain.style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU
    EXPECT_EQ(plain.language, 0);
    EXPECT_EQ(plain.x, 1);
    EXPECT_EQ(plain.cy, 4);
    const DialogTemplate& captioned = parsed->dialogs.at(2);
    EXPECT_EQ(captioned.style, 0x80C00000u);
    EXPECT_EQ(captioned.language, 0x0409);
    const DialogTemplate& extended = parsed->dialogs.at(3);
    EXPECT_TRUE(extended.extended);
    EXPECT_EQ(extended.style, 0x80000040u);
    EXPECT_EQ(extended.fontPointSize, 9);
    EXPECT_EQ(extended.fontFace, "Face");
    EXPECT_EQ(extended.fontWeight, 700);
    EXPECT_TRUE(extended.fontItalic);
    EXPECT_EQ(extended.fontCharset, 2);
    EXPECT_EQ(extended.language, 0x0809);
    const DialogTemplate& lowerCase = parsed->dialogs.at(4);
    EXPECT_EQ(lowerCase.fontPointSize, 10);
    EXPECT_EQ(lowerCase.fontWeight, 0);
    EXPECT_EQ(lowerCase.language, 0x0409);
}

TEST(Reader, EmptyInputIsAnEmptyScript) {
    std::string error = "stale";
    const std::optional<ResourceScript> parsed = ParseResourceScript("", "", &error);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->dialogs.empty());
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(ParseResourceScript("// only a comment\n/* and another */", ""));
}

}  // namespace

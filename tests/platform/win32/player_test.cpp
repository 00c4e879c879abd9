// The player's own dialog on the Win32 backend: the real system menu, the
// routing of system commands, and the command-line tail that the program
// takes from GetCommandLineA.
#include <gtest/gtest.h>

#include <string>

#include "dialog/media_player_dlg.h"
#include "modal_script.h"
#include "resource.h"

namespace {

constexpr char kAboutCaption[] = "Info about Sonvara";
constexpr DWORD kProgramDeadlineMs = 15000;

struct MenuItem {
    UINT type = 0;
    UINT id = 0;
    std::string text;
};

MenuItem ItemOf(HMENU menu, int position)
{
    char text[128] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    ::GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
    return {info.fType, info.wID, text};
}

bool Shown(const CDialog& dialog) { return dialog.m_hWnd != nullptr && ::IsWindowVisible(dialog.m_hWnd); }

TEST(Win32Player, SystemMenuEndsWithASeparatorAndTheAboutEntry)
{
    CMediaPlayerDlg dialog;
    int count = 0;
    MenuItem separator;
    MenuItem about;
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("read the system menu, close", [&] {
            HMENU menu = ::GetSystemMenu(dialog.m_hWnd, FALSE);
            count = ::GetMenuItemCount(menu);
            separator = ItemOf(menu, count - 2);
            about = ItemOf(menu, count - 1);
            ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0);
        });
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_GT(count, 2) << "the system's own entries come first";
    EXPECT_NE(separator.type & MFT_SEPARATOR, 0u);
    EXPECT_EQ(about.id, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(about.text, "Inf&o about vorlen...");
}

struct SysCommandCase {
    const char* name;
    WPARAM command;
    bool opensAbout;
};

class SystemCommandRouting : public ::testing::TestWithParam<SysCommandCase> {};

// Each case opens the About box or not, then the player is closed through the
// system's Close command, which must end it by way of WM_CLOSE.
TEST_P(SystemCommandRouting, AboutRangeOpensTheAboutBoxEverythingElseGoesToTheSystem)
{
    const SysCommandCase& c = GetParam();
    CMediaPlayerDlg dialog;
    HWND about = nullptr;
    RECT aboutRect{};
    RECT playerRect{};
    bool playerDisabled = false;
    bool aboutOwnedByPlayer = false;
    bool aboutSeen = false;
    INT_PTR result = 0;
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("send the command", [&] { ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, c.command, 0); });
    if (c.opensAbout) {
        script.Then("about shown", [&] { return (about = FindThreadDialog(kAboutCaption)) != nullptr; })
            .Do("look at it, press its OK", [&] {
                aboutSeen = true;
                aboutRect = WindowRect(about);
                playerRect = WindowRect(dialog.m_hWnd);
                playerDisabled = !::IsWindowEnabled(dialog.m_hWnd);
                aboutOwnedByPlayer = ::GetWindow(about, GW_OWNER) == dialog.m_hWnd;
                ::PostMessageA(::GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
            })
            .Then("about gone, player enabled", [&] {
                return FindThreadDialog(kAboutCaption) == nullptr && ::IsWindowEnabled(dialog.m_hWnd);
            });
    } else {
        script.Do("no about box", [&] { aboutSeen = FindThreadDialog(kAboutCaption) != nullptr; });
    }
    script.Do("system close", [&] { ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); })
        .Then("dialog ended", [&] { return dialog.m_hWnd == nullptr; });
    // The main window, as the application makes it: the owner of dialogs without a parent.
    AfxGetApp()->m_pMainWnd = &dialog;
    script.Run([&] { result = dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
    EXPECT_EQ(aboutSeen, c.opensAbout);
    EXPECT_EQ(result, IDCANCEL) << "the close request ends the player through Cancel";
    if (c.opensAbout) {
        EXPECT_TRUE(playerDisabled);
        EXPECT_TRUE(aboutOwnedByPlayer);
        EXPECT_NEAR((aboutRect.left + aboutRect.right) / 2, (playerRect.left + playerRect.right) / 2, 1);
        EXPECT_NEAR((aboutRect.top + aboutRect.bottom) / 2, (playerRect.top + playerRect.bottom) / 2, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Win32, SystemCommandRouting,
                         ::testing::Values(SysCommandCase{"AboutCommand", IDM_ABOUTBOX, true},
                                           SysCommandCase{"LowBitsIgnored", 0x001F, true},
                                           SysCommandCase{"NextCommandIsNotAbout", 0x0020, false},
                                           SysCommandCase{"BelowTheAboutRange", 0x000F, false},
                                           SysCommandCase{"SystemRestore", SC_RESTORE, false}),
                         [](const ::testing::TestParamInfo<SysCommandCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// ---- The command-line tail of the real program ------------------------------------

std::string ProgramPath()
{
    std::string path = SONVARA_PROGRAM_PATH;
    for (char& ch : path) {
        if (ch == '/') {
            ch = '\\';
        }
    }
    return path.front() == '\\' ? "Z:" + path : path;
}

// A short silent wave file: the device opens it without any sound output.
void WriteSilentWave(const std::string& path)
{
    constexpr DWORD kSampleRate = 8000;
    constexpr DWORD kDataBytes = kSampleRate / 5;
    struct Header {
        char riff[4] = {'R', 'I', 'F', 'F'};
        DWORD riffSize = 36 + kDataBytes;
        char wave[4] = {'W', 'A', 'V', 'E'};
        char fmt[4] = {'f', 'm', 't', ' '};
        DWORD fmtSize = 16;
        WORD format = 1;
        WORD channels = 1;
        DWORD sampleRate = kSampleRate;
        DWORD byteRate = kSampleRate;
        WORD blockAlign = 1;
        WORD bitsPerSample = 8;
        char data[4] = {'d', 'a', 't', 'a'};
        DWORD dataSize = kDataBytes;
    } header;
    static_assert(sizeof(Header) == 44);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(kDataBytes, static_cast<char>(0x80));
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

struct ProgramWindow {
    DWORD processId;
    HWND found = nullptr;
};

BOOL CALLBACK FindPlayerOfProcess(HWND hWnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<ProgramWindow*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hWnd, &owner);
    if (owner == search->processId && ::IsWindowVisible(hWnd) && WindowText(hWnd) == "Sonvara") {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Starts the program with `arguments` after its quoted name, in `directory`,
// and returns the title it shows, then closes it.
std::string TitleShownFor(const std::string& arguments, const std::string& directory)
{
    std::string commandLine = "\"" + ProgramPath() + "\"" + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(), &startup,
                          &process)) {
        ADD_FAILURE() << "cannot start " << commandLine;
        return {};
    }
    ProgramWindow search{process.dwProcessId};
    const DWORD deadline = ::GetTickCount() + kProgramDeadlineMs;
    while (search.found == nullptr && static_cast<LONG>(::GetTickCount() - deadline) < 0) {
        ::EnumWindows(&FindPlayerOfProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            ::WaitForSingleObject(process.hProcess, 20);
        }
    }
    std::string title;
    if (search.found != nullptr) {
        title = WindowText(::GetDlgItem(search.found, IDC_TITLE));
        ::PostMessageA(search.found, WM_CLOSE, 0, 0);
    } else {
        ADD_FAILURE() << "no player window for " << commandLine;
    }
    if (::WaitForSingleObject(process.hProcess, kProgramDeadlineMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the player did not end";
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return title;
}

struct TailCase {
    const char* name;
    const char* arguments;  // after the quoted program name
    const char* title;
};

class CommandLineTailOfTheProgram : public ::testing::TestWithParam<TailCase> {
protected:
    static void SetUpTestSuite()
    {
        char temporary[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temporary);
        s_directory = std::string(temporary) + "sonvara-tail";
        ::CreateDirectoryA(s_directory.c_str(), nullptr);
        WriteSilentWave(s_directory + "\\tone.wav");
        WriteSilentWave(s_directory + "\\my song.wav");
    }
    static void TearDownTestSuite()
    {
        ::DeleteFileA((s_directory + "\\tone.wav").c_str());
        ::DeleteFileA((s_directory + "\\my song.wav").c_str());
        ::RemoveDirectoryA(s_directory.c_str());
    }
    static inline std::string s_directory;
};

TEST_P(CommandLineTailOfTheProgram, OpensExactlyTheTail)
{
    const TailCase& c = GetParam();
    EXPECT_EQ(TitleShownFor(c.arguments, s_directory), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Win32, CommandLineTailOfTheProgram,
    ::testing::Values(TailCase{"BareName", " tone.wav", "tone.wav"},
                      TailCase{"BlanksAndTabsSkipped", " \t  tone.wav", "tone.wav"},
                      TailCase{"BlanksInsideTheNameStay", " my song.wav", "my song.wav"},
                      TailCase{"TrailingBlankStaysInTheName", " tone.wav ", "tone.wav "},
                      TailCase{"FullPathShowsTheNameAfterTheLastBackslash", " .\\tone.wav", "tone.wav"}),
    [](const ::testing::TestParamInfo<TailCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace

// The player's own dialog on the Win32 backend: the real system menu, the
// routing of system commands, and the command-line tail that the program
// takes from GetCommandLineA.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/media_player_dlg.h"
#include "modal_script.h"
#include "player_harness.h"
#include "poll_until.h"
#include "resource.h"

#include <shlobj.h>

namespace {

using sonvara::test_support::PollUntil;

constexpr char kAboutCaption[] = "Info about Sonvara";
constexpr DWORD kProgramDeadlineMs = 15000;
constexpr auto kProgramDeadline = std::chrono::milliseconds(kProgramDeadlineMs);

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
    script.Then("dialog shown", [&] { return Shown(dialog); }).Do("read the system menu, close", [&] {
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
    script.Then("dialog shown", [&] { return Shown(dialog); }).Do("send the command", [&] {
        ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, c.command, 0);
    });
    if (c.opensAbout) {
        script.Then("about shown", [&] { return (about = FindThreadDialog(kAboutCaption)) != nullptr; })
            .Do("look at it, press its OK",
                [&] {
                    aboutSeen = true;
                    aboutRect = WindowRect(about);
                    playerRect = WindowRect(dialog.m_hWnd);
                    playerDisabled = !::IsWindowEnabled(dialog.m_hWnd);
                    aboutOwnedByPlayer = ::GetWindow(about, GW_OWNER) == dialog.m_hWnd;
                    ::PostMessageA(::GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
                })
            .Then("about gone, player enabled",
                  [&] { return FindThreadDialog(kAboutCaption) == nullptr && ::IsWindowEnabled(dialog.m_hWnd); });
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

// The command-line tail of the real program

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

constexpr DWORD kShortWaveMs = 200;

// A silent wave file: the device opens it without any sound output.
void WriteSilentWave(const std::string& path, DWORD lengthMs = kShortWaveMs)
{
    constexpr DWORD kSampleRate = 8000;
    const DWORD dataBytes = kSampleRate * lengthMs / 1000;
    struct Header {
        char riff[4] = {'R', 'I', 'F', 'F'};
        DWORD riffSize = 0;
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
        DWORD dataSize = 0;
    } header;
    header.riffSize = 36 + dataBytes;
    header.dataSize = dataBytes;
    static_assert(sizeof(Header) == 44);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(dataBytes, static_cast<char>(0x80));
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// The first visible top-level window of the process `processId` that `matches`;
// null while there is none.
struct WindowSearch {
    DWORD processId;
    const std::function<bool(HWND)>* matches;
    HWND found = nullptr;
};

BOOL CALLBACK TakeMatchingWindow(HWND hWnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hWnd, &owner);
    if (owner == search->processId && ::IsWindowVisible(hWnd) && (*search->matches)(hWnd)) {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleWindowOfProcess(DWORD processId, const std::function<bool(HWND)>& matches)
{
    WindowSearch search{processId, &matches};
    ::EnumWindows(&TakeMatchingWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Longer than one period of the player's position timer.
constexpr DWORD kTimerWatchMs = 1500;

// Wine traces the media commands of a process whose WINEDEBUG asks for it, on
// the standard error it shares with this test; where the test's standard
// error goes to a file, SONVARA_MEDIA_TRACE names it.
constexpr char kMediaTraceVariable[] = "SONVARA_MEDIA_TRACE";
constexpr char kMediaTraceSetting[] = "-all,trace+mci";
constexpr char kMediaCommandTrace[] = "trace:mci:mciSendCommandA (";

std::string MediaTracePath()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA(kMediaTraceVariable, path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path) : std::string();
}

std::string FileFrom(const std::string& path, std::streamoff from)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg(from);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::streamoff FileSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

// "MCI_OPEN" from "...mciSendCommandA (00000000, MCI_OPEN, 00000200, 0064f00c)".
std::vector<std::string> MediaCommandsIn(const std::string& trace)
{
    std::vector<std::string> commands;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(kMediaCommandTrace);
        const auto nameStart = at == std::string::npos ? at : line.find(", ", at);
        const auto nameEnd = nameStart == std::string::npos ? nameStart : line.find(',', nameStart + 2);
        if (nameEnd != std::string::npos) {
            commands.push_back(line.substr(nameStart + 2, nameEnd - nameStart - 2));
        }
    }
    return commands;
}

// The media commands that `run` made the program send, when they are traced.
std::optional<std::vector<std::string>> TracedMediaCommands(const std::function<void()>& run)
{
    const std::string tracePath = MediaTracePath();
    if (tracePath.empty()) {
        run();
        return std::nullopt;
    }
    const std::streamoff before = FileSize(tracePath);
    char previous[256] = {};
    const bool hadSetting = ::GetEnvironmentVariableA("WINEDEBUG", previous, sizeof previous) != 0;
    ::SetEnvironmentVariableA("WINEDEBUG", kMediaTraceSetting);
    run();
    ::SetEnvironmentVariableA("WINEDEBUG", hadSetting ? previous : nullptr);
    return MediaCommandsIn(FileFrom(tracePath, before));
}

using PlayerAction = std::function<void(HWND player, DWORD processId)>;

// Starts the program with `arguments` after its quoted name, in `directory`,
// does `act` once its dialog shows, watches it past a timer tick, and returns
// the title it shows, then closes it.
std::string TitleShownFor(const std::string& arguments, const std::string& directory, const PlayerAction& act)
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
    HWND player = nullptr;
    PollUntil(
        [&] {
            player =
                VisibleWindowOfProcess(process.dwProcessId, [](HWND hWnd) { return WindowText(hWnd) == "Sonvara"; });
            return player != nullptr;
        },
        kProgramDeadline);
    std::string title;
    if (player != nullptr) {
        if (act) {
            act(player, process.dwProcessId);
            ::WaitForSingleObject(process.hProcess, kTimerWatchMs);
        }
        title = WindowText(::GetDlgItem(player, IDC_TITLE));
        ::PostMessageA(player, WM_CLOSE, 0, 0);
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

std::string TitleShownFor(const std::string& arguments, const std::string& directory)
{
    return TitleShownFor(arguments, directory, nullptr);
}

// Nothing but the wait past a tick of the position timer that follows every action.
PlayerAction WatchATick()
{
    return [](HWND, DWORD) {};
}

// Clicks Open, types `name` into the open-file dialog and confirms it.
PlayerAction OpenTypedName(const std::string& name)
{
    return [name](HWND player, DWORD processId) {
        constexpr int kFileNameCombo = 0x047C;  // cmb13 of the explorer-style dialog
        constexpr int kFileNameEdit = 0x0480;   // edt1
        ::PostMessageA(::GetDlgItem(player, IDC_OPEN), BM_CLICK, 0, 0);
        // A dialog of the process other than the player: the open-file dialog.
        const auto otherDialog = [player](HWND hWnd) {
            char className[16] = {};
            ::GetClassNameA(hWnd, className, sizeof className);
            return hWnd != player && std::string(className) == "#32770";
        };
        HWND fileDialog = nullptr;
        ASSERT_TRUE(PollUntil(
            [&] {
                fileDialog = VisibleWindowOfProcess(processId, otherDialog);
                return fileDialog != nullptr;
            },
            kProgramDeadline))
            << "no open-file dialog";
        HWND field = ::GetDlgItem(fileDialog, kFileNameCombo);
        if (field == nullptr) {
            field = ::GetDlgItem(fileDialog, kFileNameEdit);
        }
        ASSERT_NE(field, nullptr) << "no file name field";
        ::SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        ::PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(fileDialog, IDOK)));
        EXPECT_TRUE(
            PollUntil([&] { return !::IsWindow(fileDialog) || !::IsWindowVisible(fileDialog); }, kProgramDeadline))
            << "the open-file dialog stayed";
    };
}

// Media keys

struct MediaKeyCase {
    const char* name;
    short appCommand;
    DWORD modeAfter;
};

DWORD ModeOf(sonvara::test::PlayerUnderTest& player)
{
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    ::mciSendCommandA(player.m_wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    return static_cast<DWORD>(status.dwReturn);
}

// A key as the system delivers it: to the focused control, whose default
// handling hands it on to the dialog.
void PostMediaKey(short appCommand)
{
    HWND focus = ::GetFocus();
    ::PostMessageA(focus, WM_APPCOMMAND, reinterpret_cast<WPARAM>(focus),
                   MAKELPARAM(0, static_cast<WORD>(appCommand | FAPPCOMMAND_KEY)));
}

// The player starts playing a long medium; each key in turn presses the
// button a user would: Play plays, Pause and Stop stop, play/pause does
// whichever fits, and other keys press nothing.
TEST(Win32Player, MediaKeysPressTheButtons)
{
    const MediaKeyCase keys[] = {
        {"PlayPauseWhilePlayingStops", APPCOMMAND_MEDIA_PLAY_PAUSE, MCI_MODE_STOP},
        {"PlayPauseWhileStoppedPlays", APPCOMMAND_MEDIA_PLAY_PAUSE, MCI_MODE_PLAY},
        {"PauseStops", APPCOMMAND_MEDIA_PAUSE, MCI_MODE_STOP},
        {"PlayPlays", APPCOMMAND_MEDIA_PLAY, MCI_MODE_PLAY},
        {"StopStops", APPCOMMAND_MEDIA_STOP, MCI_MODE_STOP},
        {"OtherKeysPressNothing", APPCOMMAND_MEDIA_NEXTTRACK, MCI_MODE_STOP},
    };
    constexpr DWORD kLongWaveMs = 60000;
    char temporary[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temporary);
    const std::string wave = std::string(temporary) + "sonvara-media-keys.wav";
    WriteSilentWave(wave, kLongWaveMs);

    std::vector<DWORD> modes;
    DWORD modeAtStart = 0;
    std::size_t next = 0;
    // The key's message, the click it posts, then the look: each a turn of the queue.
    sonvara::test::PlayerUnderTest::Step pressNext = [&](sonvara::test::PlayerUnderTest& player) {
        if (next == 0) {
            modeAtStart = ModeOf(player);
        } else {
            modes.push_back(ModeOf(player));
        }
        if (next == std::size(keys)) {
            return;
        }
        PostMediaKey(keys[next++].appCommand);
        player.Later([&](sonvara::test::PlayerUnderTest& again) { again.Later(pressNext); });
    };
    sonvara::test::RunPlayer(wave, pressNext);
    ::DeleteFileA(wave.c_str());

    EXPECT_EQ(modeAtStart, static_cast<DWORD>(MCI_MODE_PLAY));
    ASSERT_EQ(modes.size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(modes[i], keys[i].modeAfter) << keys[i].name;
    }
}

// The display while a video plays

// The media of the device contract, made by the Linux build: the file of a
// kind (its manifest's first word, "AVI", "WAV", ...) or empty when absent.
std::string TestMedium(const std::string& kind)
{
    char directory[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("SONVARA_TEST_MEDIA_DIR", directory, sizeof directory);
    if (length == 0 || length >= sizeof directory) {
        return {};
    }
    std::ifstream manifest(std::string(directory) + "\\manifest.txt");
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string name;
        std::string file;
        if (fields >> name >> file && name == kind) {
            return std::string(directory) + "\\" + file;
        }
    }
    return {};
}

// Read without changing it: the state a call replaces is the one it returns.
bool DisplayRequired()
{
    const EXECUTION_STATE state = ::SetThreadExecutionState(ES_CONTINUOUS);
    ::SetThreadExecutionState(state);
    return (state & ES_CONTINUOUS) != 0 && (state & ES_DISPLAY_REQUIRED) != 0;
}

void Press(const CDialog& dialog, int id)
{
    ::PostMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

TEST(Win32Player, TheDisplayStaysOnWhileAVideoPlays)
{
    const std::string video = TestMedium("AVI");
    if (video.empty()) {
        GTEST_SKIP() << "no test media: SONVARA_TEST_MEDIA_DIR names the Linux build's";
    }
    CMediaPlayerDlg dialog;
    dialog.m_strFile = video.c_str();
    ModalScript script;
    script.Then("playing, the display on", [] { return DisplayRequired(); })
        .Do("press Stop", [&] { Press(dialog, IDC_STOP); })
        .Then("stopped, the display may sleep", [] { return !DisplayRequired(); })
        .Do("press Play", [&] { Press(dialog, IDC_PLAY); })
        .Then("playing again, the display on", [] { return DisplayRequired(); })
        .Do("clear Cycle", [&] { ::SendMessageA(::GetDlgItem(dialog.m_hWnd, IDC_CYCLE), BM_CLICK, 0, 0); })
        .Then("at the end, the display may sleep", [] { return !DisplayRequired(); })
        .Do("press Replay", [&] { Press(dialog, IDC_REPLAY); })
        .Then("playing from the start, the display on", [] { return DisplayRequired(); })
        .Do("close", [&] { ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0); })
        .Then("dialog ended", [&] { return dialog.m_hWnd == nullptr; });
    AfxGetApp()->m_pMainWnd = &dialog;
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_FALSE(DisplayRequired()) << "closed while playing, the display stayed on";
}

TEST(Win32Player, SoundAloneLetsTheDisplaySleep)
{
    const std::string sound = TestMedium("WAV");
    if (sound.empty()) {
        GTEST_SKIP() << "no test media: SONVARA_TEST_MEDIA_DIR names the Linux build's";
    }
    constexpr DWORD kWatchMs = 1500;
    CMediaPlayerDlg dialog;
    dialog.m_strFile = sound.c_str();
    bool required = false;
    DWORD watchEnd = 0;
    std::string title;
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("watch",
            [&] {
                title = WindowText(::GetDlgItem(dialog.m_hWnd, IDC_TITLE));
                watchEnd = ::GetTickCount() + kWatchMs;
            })
        .Then("past a tick of the timer",
              [&] {
                  required = required || DisplayRequired();
                  return static_cast<LONG>(::GetTickCount() - watchEnd) >= 0;
              })
        .Do("close", [&] { ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0); })
        .Then("dialog ended", [&] { return dialog.m_hWnd == nullptr; });
    AfxGetApp()->m_pMainWnd = &dialog;
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_NE(title, "No title") << sound << " did not open";
    EXPECT_FALSE(required) << "a wave kept the display on";
}

struct TailCase {
    const char* name;
    const char* arguments;  // after the quoted program name
    const char* title;
};

// The program started in a directory of its own, which holds two wave files.
class ProgramInADirectory : public ::testing::Test {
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

// Files dropped on the dialog

// What Explorer posts for a drop: a DROPFILES block with the names after it,
// each ended by a NUL and the list by one more.
HDROP DropOf(const std::vector<std::string>& paths)
{
    std::string names;
    for (const std::string& path : paths) {
        names += path;
        names += '\0';
    }
    names += '\0';
    HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    ::GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

struct DropCase {
    const char* name;
    std::vector<std::string> dropped;  // in the test's directory
    const char* title;                 // after a first drop of "tone.wav"
};

class FilesDroppedOnThePlayer : public ProgramInADirectory, public ::testing::WithParamInterface<DropCase> {};

// A first drop opens tone.wav; the case's drop then opens its first file as a
// confirmed Open would, or is refused and the medium stays.
TEST_P(FilesDroppedOnThePlayer, OpenTheFirstFileAsAConfirmedOpenWould)
{
    const DropCase& c = GetParam();
    const auto inDirectory = [](const std::string& name) {
        return name.empty() ? s_directory : s_directory + "\\" + name;
    };
    std::vector<std::string> dropped;
    for (const std::string& name : c.dropped) {
        dropped.push_back(inDirectory(name));
    }
    CMediaPlayerDlg dialog;
    std::string first;
    std::string title;
    const auto titleIs = [&](const char* expected) {
        return WindowText(::GetDlgItem(dialog.m_hWnd, IDC_TITLE)) == expected;
    };
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("drop tone.wav",
            [&] {
                ::PostMessageA(dialog.m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({inDirectory("tone.wav")})),
                               0);
            })
        .Then("tone.wav open", [&] { return titleIs("tone.wav"); })
        .Do("drop the case's files",
            [&] { ::PostMessageA(dialog.m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(dropped)), 0); })
        .Then("past a tick of the timer",
              [&, end = DWORD{0}]() mutable {
                  end = end == 0 ? ::GetTickCount() + kTimerWatchMs : end;
                  return static_cast<LONG>(::GetTickCount() - end) >= 0;
              })
        .Do("read the title, close",
            [&] {
                title = WindowText(::GetDlgItem(dialog.m_hWnd, IDC_TITLE));
                ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0);
            })
        .Then("dialog ended", [&] { return dialog.m_hWnd == nullptr; });
    AfxGetApp()->m_pMainWnd = &dialog;
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_EQ(title, c.title);
}

INSTANTIATE_TEST_SUITE_P(Win32, FilesDroppedOnThePlayer,
                         ::testing::Values(DropCase{"AnotherFile", {"my song.wav"}, "my song.wav"},
                                           DropCase{"SeveralFilesTheFirst", {"my song.wav", "tone.wav"}, "my song.wav"},
                                           DropCase{"AFolderIsRefused", {""}, "tone.wav"},
                                           DropCase{"AFileThatDoesNotOpen", {"missing.wav"}, "No title"}),
                         [](const ::testing::TestParamInfo<DropCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

class CommandLineTailOfTheProgram : public ProgramInADirectory, public ::testing::WithParamInterface<TailCase> {};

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
                      // No device takes the extension ".wav ": the blank reached it.
                      TailCase{"TrailingBlankStaysInTheName", " tone.wav ", "No title"},
                      TailCase{"FullPathShowsTheNameAfterTheLastBackslash", " .\\tone.wav", "tone.wav"},
                      // As Explorer starts a program for a file: "%1".
                      TailCase{"QuotedPathOpensThePathInside", " \"tone.wav\"", "tone.wav"},
                      TailCase{"QuotedPathWithABlank", " \"my song.wav\"", "my song.wav"},
                      TailCase{"QuotedFullPath", " \".\\tone.wav\"", "tone.wav"},
                      // Quotes that do not enclose the whole tail are part of the name.
                      TailCase{"QuotesInsideTheTailStay", " \"tone\".wav", "No title"},
                      TailCase{"QuotedPathAndMore", " \"tone.wav\" \"my song.wav\"", "No title"}),
    [](const ::testing::TestParamInfo<TailCase>& testCase) { return std::string(testCase.param.name); });

// A failed open shows "No title" and sends nothing more (no setting, query,
// play, tick or close), also under Wine, whose winmm leaves an identifier in
// the block of an open that failed.
struct FailedStart {
    const char* name;
    const char* arguments;
    const char* typedInTheOpenDialog;  // nullptr: the Open dialog is not used
};

class FailedStartOfTheProgram : public ProgramInADirectory, public ::testing::WithParamInterface<FailedStart> {};

TEST_P(FailedStartOfTheProgram, ShowsNoTitleAndSendsNoFurtherCommand)
{
    const FailedStart& c = GetParam();
    const PlayerAction act = c.typedInTheOpenDialog != nullptr ? OpenTypedName(c.typedInTheOpenDialog) : WatchATick();
    std::string title;
    const auto commands = TracedMediaCommands([&] { title = TitleShownFor(c.arguments, s_directory, act); });
    EXPECT_EQ(title, "No title");
    if (!commands) {
        GTEST_SKIP() << "the title is checked; the commands are read from Wine's trace when " << kMediaTraceVariable
                     << " names it";
    }
    ASSERT_FALSE(commands->empty()) << "no media command traced";
    for (const std::string& command : *commands) {
        EXPECT_EQ(command, "MCI_OPEN") << "a command after a failed open";
    }
}

INSTANTIATE_TEST_SUITE_P(Win32, FailedStartOfTheProgram,
                         ::testing::Values(FailedStart{"NoArgument", "", nullptr},
                                           FailedStart{"MissingFile", " missing.wav", nullptr},
                                           FailedStart{"QuotedMissingPath", " \"missing.wav\"", nullptr},
                                           FailedStart{"NameTypedInTheOpenDialogThatDoesNotExist", "", "missing.wav"}),
                         [](const ::testing::TestParamInfo<FailedStart>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace

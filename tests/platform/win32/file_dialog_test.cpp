// The framework's file dialog over the system's open-file dialog, driven
// through its own controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework.h"
#include "modal_script.h"

namespace {

// Control identifiers of the system's open-file dialog (dlgs.h).
constexpr int kFileTypeBox = 0x470;  // cmb1
constexpr int kFileNameBox = 0x47c;  // cmb13
// Pairs of label and pattern, separated by bars and closed by two bars. The labels alone appear in
// the type box.
constexpr char kTwoTypes[] = "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||";

std::vector<std::string> FileTypes(HWND fileDialog)
{
    std::vector<std::string> types;
    HWND box = ::GetDlgItem(fileDialog, kFileTypeBox);
    const auto count = ::SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // CB_GETLBTEXT copies without being told the buffer's size, so a label in these tests must
        // stay under 256 characters.
        char text[256] = {};
        ::SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        types.emplace_back(text);
    }
    return types;
}

// Recognises the dialog by its type box, since the thread may have other dialogs. It returns null
// before the dialog is up and after it is gone, and RunFileDialog waits for both.
HWND OpenFileDialogOfThread()
{
    for (HWND dialog : ThreadDialogs()) {
        if (::GetDlgItem(dialog, kFileTypeBox) != nullptr) {
            return dialog;
        }
    }
    return nullptr;
}

// The system returns the path with a closing backslash, so the tests append a file name directly.
std::string TemporaryDirectory()
{
    char path[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, path);
    return path;
}

// activeType starts at -1, which cannot be taken for the first type, 0, if the dialog was never
// read.
struct Outcome {
    INT_PTR result = 0;
    std::string path;
    std::vector<std::string> types;
    LRESULT activeType = -1;
    std::string nameAtStart;
    bool ownerDisabled = false;
};

// Runs the dialog with `filter`, reads what it shows, then types `name`
// (and confirms) or cancels when `name` is empty.
Outcome RunFileDialog(LPCSTR filter, const std::string& name)
{
    // An owner window of the thread, as the player's dialog is.
    HWND owner = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                   nullptr);
    CWnd ownerWnd;
    ownerWnd.Attach(owner);
    // TRUE asks for the open dialog. The two null pointers mean no default extension and no
    // suggested name; the tests of the name at the start and of "plain" depend on them.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER, filter, &ownerWnd);
    Outcome outcome;
    // Set by the first wait and used by the step after it, so the two must stay in this order.
    HWND shown = nullptr;
    ModalScript script;
    script.Then("file dialog shown", [&] { return (shown = OpenFileDialogOfThread()) != nullptr; })
        .Do("read it, answer it",
            [&] {
                outcome.types = FileTypes(shown);
                outcome.activeType = ::SendMessageA(::GetDlgItem(shown, kFileTypeBox), CB_GETCURSEL, 0, 0);
                outcome.nameAtStart = WindowText(::GetDlgItem(shown, kFileNameBox));
                outcome.ownerDisabled = !::IsWindowEnabled(owner);
                // The answers are posted, not sent, so this step returns before the dialog starts
                // to close.
                if (name.empty()) {
                    ::PostMessageA(shown, WM_COMMAND, IDCANCEL, 0);
                } else {
                    ::SetWindowTextA(::GetDlgItem(shown, kFileNameBox), name.c_str());
                    ::PostMessageA(shown, WM_COMMAND, IDOK, 0);
                }
            })
        .Then("file dialog gone", [&] { return OpenFileDialogOfThread() == nullptr; });
    // DoModal does not return until the dialog has ended, so the steps above have to run while it
    // is waiting.
    script.Run([&] { outcome.result = dialog.DoModal(); });
    EXPECT_TRUE(script.Completed()) << script.Pending();
    outcome.path = dialog.GetPathName().str();
    // Undoes Attach before the window is destroyed, so the object does not keep a stale handle.
    ownerWnd.Detach();
    ::DestroyWindow(owner);
    return outcome;
}

TEST(Win32FileDialog, ShowsTheFilterPairsInOrderWithTheFirstActiveAndAnEmptyName)
{
    const Outcome outcome = RunFileDialog(kTwoTypes, "");
    EXPECT_EQ(outcome.result, IDCANCEL);
    EXPECT_EQ(outcome.types, (std::vector<std::string>{"Wave Files (*.wav)", "All Files (*.*)"}));
    EXPECT_EQ(outcome.activeType, 0);
    EXPECT_EQ(outcome.nameAtStart, "");
    EXPECT_TRUE(outcome.ownerDisabled);
    EXPECT_EQ(outcome.path, "");
}

TEST(Win32FileDialog, ConfirmedNameComesBackAsAFullPath)
{
    const std::string directory = TemporaryDirectory();
    // The file need not exist: OFN_FILEMUSTEXIST is not among the flags, and the directory part is
    // real.
    const Outcome outcome = RunFileDialog(kTwoTypes, directory + "no such song.wav");
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.path, directory + "no such song.wav");
}

TEST(Win32FileDialog, NameWithoutExtensionStaysWithoutOne)
{
    const std::string directory = TemporaryDirectory();
    const Outcome outcome = RunFileDialog(kTwoTypes, directory + "plain");
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.path, directory + "plain");
}

TEST(Win32FileDialog, FilterWithoutItsClosingBarsIsReadSafely)
{
    // One pair with no bar after its pattern must still give exactly one type, with nothing made
    // up from what lies behind the text.
    const Outcome outcome = RunFileDialog("Wave Files (*.wav)|*.wav", "");
    EXPECT_EQ(outcome.result, IDCANCEL);
    EXPECT_EQ(outcome.types, (std::vector<std::string>{"Wave Files (*.wav)"}));
}

}  // namespace

// The framework's Win32 backend with real dialogs from the program's
// templates: message routing through the map, the dialog manager's keys,
// the trackbar, the window timer, centring and the help key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework.h"
#include "modal_script.h"
#include "resource.h"

namespace {

// Short, so that the timer test sees its two ticks quickly.
constexpr UINT kFastTimerPeriodMs = 30;
// 16 bits end at 65535; cut to them, 100000 would come back as 34464.
constexpr int kBeyondSixteenBitsMs = 100000;

// Records what reaches it through its message map.
class ProbeDialog : public CDialog {
public:
    // The player's template is the usual one. The centring tests pass IDD_ABOUTBOX, for which
    // DoDataExchange leaves m_slider unattached.
    explicit ProbeDialog(UINT templateId = IDD_PLAYER_DIALOG, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    CSliderCtrl m_slider;
    std::vector<std::string> m_events;
    UINT_PTR m_timer = 0;
    bool m_startTimer = false;
    CDialog* m_nested = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        if (m_nIDTemplate == IDD_PLAYER_DIALOG) {
            DDX_Control(pDX, IDC_POSITION, m_slider);
        }
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_startTimer) {
            // Needs the dialog's window, so it cannot move to the constructor. The returned id is
            // kept for OnCancel and for the timer test.
            m_timer = SetTimer(ID_POSITION_TIMER, kFastTimerPeriodMs, nullptr);
        }
        // TRUE leaves the first focus to the dialog manager, which gives it to the first tab stop.
        // The Enter and default-button tests count on that being Play.
        return TRUE;
    }
    // Close requests end up here as well as Escape. The timer is stopped first, while the window
    // it belongs to still exists; 0 means none was started.
    void OnCancel() override
    {
        if (m_timer != 0) {
            KillTimer(m_timer);
        }
        CDialog::OnCancel();
    }
    afx_msg void OnPlay() { m_events.push_back("play"); }
    afx_msg void OnOpenNested()
    {
        // Returns when the nested dialog has ended, so the owner stays inside this handler the
        // whole time.
        if (m_nested != nullptr) {
            m_nested->DoModal();
        }
    }
    afx_msg void OnTimer(UINT_PTR id) { m_events.push_back("timer " + std::to_string(id)); }
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar)
    {
        // The map hands over a CScrollBar pointer although the sender is a slider. The cast serves
        // to compare addresses and tell whether the message was matched to this dialog's own
        // control object.
        const bool fromSlider = bar != nullptr && reinterpret_cast<CWnd*>(bar) == &m_slider;
        m_events.push_back("hscroll " + std::to_string(code) + (fromSlider ? " slider" : " other"));
        CWnd::OnHScroll(code, position, bar);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
    ON_BN_CLICKED(IDC_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_OPEN, OnOpenNested)
    ON_WM_TIMER()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

// The application object of these tests, counting help commands.
class HelpCountingApp : public CWinApp {
public:
    int m_helpCommands = 0;
    afx_msg void OnHelpCommand() { ++m_helpCommands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelpCountingApp, CWinApp)
    ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()

HelpCountingApp theTestApp;

HWND Item(const CDialog& dialog, int id) { return ::GetDlgItem(dialog.m_hWnd, id); }

// Shown and active, so that the keyboard reaches it.
bool Shown(const CDialog& dialog)
{
    // The handle is null until DoModal has created the window, so this can be polled from the very
    // start.
    if (dialog.m_hWnd == nullptr || !::IsWindowVisible(dialog.m_hWnd)) {
        return false;
    }
    // Activation brings further messages with it, so this asks for the foreground and reports
    // false; a later poll finds the dialog active and goes on to the focus.
    if (::GetForegroundWindow() != dialog.m_hWnd) {
        ::SetForegroundWindow(dialog.m_hWnd);
        return false;
    }
    // The dialog manager gives the focus back to its control on activation.
    return ::GetFocus() != nullptr;
}

// Posted, so that the keys pass through the message loop, where the dialog manager turns Escape,
// Enter and Tab into commands; a sent key would go straight to the control. The 1 is the repeat
// count, and the two top bits of 0xC0000001 mark a key that was down and is now released.
void PostKey(HWND target, WPARAM key)
{
    ::PostMessageA(target, WM_KEYDOWN, key, 1);
    ::PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

// Integer division drops a half, so 0 and 101 give 50. The centring tests therefore allow a
// difference of 1.
LONG CentreX(const RECT& r) { return (r.left + r.right) / 2; }
LONG CentreY(const RECT& r) { return (r.top + r.bottom) / 2; }

RECT WorkArea()
{
    RECT area{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Routing and the dialog manager's keys

struct EndingCase {
    const char* name;
    int focusId;  // 0: leave the focus where the dialog put it
    // Gets the dialog and the window that has the focus after focusId was applied.
    std::function<void(HWND dialog, HWND focus)> act;
    INT_PTR result;
    std::vector<std::string> events;
};

class DialogEnding : public ::testing::TestWithParam<EndingCase> {};

// The case acts once the dialog is active, then the script waits for the handle to become null.
// Checked are both the result of DoModal and what came through the message map, so a dialog that
// ends the right way but calls a wrong handler still fails.
TEST_P(DialogEnding, EndsThroughTheMapWithTheDialogManagersResult)
{
    const EndingCase& c = GetParam();
    ProbeDialog dialog;
    INT_PTR result = 0;
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("act",
            [&] {
                HWND focus = c.focusId != 0 ? Item(dialog, c.focusId) : ::GetFocus();
                if (c.focusId != 0) {
                    ::SetFocus(focus);
                }
                c.act(dialog.m_hWnd, focus);
            })
        .Then("dialog ended", [&] { return dialog.m_hWnd == nullptr; });
    script.Run([&] { result = dialog.DoModal(); });

    EXPECT_TRUE(script.Completed()) << script.Pending();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.m_events, c.events);
}

// Just asks for the close; the result must come from the dialog turning the request into a cancel.
const auto kClose = [](HWND dialog, HWND) { ::PostMessageA(dialog, WM_CLOSE, 0, 0); };

INSTANTIATE_TEST_SUITE_P(
    Win32Backend, DialogEnding,
    ::testing::Values(
        EndingCase{"EscapeCancels", 0, [](HWND, HWND focus) { PostKey(focus, VK_ESCAPE); }, IDCANCEL, {}},
        EndingCase{"EnterOnTheSliderIsOk", IDC_POSITION, [](HWND, HWND focus) { PostKey(focus, VK_RETURN); }, IDOK, {}},
        EndingCase{"EnterOnTheCycleBoxIsOk", IDC_CYCLE, [](HWND, HWND focus) { PostKey(focus, VK_RETURN); }, IDOK, {}},
        // The start focuses Play, the first tab stop: Enter presses it, not the template's default Close.
        EndingCase{"EnterRightAfterTheStartPressesTheFocusedButton",
                   0,
                   [](HWND dialog, HWND focus) {
                       // Enter presses Play, which does not end the dialog, so a close request
                       // follows. Posted messages keep their order: the press is handled first,
                       // and IDCANCEL comes from the close.
                       PostKey(focus, VK_RETURN);
                       ::PostMessageA(dialog, WM_CLOSE, 0, 0);
                   },
                   IDCANCEL,
                   {"play"}},
        EndingCase{"CloseRequestBecomesCancel", 0, kClose, IDCANCEL, {}},
        EndingCase{"SystemCloseBecomesCancel",
                   0,
                   [](HWND dialog, HWND) { ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
                   IDCANCEL,
                   {}},
        EndingCase{"ClickReachesTheHandler",
                   0,
                   [](HWND dialog, HWND) {
                       ::PostMessageA(::GetDlgItem(dialog, IDC_PLAY), BM_CLICK, 0, 0);
                       ::PostMessageA(dialog, WM_CLOSE, 0, 0);
                   },
                   IDCANCEL,
                   {"play"}}),
    [](const ::testing::TestParamInfo<EndingCase>& testCase) { return std::string(testCase.param.name); });

// The button types are numbers in the low style bits, not separate flags, so they are masked out
// and compared as a whole.
bool LooksDefault(HWND button) { return (::GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

// The default border follows the focus among the push buttons and returns to
// the template's default button when the focus leaves them.
TEST(Win32Backend, TheFocusedPushButtonIsTheDefaultOneFromTheStart)
{
    ProbeDialog dialog;
    struct Look {
        int focusId;
        bool play;
        bool close;
    };
    Look atStart{};
    Look onSlider{};
    ModalScript script;
    // Samples the focus and both buttons together, so the two snapshots are directly comparable.
    const auto look = [&] {
        return Look{::GetDlgCtrlID(::GetFocus()), LooksDefault(Item(dialog, IDC_PLAY)),
                    LooksDefault(Item(dialog, IDOK))};
    };
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("look, focus the slider as Tab does",
            [&] {
                // Taken before the focus is moved. WM_NEXTDLGCTL then lets the dialog manager move
                // it and update the default button, which a bare SetFocus would not do; it is
                // sent, so the change is complete before the second snapshot.
                atStart = look();
                ::SendMessageA(dialog.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dialog, IDC_POSITION)),
                               TRUE);
                onSlider = look();
                ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0);
            })
        .Then("dialog ended", [&] { return dialog.m_hWnd == nullptr; });
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_EQ(atStart.focusId, IDC_PLAY);
    EXPECT_TRUE(atStart.play);
    EXPECT_FALSE(atStart.close);
    EXPECT_EQ(onSlider.focusId, IDC_POSITION);
    EXPECT_FALSE(onSlider.play);
    EXPECT_TRUE(onSlider.close);
}

TEST(Win32Backend, WindowTimerTicksReachTheMapAndEndWithKillTimer)
{
    ProbeDialog dialog;
    dialog.m_startTimer = true;
    ModalScript script;
    // Two ticks, not one, show that the timer repeats.
    script.Then("two ticks", [&] { return dialog.m_events.size() >= 2; }).Do("close", [&] {
        ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0);
    });
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_EQ(dialog.m_timer, static_cast<UINT_PTR>(ID_POSITION_TIMER));
    // The literal pins the value of ID_POSITION_TIMER as it arrives through the message map.
    EXPECT_EQ(dialog.m_events[0], "timer 123");
    EXPECT_EQ(dialog.m_events[1], "timer 123");
}

TEST(Win32Backend, SliderKeepsPositionsBeyondSixteenBitsAndReportsItsMoves)
{
    ProbeDialog dialog;
    int readBack = 0;
    int rangeMax = 0;
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("set range and position, step right",
            [&] {
                dialog.m_slider.SetRange(0, kBeyondSixteenBitsMs);
                // 70000, also beyond 16 bits: cut down it would read back as 4464.
                dialog.m_slider.SetPos(kBeyondSixteenBitsMs - 30000);
                readBack = dialog.m_slider.GetPos();
                rangeMax = dialog.m_slider.GetRangeMax();
                ::SetFocus(dialog.m_slider.m_hWnd);
                // One key press gives two notifications: code 1 for the step to the right when the
                // key goes down, and code 8 for the end of the movement when it is released.
                PostKey(dialog.m_slider.m_hWnd, VK_RIGHT);
            })
        .Then("two notifications", [&] { return dialog.m_events.size() >= 2; })
        .Do("close", [&] { ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0); });
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_EQ(readBack, kBeyondSixteenBitsMs - 30000);
    EXPECT_EQ(rangeMax, kBeyondSixteenBitsMs);
    EXPECT_EQ(dialog.m_events, (std::vector<std::string>{"hscroll 1 slider", "hscroll 8 slider"}));
    EXPECT_EQ(dialog.m_slider.m_hWnd, nullptr) << "the control object lets go of the destroyed window";
}

// Centring

TEST(Win32Backend, DialogAtTheOriginIsCentredOnTheWorkAreaWithoutOwner)
{
    ProbeDialog dialog(IDD_ABOUTBOX);
    RECT shown{};
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); }).Do("measure, close", [&] {
        // Measured while the dialog is open, as its handle is gone once DoModal returns.
        shown = WindowRect(dialog.m_hWnd);
        ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0);
    });
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_NEAR(CentreX(shown), CentreX(WorkArea()), 1);
    EXPECT_NEAR(CentreY(shown), CentreY(WorkArea()), 1);
}

TEST(Win32Backend, NestedDialogIsCentredOverItsOwner)
{
    {
        ProbeDialog owner;
        ProbeDialog nested(IDD_ABOUTBOX, &owner);
        // Tells the owner's IDC_OPEN handler which dialog to run; without it the posted command
        // does nothing.
        owner.m_nested = &nested;
        RECT ownerRect{};
        RECT nestedRect{};
        bool ownerDisabled = false;
        ModalScript script;
        script.Then("owner shown", [&] { return Shown(owner); })
            .Do("move the owner off centre",
                [&] {
                    ::SetWindowPos(owner.m_hWnd, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                    // Read after the move. Away from the centre of the screen, a dialog centred on
                    // the work area would not pass for one centred over its owner.
                    ownerRect = WindowRect(owner.m_hWnd);
                })
            .Do("open the nested dialog", [&] { ::PostMessageA(owner.m_hWnd, WM_COMMAND, IDC_OPEN, 0); })
            .Then("nested shown", [&] { return Shown(nested); })
            .Do("measure, close the nested dialog",
                [&] {
                    nestedRect = WindowRect(nested.m_hWnd);
                    // Has to be read while the nested dialog is open, since a modal dialog's owner
                    // is enabled again when it ends.
                    ownerDisabled = !::IsWindowEnabled(owner.m_hWnd);
                    ::PostMessageA(nested.m_hWnd, WM_CLOSE, 0, 0);
                })
            .Then("nested ended", [&] { return nested.m_hWnd == nullptr; })
            .Do("close the owner", [&] { ::PostMessageA(owner.m_hWnd, WM_CLOSE, 0, 0); });
        script.Run([&] { owner.DoModal(); });

        ASSERT_TRUE(script.Completed()) << script.Pending();
        EXPECT_TRUE(ownerDisabled);
        EXPECT_NEAR(CentreX(nestedRect), CentreX(ownerRect), 1);
        EXPECT_NEAR(CentreY(nestedRect), CentreY(ownerRect), 1);
    }
}

// The help key

TEST(Win32Backend, HelpKeyBecomesTheHelpCommandOfTheApplication)
{
    ProbeDialog dialog;
    // The application object is shared by the whole program, so the test sets its main window and
    // resets the counter itself.
    theTestApp.m_pMainWnd = &dialog;
    theTestApp.m_helpCommands = 0;
    int helpAfterF1 = 0;
    ModalScript script;
    script.Then("dialog shown", [&] { return Shown(dialog); })
        .Do("press F1", [&] { PostKey(::GetFocus(), VK_F1); })
        .Then("help command", [&] { return theTestApp.m_helpCommands > 0; })
        .Do("close", [&] {
            // Copied before the close is posted, so the count covers the key press alone. The wait
            // accepts anything above 0, while the check below demands exactly one command for one
            // press and release.
            helpAfterF1 = theTestApp.m_helpCommands;
            ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0);
        });
    script.Run([&] { dialog.DoModal(); });

    ASSERT_TRUE(script.Completed()) << script.Pending();
    EXPECT_EQ(helpAfterF1, 1);
    EXPECT_EQ(theTestApp.m_pMainWnd, nullptr) << "the main window is forgotten when its window is destroyed";
}

}  // namespace

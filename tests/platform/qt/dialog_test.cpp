// Real dialogs from the resource script: layout, keyboard, slider, timer and
// system menu, each checked by the messages the dialog's object receives.
#include "test_support.h"

#include "dialog_units.h"
#include "dialog_window.h"
#include "qt_backend.h"
#include "resource.h"
#include "resource_icons.h"
#include "system_menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace {

// Differs from the -1 of a failed DoModal and from IDOK and IDCANCEL, so this result proves that
// the script was run and the dialog ended by it.
constexpr int kScriptDone = 77;

// One horizontal scroll notification. pos16 is what the message carried, while position is the
// slider's full int, so the two can differ for positions above 65535.
struct Scroll {
    UINT code;
    UINT pos16;
    int position;  // TBM_GETPOS in the handler
};

// A dialog that runs a script inside its own modal loop and records what reaches it.
class TestDialog : public CDialog {
public:
    using Script = std::function<void(TestDialog&)>;
    TestDialog(UINT templateId, Script script, CWnd* parent = nullptr)
        : CDialog(templateId, parent), m_script(std::move(script))
    {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The zero timer fires once the modal loop handles events, after OnInitDialog has
        // returned. A failed ASSERT inside a script returns from the script's lambda alone, so
        // EndDialog still runs and the test does not hang in the loop.
        QTimer::singleShot(0, [this] {
            m_script(*this);
            EndDialog(kScriptDone);
        });
        // TRUE leaves the choice of the first focus to the dialog manager, which the focus test
        // relies on.
        return TRUE;
    }

    // Records messages before the message map sees them and then passes them on unchanged, so
    // handlers such as OnOK and OnClose still run.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            commands.push_back(LOWORD(wParam));
            commandCodes.push_back(HIWORD(wParam));
        }
        // Just these two messages are kept, which lets the close test compare the complete
        // sequence.
        if (message == WM_CLOSE || message == WM_COMMAND) {
            order.push_back(message);
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

    // Needs a live window, so call this and Item from within a script, while the dialog is open.
    QWidget* Widget() const { return sonvara::qt::Window::FromHandle(m_hWnd)->Widget(); }
    QWidget* Item(int id) const { return sonvara::qt::Window::FromHandle(::GetDlgItem(m_hWnd, id))->Widget(); }
    // Looks up each listed control in turn, so it suits the player dialog, which has them all. A
    // widget that is none of them gives 0.
    int ItemIdOf(QWidget* widget) const
    {
        for (int id : {IDC_PLAY, IDC_STOP, IDC_REPLAY, IDC_CYCLE, IDC_OPEN, IDC_VOLUME, IDOK, IDC_POSITION}) {
            if (Item(id) == widget) {
                return id;
            }
        }
        return 0;
    }
    LRESULT SendToItem(int id, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::SendMessageA(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
    }

    // The low word of wParam is the control's id and the high word its notification code. Entry i
    // here belongs to entry i of commandCodes as long as both are cleared together.
    std::vector<WORD> commands;
    std::vector<WORD> commandCodes;
    std::vector<UINT> order;
    std::vector<Scroll> scrolls;
    std::vector<UINT_PTR> ticks;
    std::vector<UINT> sysCommands;
    int okCount = 0;
    int cancelCount = 0;
    int closeCount = 0;
    // When false, OnSysCommand records the command and stops there, so a test can tell the
    // handler's part from the default handling.
    bool passSysCommandsOn = true;

protected:
    // The base class is deliberately not called here or in OnCancel: it would end the dialog, and
    // a script could not go on after Enter, Escape or a click on IDOK.
    void OnOK() override { ++okCount; }
    void OnCancel() override { ++cancelCount; }
    afx_msg void OnTimer(UINT_PTR id) { ticks.push_back(id); }
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar)
    {
        // The position is read while the notification is being handled, which shows that the
        // slider had already moved when it sent the message.
        scrolls.push_back({code, pos, static_cast<int>(::SendMessageA(bar->m_hWnd, TBM_GETPOS, 0, 0))});
    }
    afx_msg void OnClose()
    {
        ++closeCount;
        // Hands WM_CLOSE on to the default handling, which turns it into the IDCANCEL command that
        // ends in OnCancel.
        Default();
    }
    afx_msg void OnSysCommand(UINT id, LPARAM lParam)
    {
        sysCommands.push_back(id);
        if (passSysCommandsOn) {
            CWnd::OnSysCommand(id, lParam);
        }
    }

    DECLARE_MESSAGE_MAP()

private:
    Script m_script;
};

// These four handlers are reached through the map, so a new one needs an entry here. OnOK and
// OnCancel are virtual and need none.
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

INT_PTR RunPlayerDialog(const TestDialog::Script& script)
{
    TestDialog dialog(IDD_PLAYER_DIALOG, script);
    // The dialog lives on this function's stack, so the application may point to it only until
    // DoModal returns. Meanwhile it is the main window, which nested dialogs created without a
    // parent are expected to have as their owner.
    theTestApp.m_pMainWnd = &dialog;
    const INT_PTR result = dialog.DoModal();
    theTestApp.m_pMainWnd = nullptr;
    return result;
}

// Asks the window for its own focus child, which Qt remembers even while the window is not the
// active one.
QWidget* FocusOf(const TestDialog& dialog) { return dialog.Widget()->focusWidget(); }

}  // namespace

TEST(QtDialog, ControlsStandAtTheTemplatePositionsInPixelsOfSixByThirteenBaseUnits)
{
    // scripts/install-deps.sh installs the font: without it the case would check nothing.
    ASSERT_FALSE(sonvara::qt::LoadDialogFont().isEmpty()) << "the Windows-metric font of fonts-wine is not installed";
    struct Case {
        int id;
        QRect pixels;
    };
    // x * 6 / 4 and y * 13 / 8, rounded as MulDiv rounds.
    const Case cases[] = {
        {IDC_PLAY, QRect(3, 46, 51, 20)},  {IDC_CYCLE, QRect(165, 47, 51, 16)},
        {IDOK, QRect(111, 68, 107, 20)},   {IDC_POSITION, QRect(3, 24, 104, 18)},
        {IDC_TITLE, QRect(3, 3, 215, 18)}, {IDC_CURRENT, QRect(114, 26, 44, 13)},
    };
    const INT_PTR result = RunPlayerDialog([&](TestDialog& dialog) {
        RECT client{};
        ::GetClientRect(dialog.m_hWnd, &client);
        // A template of 147 by 55 units gives this size: 147 * 6 / 4 = 220.5, rounded to 221, and
        // 55 * 13 / 8 = 89.375, rounded to 89.
        EXPECT_EQ(client.right, 221);
        EXPECT_EQ(client.bottom, 89);
        for (const Case& each : cases) {
            EXPECT_EQ(dialog.Item(each.id)->geometry(), each.pixels) << "control " << each.id;
        }
    });
    // Without this check a dialog that failed to open would pass, because none of the expectations
    // in the script would have run.
    EXPECT_EQ(result, kScriptDone);
}

// Every push button and the check box takes a click anywhere in its template
// rectangle and nowhere beyond it, as a Windows button does; the slider too.
TEST(QtDialog, EveryButtonTakesClicksOnItsWholeTemplateRectangle)
{
    // The slider is left out because it answers with scroll notifications instead of WM_COMMAND;
    // it is tested at the end.
    const int ids[] = {IDC_PLAY, IDC_STOP, IDC_REPLAY, IDC_CYCLE, IDC_OPEN, IDC_VOLUME, IDOK};
    RunPlayerDialog([&](TestDialog& dialog) {
        for (const int id : ids) {
            QWidget* button = dialog.Item(id);
            const int right = button->width() - 1;
            const int bottom = button->height() - 1;
            const int middleX = button->width() / 2;
            const int middleY = button->height() / 2;
            // The corners and the right edge are the last pixels inside. The last four points lie
            // one pixel beyond each side, so a hit area that is off by one in either direction
            // fails.
            const struct {
                QPoint at;
                bool takes;
            } points[] = {
                {{0, 0}, true},
                {{right, 0}, true},
                {{0, bottom}, true},
                {{right, bottom}, true},
                {{middleX, middleY}, true},
                {{right, middleY}, true},
                {{-1, middleY}, false},
                {{right + 1, middleY}, false},
                {{middleX, -1}, false},
                {{middleX, bottom + 1}, false},
            };
            for (const auto& point : points) {
                dialog.commands.clear();
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point.at);
                // The whole list is compared, so a click that sends its command twice fails as
                // well as one that sends none.
                const std::vector<WORD> expected =
                    point.takes ? std::vector<WORD>{static_cast<WORD>(id)} : std::vector<WORD>{};
                EXPECT_EQ(dialog.commands, expected)
                    << "control " << id << " clicked at " << point.at.x() << "," << point.at.y() << " of "
                    << button->width() << "x" << button->height();
            }
        }
        // The slider answers a click on any of its pixels with its notifications.
        QWidget* slider = dialog.Item(IDC_POSITION);
        // Which notification comes depends on where the thumb stands, so the corners are only
        // required to produce some.
        for (const QPoint at : {QPoint(0, 0), QPoint(slider->width() - 1, slider->height() - 1),
                                QPoint(slider->width() - 1, 0), QPoint(0, slider->height() - 1)}) {
            dialog.scrolls.clear();
            QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_FALSE(dialog.scrolls.empty()) << "slider clicked at " << at.x() << "," << at.y();
        }
    });
}

TEST(QtDialog, TheCycleBoxTogglesWhenClickedFortyNinePixelsIn)
{
    ASSERT_FALSE(sonvara::qt::LoadDialogFont().isEmpty()) << "the Windows-metric font of fonts-wine is not installed";
    RunPlayerDialog([&](TestDialog& dialog) {
        QWidget* cycle = dialog.Item(IDC_CYCLE);
        ASSERT_EQ(cycle->width(), 51) << "34 dialog units of a 6-pixel base unit";
        const UINT before = ::IsDlgButtonChecked(dialog.m_hWnd, IDC_CYCLE);
        // The columns run from 0 to 50, so this is the last but one, well to the right of the
        // check mark.
        QTest::mouseClick(cycle, Qt::LeftButton, Qt::NoModifier, QPoint(49, cycle->height() / 2));
        EXPECT_NE(::IsDlgButtonChecked(dialog.m_hWnd, IDC_CYCLE), before);
    });
}

// On a scaled display the template is laid out in device pixels from the font
// at that display's dots per inch, then given to Qt in its own pixels, each
// control covering all the device pixels of its rectangle.
TEST(QtDialogUnits, ScaledLayoutsFollowTheDotsPerInchOfTheDisplay)
{
    // The dots per inch are 96 times the display's ratio. A font of 8 points is then 8 * dpi / 72
    // pixels: 10.67 rounds to 11 at 96, exactly 16 at 144, and 21.33 rounds to 21 at 192.
    EXPECT_EQ(sonvara::qt::DotsPerInchAt(1.0), 96);
    EXPECT_EQ(sonvara::qt::DotsPerInchAt(1.5), 144);
    EXPECT_EQ(sonvara::qt::DotsPerInchAt(2.0), 192);
    EXPECT_EQ(sonvara::qt::FontEmPixels(8, 96), 11);
    EXPECT_EQ(sonvara::qt::FontEmPixels(8, 144), 16);
    EXPECT_EQ(sonvara::qt::FontEmPixels(8, 192), 21);

    // deviceBase is in device pixels and x, y, cx and cy are in dialog units, while the expected
    // rectangle is in Qt's pixels.
    struct Case {
        double ratio;
        sonvara::qt::BaseUnits deviceBase;
        int x, y, cx, cy;
        sonvara::qt::PixelRect logical;
    };
    // In the row for ratio 1.5, x is 2 * 9 / 4 = 4.5, rounded to 5, and the width 34 * 9 / 4 =
    // 76.5, rounded to 77, so the right edge is 82. Divided by 1.5 the edges are 3.33 and 54.67.
    // The left one goes down to 3 and the right one up to 55, which makes the width 52.
    const Case cases[] = {
        // Unscaled, device and Qt pixels are one.
        {1.0, {6, 13}, 2, 28, 34, 12, {3, 46, 51, 20}},
        // Device 5,60 77x26 (to 82,86): outward to whole Qt pixels.
        {1.5, {9, 17}, 2, 28, 34, 12, {3, 40, 52, 18}},
        // Device 7,91 111x39 (to 118,130).
        {2.0, {13, 26}, 2, 28, 34, 12, {3, 45, 56, 20}},
        // Device 441x158.
        {2.0, {12, 23}, 0, 0, 147, 55, {0, 0, 221, 79}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(
            sonvara::qt::DialogUnitsToLogicalPixels({each.deviceBase, each.ratio}, each.x, each.y, each.cx, each.cy),
            each.logical)
            << "ratio " << each.ratio << " base " << each.deviceBase.x << "x" << each.deviceBase.y;
    }
}

TEST(QtDialog, FocusStartsOnTheFirstTabStopAndTabFollowsTheTemplateOrder)
{
    RunPlayerDialog([](TestDialog& dialog) {
        EXPECT_EQ(dialog.ItemIdOf(FocusOf(dialog)), IDC_PLAY);
        // The list ends with the control it started from, so the step from the last tab stop back
        // to the first is tested too.
        const int forward[] = {IDC_STOP, IDC_REPLAY, IDC_CYCLE, IDC_OPEN, IDC_VOLUME, IDOK, IDC_POSITION, IDC_PLAY};
        for (const int expected : forward) {
            QTest::keyClick(FocusOf(dialog), Qt::Key_Tab);
            EXPECT_EQ(dialog.ItemIdOf(FocusOf(dialog)), expected);
        }
        // Going backwards can arrive as Tab with Shift or as Qt's own Backtab key, and both forms
        // must work. The first step also wraps from the first control to the last.
        QTest::keyClick(FocusOf(dialog), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(dialog.ItemIdOf(FocusOf(dialog)), IDC_POSITION);
        QTest::keyClick(FocusOf(dialog), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(dialog.ItemIdOf(FocusOf(dialog)), IDOK);
    });
}

TEST(QtDialog, KeysGiveTheCommandsOfTheDialogManager)
{
    struct Case {
        int focus;
        Qt::Key key;
        int command;
    };
    // Enter presses a focused push button, but from the slider or the check box it goes to the
    // default button, IDOK. Escape gives IDCANCEL whatever has the focus, and Space clicks the
    // focused button.
    const Case cases[] = {
        {IDC_STOP, Qt::Key_Return, IDC_STOP},    {IDC_PLAY, Qt::Key_Enter, IDC_PLAY},
        {IDC_POSITION, Qt::Key_Return, IDOK},    {IDC_CYCLE, Qt::Key_Return, IDOK},
        {IDC_PLAY, Qt::Key_Escape, IDCANCEL},    {IDC_POSITION, Qt::Key_Escape, IDCANCEL},
        {IDC_VOLUME, Qt::Key_Space, IDC_VOLUME}, {IDC_CYCLE, Qt::Key_Space, IDC_CYCLE},
    };
    RunPlayerDialog([&](TestDialog& dialog) {
        for (const Case& each : cases) {
            dialog.Item(each.focus)->setFocus();
            dialog.commands.clear();
            dialog.commandCodes.clear();
            QTest::keyClick(dialog.Item(each.focus), each.key);
            // Exactly one command is required, so a key handled by both the control and the dialog
            // is caught.
            ASSERT_EQ(dialog.commands.size(), 1U) << "focus " << each.focus << " key " << each.key;
            EXPECT_EQ(dialog.commands.front(), each.command) << "focus " << each.focus << " key " << each.key;
            EXPECT_EQ(dialog.commandCodes.front(), BN_CLICKED);
        }
        // The two are Enter from the slider and Enter from the check box. The two cancels below
        // are the Escape cases.
        EXPECT_EQ(dialog.okCount, 2);
        EXPECT_EQ(dialog.cancelCount, 2);
    });
}

TEST(QtDialog, TheFocusedPushButtonIsTheDefaultOneAndTheCheckBoxTogglesItself)
{
    RunPlayerDialog([](TestDialog& dialog) {
        // The cast is unchecked, so pass only ids of push buttons, not the check box or the
        // slider.
        auto isDefault = [&](int id) { return static_cast<QPushButton*>(dialog.Item(id))->isDefault(); };
        // Qt sends focus events to widgets of an active window, and the default button is expected
        // to follow the focus, so the checks have to wait for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
        EXPECT_TRUE(isDefault(IDC_PLAY)) << "the first tab stop has the focus";
        EXPECT_FALSE(isDefault(IDOK));
        dialog.Item(IDC_STOP)->setFocus();
        EXPECT_TRUE(isDefault(IDC_STOP));
        EXPECT_FALSE(isDefault(IDOK));
        // The slider is no push button, so the default role returns to IDOK.
        dialog.Item(IDC_POSITION)->setFocus();
        EXPECT_FALSE(isDefault(IDC_STOP));
        EXPECT_TRUE(isDefault(IDOK));

        ::CheckDlgButton(dialog.m_hWnd, IDC_CYCLE, BST_CHECKED);
        EXPECT_TRUE(dialog.commands.empty()) << "setting the mark is not a click";
        // The box was set to checked above, so a single toggle leaves it unchecked. Toggling in
        // both the control and the dialog would leave it checked and fail the next check.
        QTest::mouseClick(dialog.Item(IDC_CYCLE), Qt::LeftButton);
        EXPECT_EQ(::IsDlgButtonChecked(dialog.m_hWnd, IDC_CYCLE), static_cast<UINT>(BST_UNCHECKED));
        ASSERT_EQ(dialog.commands.size(), 1U);
        EXPECT_EQ(dialog.commands.front(), IDC_CYCLE);
    });
}

TEST(QtDialog, FOneWithoutModifiersAsksTheApplicationForHelp)
{
    // The application object is shared by the tests, so an earlier one may have left a count here.
    theTestApp.helpCommands = 0;
    RunPlayerDialog([](TestDialog& dialog) {
        // The shifted key goes first: the count must still be 0 after it, and the plain key then
        // raises it to 1.
        QTest::keyClick(FocusOf(dialog), Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_EQ(theTestApp.helpCommands, 0);
        QTest::keyClick(FocusOf(dialog), Qt::Key_F1);
        EXPECT_EQ(theTestApp.helpCommands, 1);
    });
}

TEST(QtDialog, TheCloseRequestArrivesAsWmCloseWhoseDefaultHandlingCancels)
{
    RunPlayerDialog([](TestDialog& dialog) {
        dialog.Widget()->close();
        EXPECT_EQ(dialog.closeCount, 1);
        // The close message is counted as soon as close() returns, but the cancel command may come
        // later through the event loop, hence the wait.
        ASSERT_TRUE(WaitUntil([&] { return dialog.cancelCount == 1; }));
        EXPECT_EQ(dialog.order, (std::vector<UINT>{WM_CLOSE, WM_COMMAND}));
        EXPECT_EQ(dialog.commands, std::vector<WORD>{IDCANCEL});

        // The keyboard shortcut must take the same route as the close request above, with WM_CLOSE
        // first and the cancel after it.
        QTest::keyClick(FocusOf(dialog), Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(dialog.closeCount, 2);
        ASSERT_TRUE(WaitUntil([&] { return dialog.cancelCount == 2; }));
    });
}

TEST(QtDialog, SliderKeysSendTheTrackbarsNotificationsAndMoveItsPosition)
{
    struct Case {
        Qt::Key key;
        UINT code;
        int position;
    };
    // Range 0..1000 from 500: line size 1, page size a fifth of the range.
    const Case cases[] = {
        {Qt::Key_Left, TB_LINEUP, 499},   {Qt::Key_Up, TB_LINEUP, 499},     {Qt::Key_Right, TB_LINEDOWN, 501},
        {Qt::Key_Down, TB_LINEDOWN, 501}, {Qt::Key_PageUp, TB_PAGEUP, 300}, {Qt::Key_PageDown, TB_PAGEDOWN, 700},
        {Qt::Key_Home, TB_TOP, 0},        {Qt::Key_End, TB_BOTTOM, 1000},
    };
    // A page is 1000 / 5 = 200, so Page Up from 500 gives 300 and Page Down gives 700.
    RunPlayerDialog([&](TestDialog& dialog) {
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGEMIN, FALSE, 0);
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGEMAX, FALSE, 1000);
        QWidget* slider = dialog.Item(IDC_POSITION);
        slider->setFocus();
        for (const Case& each : cases) {
            // Each key starts again from 500, so the expected positions do not depend on the order
            // of the cases. The list is cleared afterwards to hold this key's notifications alone.
            dialog.SendToItem(IDC_POSITION, TBM_SETPOS, TRUE, 500);
            dialog.scrolls.clear();
            QTest::keyClick(slider, each.key);
            // One key press gives the movement's own code and then TB_ENDTRACK.
            ASSERT_EQ(dialog.scrolls.size(), 2U) << "key " << each.key;
            EXPECT_EQ(dialog.scrolls[0].code, each.code) << "key " << each.key;
            EXPECT_EQ(dialog.scrolls[0].position, each.position) << "key " << each.key;
            // The message carries a position only with the thumb codes, so a handler has to ask
            // the slider for it after a key.
            EXPECT_EQ(dialog.scrolls[0].pos16, 0U);
            EXPECT_EQ(dialog.scrolls[1].code, static_cast<UINT>(TB_ENDTRACK)) << "key " << each.key;
        }
    });
}

TEST(QtDialog, SliderDragTracksThenGivesThePositionAndEndsTracking)
{
    RunPlayerDialog([](TestDialog& dialog) {
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGEMIN, FALSE, 0);
        // From 50000 the drag has to gain more than 15535 to pass 65535, the largest value that
        // fits in 16 bits. On a wider slider the same 16 pixels would gain less, so range, start
        // and drag distance belong together.
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGEMAX, FALSE, 100000);
        dialog.SendToItem(IDC_POSITION, TBM_SETPOS, TRUE, 50000);
        EXPECT_TRUE(dialog.scrolls.empty()) << "a programmatic position sends nothing";
        QWidget* slider = dialog.Item(IDC_POSITION);
        const QPoint centre = slider->rect().center();
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, centre);
        for (int dx = 4; dx <= 16; dx += 4) {
            // Built by hand so that the move itself says that the left button is held, which makes
            // it a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(dx, 0)),
                             QPointF(slider->mapToGlobal(centre + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, centre + QPoint(16, 0));

        // The least that can come is one tracking step, the final position and the end.
        ASSERT_GE(dialog.scrolls.size(), 3U);
        const std::size_t last = dialog.scrolls.size() - 1;
        // Looks at all but the last two entries, which have codes of their own. pos16 holds the
        // low 16 bits: a position of 70000 would arrive as 4464.
        for (std::size_t i = 0; i + 2 < dialog.scrolls.size(); ++i) {
            EXPECT_EQ(dialog.scrolls[i].code, static_cast<UINT>(TB_THUMBTRACK));
            EXPECT_EQ(dialog.scrolls[i].pos16, static_cast<UINT>(dialog.scrolls[i].position & 0xFFFF));
        }
        EXPECT_EQ(dialog.scrolls[last - 1].code, static_cast<UINT>(TB_THUMBPOSITION));
        EXPECT_EQ(dialog.scrolls[last].code, static_cast<UINT>(TB_ENDTRACK));
        EXPECT_EQ(dialog.scrolls[last].pos16, 0U);
        const int position = static_cast<int>(dialog.SendToItem(IDC_POSITION, TBM_GETPOS, 0, 0));
        EXPECT_GT(position, 65535) << "the range and the position are full ints";
        // The position seen by the last notification must be the one the slider still has after
        // the release.
        EXPECT_EQ(dialog.scrolls[last].position, position);
    });
}

TEST(QtDialog, AClickBesideTheThumbPagesTowardsIt)
{
    RunPlayerDialog([](TestDialog& dialog) {
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGEMAX, FALSE, 1000);
        dialog.SendToItem(IDC_POSITION, TBM_SETPOS, TRUE, 500);
        QWidget* slider = dialog.Item(IDC_POSITION);
        // The thumb is in the middle, so this click is to its left and pages from 500 down to 300.
        // The next one is to its right and pages back up to 500.
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(2, slider->height() / 2));
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 2, slider->height() / 2));
        // Two notifications for each click: the page code, then the end of tracking.
        ASSERT_EQ(dialog.scrolls.size(), 4U);
        EXPECT_EQ(dialog.scrolls[0].code, static_cast<UINT>(TB_PAGEUP));
        EXPECT_EQ(dialog.scrolls[0].position, 300);
        EXPECT_EQ(dialog.scrolls[1].code, static_cast<UINT>(TB_ENDTRACK));
        EXPECT_EQ(dialog.scrolls[2].code, static_cast<UINT>(TB_PAGEDOWN));
        EXPECT_EQ(dialog.scrolls[2].position, 500);
        EXPECT_EQ(dialog.scrolls[3].code, static_cast<UINT>(TB_ENDTRACK));
    });
}

TEST(QtDialog, TheSliderHoldsRangesBeyondSixteenBits)
{
    RunPlayerDialog([](TestDialog& dialog) {
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGEMIN, FALSE, 0);
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGEMAX, TRUE, 3'600'000);
        dialog.SendToItem(IDC_POSITION, TBM_SETPOS, TRUE, 3'599'999);
        EXPECT_EQ(dialog.SendToItem(IDC_POSITION, TBM_GETRANGEMAX, 0, 0), 3'600'000);
        EXPECT_EQ(dialog.SendToItem(IDC_POSITION, TBM_GETPOS, 0, 0), 3'599'999);
        // The position stops at the maximum of 3'600'000 instead of being refused.
        dialog.SendToItem(IDC_POSITION, TBM_SETPOS, TRUE, 5'000'000);
        EXPECT_EQ(dialog.SendToItem(IDC_POSITION, TBM_GETPOS, 0, 0), 3'600'000) << "clamped to the range";
        // This message packs both limits into one value of two 16-bit halves, the minimum 10 in
        // the low one, so larger ranges need the two separate messages used above.
        dialog.SendToItem(IDC_POSITION, TBM_SETRANGE, TRUE, MAKELONG(10, 20));
        EXPECT_EQ(dialog.SendToItem(IDC_POSITION, TBM_GETRANGEMIN, 0, 0), 10);
        EXPECT_EQ(dialog.SendToItem(IDC_POSITION, TBM_GETRANGEMAX, 0, 0), 20);
        // Setting ranges and positions from code must not notify the dialog, or a program that
        // updates the slider would react to its own changes.
        EXPECT_TRUE(dialog.scrolls.empty());
    });
}

TEST(QtDialog, TimersDeliverTheirIdAlsoWhileANestedModalDialogRuns)
{
    constexpr UINT kPeriodMs = 20;
    RunPlayerDialog([&](TestDialog& dialog) {
        EXPECT_EQ(::SetTimer(dialog.m_hWnd, 123, kPeriodMs, nullptr), 123U);
        // Waiting for a second tick shows that the timer repeats.
        ASSERT_TRUE(WaitUntil([&] { return dialog.ticks.size() >= 2; }));
        EXPECT_EQ(dialog.ticks.front(), 123U);

        // Both starting values would fail the checks below, so the test cannot pass if the nested
        // dialog's script does not run.
        std::size_t ticksInAboutBox = 0;
        bool ownerEnabledInAboutBox = true;
        TestDialog about(IDD_ABOUTBOX, [&](TestDialog& box) {
            // The ticks are counted on the outer dialog while the inner modal loop runs, starting
            // from those it already had.
            const std::size_t before = dialog.ticks.size();
            ownerEnabledInAboutBox = dialog.Widget()->isEnabled();
            // The result of the wait is not looked at here, because a timeout shows up in the tick
            // count checked after DoModal.
            WaitUntil([&] { return dialog.ticks.size() >= before + 3; });
            ticksInAboutBox = dialog.ticks.size() - before;
            (void)box;
        });
        EXPECT_EQ(about.DoModal(), kScriptDone);
        EXPECT_GE(ticksInAboutBox, 3U);
        EXPECT_FALSE(ownerEnabledInAboutBox) << "the owner takes no input meanwhile";
        EXPECT_TRUE(dialog.Widget()->isEnabled());

        EXPECT_TRUE(::KillTimer(dialog.m_hWnd, 123));
        // Killing it a second time must fail, which shows that the first call removed it.
        EXPECT_FALSE(::KillTimer(dialog.m_hWnd, 123));
        // A timer started after the kill, with the same period: by the time it
        // has ticked twice, the killed one would have ticked too, however late.
        const std::size_t afterKill = dialog.ticks.size();
        EXPECT_EQ(::SetTimer(dialog.m_hWnd, 124, kPeriodMs, nullptr), 124U);
        ASSERT_TRUE(WaitUntil([&] { return std::count(dialog.ticks.begin(), dialog.ticks.end(), 124U) >= 2; }));
        EXPECT_TRUE(::KillTimer(dialog.m_hWnd, 124));
        // Counts from afterKill on, so the ticks delivered before the timer was killed do not
        // matter.
        EXPECT_EQ(std::count(dialog.ticks.begin() + static_cast<std::ptrdiff_t>(afterKill), dialog.ticks.end(), 123U),
                  0)
            << "the killed timer ticked";
        // A timer without a window is refused with 0, although the id asked for is 5.
        EXPECT_EQ(::SetTimer(nullptr, 5, kPeriodMs, nullptr), 0U);
    });
}

TEST(QtDialog, TheFocusComesBackToItsControlWhenANestedModalDialogEnds)
{
    RunPlayerDialog([](TestDialog& dialog) {
        dialog.Item(IDC_STOP)->setFocus();
        // The empty script ends the box as soon as its loop runs, which is enough to take the
        // focus away and give it back.
        TestDialog about(IDD_ABOUTBOX, [](TestDialog&) {});
        EXPECT_EQ(about.DoModal(), kScriptDone);

        EXPECT_EQ(dialog.ItemIdOf(FocusOf(dialog)), IDC_STOP);
        dialog.commands.clear();
        // Falls back to the dialog itself when nothing has the focus, so that a lost focus gives a
        // failed expectation and not a null widget passed to QTest.
        QTest::keyClick(FocusOf(dialog) != nullptr ? FocusOf(dialog) : dialog.Widget(), Qt::Key_Return);
        EXPECT_EQ(dialog.commands, std::vector<WORD>{IDC_STOP}) << "Enter presses the focused button, not Close";
    });
}

TEST(QtDialog, AnOwnerDisabledByANestedModalDialogTakesNoCloseRequest)
{
    RunPlayerDialog([](TestDialog& dialog) {
        // Starts at -1 so that a script that did not run is told apart from one that counted no
        // close.
        int closesWhileDisabled = -1;
        TestDialog about(IDD_ABOUTBOX, [&](TestDialog&) {
            dialog.Widget()->close();
            closesWhileDisabled = dialog.closeCount;
        });
        EXPECT_EQ(about.DoModal(), kScriptDone);
        EXPECT_EQ(closesWhileDisabled, 0) << "a disabled window takes no input, its close button included";

        // Once enabled again the dialog takes the request. A count of exactly 1 also shows that
        // the refused one was not kept and delivered late.
        dialog.Widget()->close();
        EXPECT_EQ(dialog.closeCount, 1);
    });
}

TEST(QtDialog, TheSystemMenuPopupOffersTheWindowsEntriesThenTheAppendedOnes)
{
    RunPlayerDialog([](TestDialog& dialog) {
        dialog.passSysCommandsOn = false;
        const HMENU menu = ::GetSystemMenu(dialog.m_hWnd, FALSE);
        ASSERT_NE(menu, nullptr);
        // A second call gives the same menu, so entries added through either handle end up
        // together.
        EXPECT_EQ(::GetSystemMenu(dialog.m_hWnd, FALSE), menu);
        EXPECT_TRUE(::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
        EXPECT_TRUE(::AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, "Inf&o about vorlen..."));

        // Switched on so that a system command raised by Alt+Space reaches the default handling.
        // It goes off again before an entry is chosen, so that the choice is just recorded.
        dialog.passSysCommandsOn = true;
        QTest::keyClick(FocusOf(dialog), Qt::Key_Space, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList texts;
        for (QAction* action : popup->actions()) {
            // Separators have no text and are written as a dash, so the comparison covers their
            // places as well.
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        EXPECT_EQ(texts, (QStringList{"&Restore", "Mi&nimize", "-", "&Close\tAlt+F4", "-", "Inf&o about vorlen..."}));
        EXPECT_FALSE(popup->actions().at(0)->isEnabled()) << "Restore while not minimised";

        dialog.passSysCommandsOn = false;
        // Commands recorded while the menu was opened are dropped, so the list must end up with
        // the chosen entry's id alone.
        dialog.sysCommands.clear();
        // O is the letter marked by the ampersand in the appended entry, and none of the other
        // entries marks it.
        QTest::keyClick(popup, Qt::Key_O);
        ASSERT_TRUE(WaitUntil([&] { return !dialog.sysCommands.empty(); }));
        EXPECT_EQ(dialog.sysCommands, std::vector<UINT>{IDM_ABOUTBOX});

        ::SendMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_FALSE(::IsIconic(dialog.m_hWnd)) << "handled by the map without the default";
        dialog.passSysCommandsOn = true;
        ::SendMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        // The same message now reaches the base class and minimises the window, so it was the
        // handler that held it back before.
        EXPECT_TRUE(::IsIconic(dialog.m_hWnd));
        ::SendMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(::IsIconic(dialog.m_hWnd));
    });
}

TEST(QtDialog, TextsKeepTheirBytesAndBadHandlesAreRefused)
{
    RunPlayerDialog([](TestDialog& dialog) {
        // The space after \xE9 ends the hex escape. The byte is not valid UTF-8 by itself, so a
        // round trip through a UTF-8 decoder would change it.
        const std::string bytes = "caf\xE9 <b>&amp;.mid";  // not UTF-8, and markup that must stay text
        EXPECT_TRUE(::SetDlgItemTextA(dialog.m_hWnd, IDC_TITLE, bytes.c_str()));
        char buffer[64] = {};
        EXPECT_EQ(::GetDlgItemTextA(dialog.m_hWnd, IDC_TITLE, buffer, sizeof buffer), bytes.size());
        EXPECT_EQ(std::string(buffer), bytes);
        // A buffer of 4 holds three characters and the terminator, and the result counts the
        // characters without the terminator.
        EXPECT_EQ(::GetDlgItemTextA(dialog.m_hWnd, IDC_TITLE, buffer, 4), 3U);
        EXPECT_STREQ(buffer, "caf");

        // The address is real memory that is no window, so the calls have to look the handle up;
        // treating it as a pointer to a window would read unrelated bytes.
        const HWND bogus = reinterpret_cast<HWND>(&buffer[0]);
        EXPECT_EQ(::SendMessageA(bogus, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_FALSE(::IsWindow(bogus));
        EXPECT_EQ(::GetDlgItem(bogus, IDC_TITLE), nullptr);
        EXPECT_EQ(::GetDlgItem(dialog.m_hWnd, 4242), nullptr);
        EXPECT_FALSE(::PostMessageA(bogus, WM_CLOSE, 0, 0));
        EXPECT_EQ(::GetSystemMenu(bogus, FALSE), nullptr);
        EXPECT_FALSE(::AppendMenuA(reinterpret_cast<HMENU>(&buffer[0]), MF_STRING, 1, "x"));
        EXPECT_FALSE(::DrawIcon(reinterpret_cast<HDC>(&buffer[0]), 0, 0, nullptr));
    });
}

TEST(QtWindowHandles, AMessagePostedToAWindowThatDiedNeverReachesTheNextWindow)
{
    sonvara::res::DialogTemplate dialogTemplate;
    dialogTemplate.caption = "Unchanged";
    dialogTemplate.cx = 100;
    dialogTemplate.cy = 50;
    // Both windows in the same storage: the next window at the dead one's address.
    alignas(sonvara::qt::DialogWindow) std::byte storage[sizeof(sonvara::qt::DialogWindow)];
    // Placement new leaves the storage to this function, so each window is ended by an explicit
    // destructor call before the next one takes its place.
    auto* first = new (storage) sonvara::qt::DialogWindow(dialogTemplate, nullptr);
    const HWND firstHandle = first->Handle();
    // The message carries just a pointer, which is read when the message is handled, so the text
    // has to outlive the post.
    static const char kPosted[] = "posted";
    // Posted and not sent, so it is still waiting when the first window dies and the second one is
    // built.
    ASSERT_TRUE(::PostMessageA(firstHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPosted)));
    first->~DialogWindow();

    auto* second = new (storage) sonvara::qt::DialogWindow(dialogTemplate, nullptr);
    // Delivers whatever is still queued, now that the second window stands at the first one's
    // address.
    QCoreApplication::sendPostedEvents();
    // Text and handle are copied out while the window lives, because the expectations come after
    // its destruction.
    const std::string text = second->Text();
    const HWND secondHandle = second->Handle();
    second->~DialogWindow();
    EXPECT_EQ(text, "Unchanged") << "the dead window's message reached its successor";
    EXPECT_NE(secondHandle, firstHandle) << "a handle is never handed out twice";
    EXPECT_FALSE(::IsWindow(firstHandle));
}

TEST(QtWindowHandles, AMenuThatDiedIsRefusedThoughTheNextMenuTookItsPlace)
{
    alignas(sonvara::qt::SystemMenu) std::byte storage[sizeof(sonvara::qt::SystemMenu)];
    auto* first = new (storage) sonvara::qt::SystemMenu;
    const HMENU firstHandle = first->Handle();
    first->~SystemMenu();

    auto* second = new (storage) sonvara::qt::SystemMenu;
    // An address used as a handle would be valid again here and would add the entry to the second
    // menu.
    EXPECT_FALSE(::AppendMenuA(firstHandle, MF_STRING, 1, "stale")) << "the dead menu's handle reached its successor";
    EXPECT_TRUE(second->Appended().empty());
    EXPECT_TRUE(::AppendMenuA(second->Handle(), MF_STRING, 2, "live"));
    EXPECT_EQ(second->Appended().size(), 1U);
    // Window and menu handles must not be mistaken for one another, even when the menu is alive.
    EXPECT_FALSE(::IsWindow(reinterpret_cast<HWND>(second->Handle()))) << "a menu's handle names no window";
    second->~SystemMenu();
}

TEST(QtDialog, AMissingTemplateGivesMinusOne)
{
    // No dialog template has this id, so the empty script does not run and no window is created.
    TestDialog missing(4242, [](TestDialog&) {});
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(missing.m_hWnd, nullptr);
}

TEST(QtResources, StringsAndTheIconComeFromTheEmbeddedScript)
{
    char buffer[64] = {};
    // The length counts the ampersand and leaves out the terminator. An unknown id gives 0, as
    // checked below.
    EXPECT_EQ(::LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, buffer, sizeof buffer), 21);
    EXPECT_STREQ(buffer, "Inf&o about vorlen...");
    EXPECT_EQ(::LoadStringA(AfxGetResourceHandle(), 9999, buffer, sizeof buffer), 0);
    const HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(icon, nullptr);
    // Loading the same icon again gives the same handle, so a caller may ask for it repeatedly
    // without collecting new ones.
    EXPECT_EQ(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME)), icon);
    EXPECT_EQ(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(4242)), nullptr);
    EXPECT_EQ(::GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(::GetSystemMetrics(SM_CYSMICON), 16);
}

// The application object runs the main dialog with the command-line tail and
// then lets the program end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "app/command_line_tail.h"
#include "app/media_player_app.h"
#include "dialog/media_player_dlg.h"
#include "mci_recorder.h"
#include "qt_widgets.h"

namespace {

using sonvara::test::OpenElement;
using sonvara::test::Recorder;

// Fetches the framework's application object as the program's own class, so that tests reach its
// members.
CMediaPlayerApp& TheApp()
{
    auto* app = dynamic_cast<CMediaPlayerApp*>(AfxGetApp());
    EXPECT_NE(app, nullptr);
    return *app;
}

// Runs InitInstance with `tail` as the recorded command-line tail and
// `whileRunning` inside the dialog's loop, which must end the dialog.
BOOL RunInitInstance(std::string tail, const std::function<void(CMediaPlayerDlg&)>& whileRunning)
{
    CMediaPlayerApp& app = TheApp();
    // The parameter is a by-value copy, which gives a writable buffer that stays alive until
    // InitInstance has returned.
    app.m_lpCmdLine = tail.data();
    QTimer step;
    step.setSingleShot(true);
    // Capturing by reference works because this function does not return before the dialog's loop
    // has ended.
    QObject::connect(&step, &QTimer::timeout, [&app, &whileRunning] {
        auto* dialog = dynamic_cast<CMediaPlayerDlg*>(app.m_pMainWnd);
        ASSERT_NE(dialog, nullptr) << "the running dialog is the main window";
        whileRunning(*dialog);
        // Ends the dialog unless whileRunning has already done so. Without this, InitInstance
        // would stay in the dialog's loop and the test would hang.
        if (IsWindow(dialog->m_hWnd)) {
            SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    });
    // Armed before InitInstance, which blocks while the dialog runs; the timeout is delivered once
    // an event loop is running.
    step.start(0);
    return app.InitInstance();
}

class InitInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        Recorder().Reset();
        // Opens answer with no device, so these tests run the dialog with nothing loaded.
        Recorder().SetOpenDevice(0);
    }
};

// The process entry cuts the command line by the application's own rule; the
// layer below the program holds none of it.
TEST(ApplicationObject, HandsTheProcessEntryTheTailByItsOwnRule)
{
    // Compares function addresses: the application must hand over this very function, not one that
    // merely behaves alike.
    EXPECT_EQ(TheApp().m_commandLineTail, &CommandLineTail);
    // Two empty tails would make the next comparison pass without proving anything.
    ASSERT_STRNE(CommandLineTail(GetCommandLineA()), "") << "the test runs with its arguments";
    EXPECT_STREQ(AfxCommandLineTail(), CommandLineTail(GetCommandLineA()));
}

TEST_F(InitInstanceTest, RunsTheDialogWithTheTailUnchangedAndReturnsFalse)
{
    // Blanks, quotes and tabs must all arrive in m_strFile byte for byte, with no trimming or
    // unquoting on the way.
    const std::string tails[] = {"", "\"My Song.mid\"  ", "My Song.mid", "/tmp/a\tb.wav"};
    for (const std::string& tail : tails) {
        SCOPED_TRACE(tail);
        // Forgets the previous tail's commands, so that the first one recorded is this run's open.
        Recorder().Reset();
        // Set inside the dialog's loop. If the step never ran, its checks would be skipped
        // silently, and only this flag would show it.
        bool ran = false;
        const BOOL result = RunInitInstance(tail, [&](CMediaPlayerDlg& dialog) {
            ran = true;
            EXPECT_TRUE(IsWindow(dialog.m_hWnd));
            EXPECT_EQ(dialog.m_strFile.str(), tail);
            // Guards front() against an empty list. The failure leaves only this lambda, so the
            // dialog is still closed afterwards.
            ASSERT_FALSE(Recorder().Commands().empty());
            EXPECT_EQ(Recorder().Commands().front(), OpenElement(tail));
        });
        EXPECT_TRUE(ran);
        // FALSE tells the framework to end the program instead of entering the main message loop.
        EXPECT_EQ(result, FALSE);
        EXPECT_EQ(TheApp().m_pMainWnd, nullptr) << "nothing may point at the ended dialog";
    }
}

// Counts visible widgets only, since Qt also lists top-level widgets that exist but are hidden.
int VisibleTopLevelWidgets()
{
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        count += widget->isVisible() ? 1 : 0;
    }
    return count;
}

TEST_F(InitInstanceTest, HelpReachesTheApplicationAndShowsNothing)
{
    // The two ways of asking for help, which must lead to the same result.
    struct HelpRequest {
        const char* how;
        std::function<void(HWND)> request;
    };
    const HelpRequest requests[] = {
        {"help command", [](HWND dialog) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0); }},
        {"F1 on the focused Play button",
         [](HWND dialog) { QTest::keyClick(sonvara::test::WidgetOf(GetDlgItem(dialog, IDC_PLAY)), Qt::Key_F1); }},
    };
    const std::string expectedHelpFile = QCoreApplication::applicationFilePath().toStdString() + ".HLP";
    for (const HelpRequest& help : requests) {
        SCOPED_TRACE(help.how);
        // Emptied for each request, so that a path found afterwards was set by this one.
        TheApp().m_strHelpFilePath.Empty();
        bool stillRunning = false;
        RunInitInstance("", [&](CMediaPlayerDlg& dialog) {
            const int shownBefore = VisibleTopLevelWidgets();
            // Drops what the dialog's start has sent; whatever is recorded from here on comes from
            // the request.
            Recorder().ClearCommands();
            help.request(dialog.m_hWnd);
            // Gives a window that was only queued for showing the chance to appear before the
            // count.
            QApplication::processEvents();
            EXPECT_EQ(VisibleTopLevelWidgets(), shownBefore) << "no help window";
            EXPECT_TRUE(Recorder().Commands().empty());
            // Asked while the dialog runs, because its handle is gone once RunInitInstance
            // returns.
            stillRunning = IsWindow(dialog.m_hWnd) != FALSE;
        });
        EXPECT_TRUE(stillRunning);
        EXPECT_EQ(TheApp().m_strHelpFilePath.str(), expectedHelpFile) << "the handler looked for the help file";
    }
}

}  // namespace

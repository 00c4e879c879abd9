// The system menu's About entry and the handling of system commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "mci_recorder.h"
#include "player_harness.h"
#include "qt_widgets.h"
#include "resource_icons.h"
#include "system_menu.h"
#include "window.h"
#include "window_watcher.h"

namespace {

using namespace sonvara::test;

// Runs the player through the harness and checks its system menu from two sides: what was appended
// to it, and what happens when its commands arrive. The About box is modal, so a WindowWatcher is
// set up before the player runs; its timer finds the box, counts it and closes it with Escape from
// inside the nested loop. State is captured into locals while the player window exists and judged
// after RunPlayer returns. The Recorder is shared between tests, so each one resets it first.
constexpr MCIDEVICEID kDevice = 7;
// The ampersand marks the "o" as access key; the keyboard test relies on it when it sends Key_O.
constexpr char kAboutEntry[] = "Inf&o about vorlen...";

void CloseWithEscape(QWidget* about) { QTest::keyClick(about, Qt::Key_Escape); }

TEST(SystemMenu, EndsWithASeparatorAndTheAboutEntry)
{
    Recorder().Reset();
    RunPlayer("", [](PlayerUnderTest& player) {
        const HMENU menu = GetSystemMenu(player.m_hWnd, FALSE);
        ASSERT_NE(menu, nullptr);
        const auto& appended = sonvara::qt::SystemMenu::FromHandle(menu)->Appended();
        ASSERT_EQ(appended.size(), 2U);
        EXPECT_EQ(appended[0].flags & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
        EXPECT_EQ(appended[0].id, 0U);
        // MF_STRING is zero, so masking could not detect it; the whole flags word is compared
        // instead.
        EXPECT_EQ(appended[1].flags, static_cast<UINT>(MF_STRING));
        EXPECT_EQ(appended[1].id, static_cast<UINT_PTR>(IDM_ABOUTBOX));
        EXPECT_EQ(appended[1].text, kAboutEntry);
    });
}

TEST(SystemMenu, AltSpaceThenItsAccessKeyOpensTheAboutBox)
{
    Recorder().Reset();
    WindowWatcher about(AboutBox(), [](QWidget* box) {
        CloseWithEscape(box);
        return true;
    });
    QString lastEntry;
    RunPlayer("", [&](PlayerUnderTest& player) {
        QTest::keyClick(WidgetOf(player.Item(IDC_PLAY)), Qt::Key_Space, Qt::AltModifier);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr) << "the system menu pops up";
        const QList<QAction*> actions = popup->actions();
        // Guards the size() - 2 index below. A failed ASSERT leaves only the lambda, so the checks
        // after RunPlayer still run.
        ASSERT_GE(actions.size(), 2);
        EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
        lastEntry = actions.back()->text();
        QTest::keyClick(popup, Qt::Key_O);
        // The entry posts its command: wait for the box it opens.
        EXPECT_TRUE(QTest::qWaitFor([&] { return about.Seen() == 1; }, kTickDeadlineMs));
    });
    EXPECT_EQ(lastEntry, kAboutEntry);
    EXPECT_EQ(about.Seen(), 1);
}

struct SysCommandCase {
    UINT command;
    bool opensAbout;
};

void PrintTo(const SysCommandCase& c, std::ostream* os) { *os << std::hex << "0x" << c.command; }

// The low four bits of a system command are ignored: 0x0015 and 0x001F both mask to 0x0010 and
// open the box, while the neighbours 0x000F and 0x0020 mask to other values.
const SysCommandCase kSysCommands[] = {
    {0x0010, true},  {0x0015, true},       {0x001F, true},      {0x0020, false},   {0x0000, false},
    {0x000F, false}, {SC_MINIMIZE, false}, {SC_RESTORE, false}, {SC_CLOSE, false},
};

class SysCommandTest : public testing::TestWithParam<SysCommandCase> {
protected:
    void SetUp() override { Recorder().ResetWithMedium(kDevice, 1500); }
};

TEST_P(SysCommandTest, OpensTheAboutBoxOrHandsOnToTheDefault)
{
    const SysCommandCase& c = GetParam();
    WindowWatcher about(AboutBox(), [](QWidget* box) {
        CloseWithEscape(box);
        return true;
    });
    bool iconicAfter = false;
    std::vector<RecordedCommand> sent;
    const INT_PTR result = RunPlayer("/music/tone.wav", [&](PlayerUnderTest& player) {
        // Restoring means something only for a minimised window, so this case minimises it first.
        if (c.command == SC_RESTORE) {
            SendMessageA(player.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        // Drops what opening the medium and the preparatory minimise recorded, leaving only the
        // effects of the command under test.
        Recorder().ClearCommands();
        SendMessageA(player.m_hWnd, WM_SYSCOMMAND, c.command, 0);
        // Must be read before the restore below, which would undo the state being tested.
        iconicAfter = IsIconic(player.m_hWnd) != FALSE;
        sent = CommandsBesideTicks();
        if (iconicAfter) {
            SendMessageA(player.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
    });
    EXPECT_EQ(about.Seen(), c.opensAbout ? 1 : 0);
    EXPECT_EQ(iconicAfter, c.command == SC_MINIMIZE);
    if (c.command == SC_CLOSE) {
        // The close request released the device at once; its posted cancel ended the dialog.
        EXPECT_EQ(sent, std::vector<RecordedCommand>{Close(kDevice)});
        EXPECT_EQ(result, IDCANCEL);
    } else {
        EXPECT_TRUE(sent.empty()) << "playback is not touched";
        EXPECT_EQ(result, IDOK) << "the player went on until the harness closed it";
    }
}

std::string SysCommandName(const testing::TestParamInfo<SysCommandCase>& info)
{
    std::ostringstream name;
    // setw applies only to the next output, so it must come after the prefix: 0x10 gives
    // "Command0x0010".
    name << "Command0x" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << info.param.command;
    return name.str();
}

INSTANTIATE_TEST_SUITE_P(Table, SysCommandTest, testing::ValuesIn(kSysCommands), SysCommandName);

}  // namespace

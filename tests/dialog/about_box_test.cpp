// The About box: built from its template, ended by the base class's ways,
// centred over its owner, and leaving playback alone.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mci_recorder.h"
#include "player_harness.h"
#include "qt_widgets.h"
#include "tests/support/case_name.h"
#include "window.h"
#include "window_watcher.h"

namespace {

using namespace sonvara::test;

// Opens the About box over a running player and checks its texts, the ways to end it, its place on
// the screen and that ticks go on beneath it. The About command is sent from inside RunPlayer, and
// that call returns only once the box has been ended, so a WindowWatcher has to be in place
// beforehand: its callback inspects the box and closes it. Where the two callbacks need the same
// values, they share locals captured by reference, filled before the box opens.
constexpr MCIDEVICEID kDevice = 7;
constexpr DWORD kLengthMs = 83'000;
constexpr char kStartFile[] = "/music/tone.wav";

// Matches the button's text exactly, so one written with a mnemonic, such as "&OK", would not be
// found. The result is null when no button fits.
QPushButton* OkButton(QWidget* box)
{
    for (auto* button : box->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK")) {
            return button;
        }
    }
    return nullptr;
}

void OpenAbout(PlayerUnderTest& player) { SendMessageA(player.m_hWnd, WM_SYSCOMMAND, IDM_ABOUTBOX, 0); }

class AboutBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so that the mode and position set after it stand: a medium playing
        // at 1,000 of its 83,000 ms.
        Recorder().ResetWithMedium(kDevice, kLengthMs);
        Recorder().SetMode(MCI_MODE_PLAY);
        Recorder().SetPosition(1000);
    }
};

TEST_F(AboutBoxTest, ShowsItsTemplateTexts)
{
    // Name and version, author and date, contact, distribution terms.
    std::vector<std::string> expectedTexts{"Sonvara, Version 1.0", "By the Sonvara team, 2026",
                                           "Contact: sonvara@example.org", "Free to copy and share unchanged."};
    std::vector<std::string> shownTexts;
    bool hasIcon = false;
    bool hasOk = false;
    WindowWatcher about(AboutBox(), [&](QWidget* box) {
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            // A label with a pixmap counts as the icon, one with text joins the list, and an empty
            // one is ignored.
            if (!label->pixmap().isNull()) {
                hasIcon = true;
            } else if (!label->text().isEmpty()) {
                shownTexts.push_back(label->text().toStdString());
            }
        }
        hasOk = OkButton(box) != nullptr;
        // Without this key the box would stay open and RunPlayer would not come back.
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    });
    RunPlayer(kStartFile, OpenAbout);

    EXPECT_EQ(about.Seen(), 1);
    // The order of the child labels is not part of the check, so both lists are sorted; an extra,
    // missing or repeated text still fails.
    std::sort(expectedTexts.begin(), expectedTexts.end());
    std::sort(shownTexts.begin(), shownTexts.end());
    EXPECT_EQ(shownTexts, expectedTexts);
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(hasOk);
}

struct AboutCloser {
    const char* what;
    std::function<void(QWidget*)> close;
};

void PrintTo(const AboutCloser& c, std::ostream* os) { *os << c.what; }

// "Enter" sends the key to the box itself and so tests the box's own key handling, whereas the
// next row sends it straight to the OK button.
const AboutCloser kAboutClosers[] = {
    {"OK button", [](QWidget* box) { QTest::mouseClick(OkButton(box), Qt::LeftButton); }},
    {"Enter", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }},
    {"Enter on the OK button", [](QWidget* box) { QTest::keyClick(OkButton(box), Qt::Key_Return); }},
    {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
    {"close button", [](QWidget* box) { box->close(); }},
};

class AboutCloserTest : public AboutBoxTest, public testing::WithParamInterface<AboutCloser> {};

TEST_P(AboutCloserTest, EndsTheBoxAndLeavesThePlayerAsItWas)
{
    // The flags start false, so a callback that never runs fails the test.
    bool ownerDisabledWhileOpen = false;
    bool ownerEnabledAfter = false;
    bool ran = false;
    QWidget* playerWindow = nullptr;
    WindowWatcher about(AboutBox(), [&](QWidget* box) {
        // Read before the closer runs, since the owner is enabled again once the box has ended. A
        // null window leaves the flag false instead of crashing.
        ownerDisabledWhileOpen = playerWindow != nullptr && !playerWindow->isEnabled();
        GetParam().close(box);
        return true;
    });
    RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
        ran = true;
        playerWindow = WidgetOf(player.m_hWnd);
        const std::string title = player.Label(IDC_TITLE);
        const std::string length = player.Label(IDC_LENGTH);
        // Drops the start-up commands, so that only those sent from the opening of the box onwards
        // are judged.
        Recorder().ClearCommands();

        OpenAbout(player);

        EXPECT_EQ(about.Seen(), 1);
        EXPECT_TRUE(CommandsBesideTicks().empty()) << "playback is not touched";
        EXPECT_EQ(player.m_wDeviceID, kDevice);
        EXPECT_EQ(player.m_dwLength, kLengthMs);
        EXPECT_EQ(player.m_nTimer, static_cast<UINT_PTR>(ID_POSITION_TIMER));
        EXPECT_EQ(player.Label(IDC_TITLE), title);
        EXPECT_EQ(player.Label(IDC_LENGTH), length);
        EXPECT_FALSE(player.EndRequested());
        ownerEnabledAfter = playerWindow->isEnabled();
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ownerDisabledWhileOpen);
    EXPECT_TRUE(ownerEnabledAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, AboutCloserTest, testing::ValuesIn(kAboutClosers), sonvara::test::kNameFromWhat);

TEST_F(AboutBoxTest, IsCentredOverThePlayerOrOverTheWorkAreaWhenThePlayerIsMinimised)
{
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "normal");
        // Set by the player's callback just before it opens the box, and read by the watcher while
        // the box is up.
        QPoint expectedCentre;
        WindowWatcher about(AboutBox(), [&](QWidget* box) {
            EXPECT_TRUE(CentredOn(box, expectedCentre));
            box->close();
            return true;
        });
        RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
            QWidget* playerWindow = WidgetOf(player.m_hWnd);
            // Away from the middle, so that the two centres differ.
            playerWindow->move(playerWindow->pos() + QPoint(-120, -90));
            if (minimised) {
                SendMessageA(player.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                // For a minimised owner the box is expected at the centre of the work area, from
                // which the normal pass is 120 and 90 pixels away.
                expectedCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
            } else {
                expectedCentre = playerWindow->frameGeometry().center();
            }
            OpenAbout(player);
            SendMessageA(player.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        });
        EXPECT_EQ(about.Seen(), 1);
    }
}

TEST_F(AboutBoxTest, TicksGoOnWhileItIsOpen)
{
    int ticksWhileOpen = 0;
    int ticksBefore = 0;
    WindowWatcher about(AboutBox(), AfterATick([&](QWidget* box) {
                            // Subtracting the count taken just before the opening leaves only the
                            // ticks that came while the box was up.
                            ticksWhileOpen = TicksSeen() - ticksBefore;
                            QTest::keyClick(box, Qt::Key_Escape);
                        }));
    RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
        ticksBefore = TicksSeen();
        OpenAbout(player);
    });
    EXPECT_EQ(about.Seen(), 1);
    EXPECT_GE(ticksWhileOpen, 1);
}

}  // namespace

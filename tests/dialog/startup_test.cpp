// The main dialog as it comes up: what it shows, what it sends, where the
// focus is.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <string>
#include <vector>

#include "mci_recorder.h"
#include "player_harness.h"
#include "qt_widgets.h"
#include "tests/support/case_name.h"
#include "window_watcher.h"

namespace {

using namespace sonvara::test;

// Starts the player with different files and checks, once the dialog is up, its labels, slider,
// timer, focus and place, and the commands sent on the way. The recorder is told beforehand which
// device the open yields; 0 stands for a failed open, after which no further command may follow.
// All rows run through the same test body, so a new start case needs only a row.
constexpr MCIDEVICEID kDevice = 7;
// 83 whole seconds, shown as 00:01:23; the remaining 456 ms do not appear in the label but do
// count in the slider's range.
constexpr DWORD kLengthMs = 83'456;

struct StartCase {
    const char* what;
    std::string startFile;
    MCIDEVICEID openDevice;
    const char* title;
    const char* length;
    int sliderMax;
    std::vector<RecordedCommand> commands;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

// The quoted path is expected to reach the open with its quotes still on, and an empty one is sent
// too.
const StartCase kStartCases[] = {
    {"a file that opens",
     "/music/My Song.mid",
     kDevice,
     "My Song.mid",
     "00:01:23",
     static_cast<int>(kLengthMs),
     {OpenElement("/music/My Song.mid"), SetTimeFormatMs(kDevice), StatusLength(kDevice), Play(kDevice)}},
    {"a bare name",
     "tone.wav",
     kDevice,
     "tone.wav",
     "00:01:23",
     static_cast<int>(kLengthMs),
     {OpenElement("tone.wav"), SetTimeFormatMs(kDevice), StatusLength(kDevice), Play(kDevice)}},
    {"a file that does not open",
     "/music/missing.mid",
     0,
     "No title",
     "00:00:00",
     0,
     {OpenElement("/music/missing.mid")}},
    {"a quoted path, handed over as it stands",
     "\"/music/My Song.mid\"",
     0,
     "No title",
     "00:00:00",
     0,
     {OpenElement("\"/music/My Song.mid\"")}},
    {"no file: the empty path is still sent", "", 0, "No title", "00:00:00", 0, {OpenElement("")}},
};

class StartUpTest : public testing::TestWithParam<StartCase> {
protected:
    void SetUp() override
    {
        Recorder().Reset();
        Recorder().SetOpenDevice(GetParam().openDevice);
        // Set even for rows whose open fails, so their length of 0 shows that the player did not
        // take it over.
        Recorder().SetLength(kLengthMs);
    }
};

TEST_P(StartUpTest, ShowsTheFileAndStartsIt)
{
    const StartCase& c = GetParam();
    bool ran = false;
    RunPlayer(c.startFile, [&](PlayerUnderTest& player) {
        ran = true;
        EXPECT_EQ(player.Label(IDC_TITLE), c.title);
        EXPECT_EQ(player.Label(IDC_CURRENT), "00:00:00");
        EXPECT_EQ(player.Label(IDC_LENGTH), c.length);
        EXPECT_EQ(player.SliderMin(), 0);
        EXPECT_EQ(player.SliderMax(), c.sliderMax);
        EXPECT_EQ(player.SliderPos(), 0);

        EXPECT_TRUE(player.Checked(IDC_CYCLE));
        EXPECT_EQ(player.m_bCycle, 1);
        EXPECT_EQ(player.m_wDeviceID, c.openDevice);
        EXPECT_EQ(player.m_dwLength, c.openDevice != 0 ? kLengthMs : 0U);
        // The same for all rows: the timer runs even when nothing was opened.
        EXPECT_EQ(player.m_nTimer, static_cast<UINT_PTR>(ID_POSITION_TIMER));

        EXPECT_EQ(CommandsBesideTicks(), c.commands);

        QWidget* window = WidgetOf(player.m_hWnd);
        // Stops before the pointer is used below.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->focusWidget(), WidgetOf(player.Item(IDC_PLAY))) << "focus on Play";
        EXPECT_TRUE(window->isVisible());
        const QPoint workAreaCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // CentredOn allows one pixel of rounding plus the frame's margins on each axis.
        EXPECT_TRUE(CentredOn(window, workAreaCentre));
    });
    EXPECT_TRUE(ran);
}

INSTANTIATE_TEST_SUITE_P(Table, StartUpTest, testing::ValuesIn(kStartCases), kNameFromWhat);

}  // namespace

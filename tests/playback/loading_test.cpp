/*
 * Runs the dialog against a command recorder in place of a media device, and checks both the
 * commands sent and what the labels and slider show. A test sets the device number, length and
 * result the recorder will answer with, lets the dialog act, then compares the recorded commands
 * in order. The recorder is shared and its list grows until cleared, so tests clear it before the
 * step they measure. Most checks run inside the dialog's loop; those after RunToEnd see what
 * ending the dialog sent.
 */
#include <climits>
#include <string>

#include "dialog_test_support.h"

namespace sonvara::test {
namespace {

using Loading = PlaybackDialogTest;

// A path whose parts are joined by this platform's directory separator.
std::string PlatformPath(std::initializer_list<const char*> parts)
{
    // An empty first part gives a leading separator and an empty last part a trailing one: with
    // '/', {"", "music", "a.mid"} becomes /music/a.mid and {"music", ""} becomes music/.
    std::string path;
    // Testing path.empty() instead would lose the leading separator, because the path is still
    // empty after an empty first part.
    bool first = true;
    for (const char* part : parts) {
        if (!first) {
            path += kDirectorySeparator;
        }
        path += part;
        first = false;
    }
    return path;
}

// The slash that does not separate directories here; the title test expects it to stay in the
// title.
const char kForeignSeparator = kDirectorySeparator == '/' ? '\\' : '/';

TEST_F(Loading, StartUpFileIsOpenedTimedInMillisecondsMeasuredAndPlayed)
{
    const std::string path = PlatformPath({"", "music", "Song One.mid"});
    // The answers must be set before the player runs, since the file is opened before the first
    // step.
    Recorder().SetOpenDevice(5);
    Recorder().SetLength(83500);
    PlayerUnderTest player([](PlayerUnderTest& p) {
        // The time format comes before the length query because MCI reports a length in the format
        // set at that moment.
        EXPECT_EQ(Recorder().Commands(), (Commands{OpenElement(PlatformPath({"", "music", "Song One.mid"})),
                                                   SetTimeFormatMs(5), StatusLength(5), Play(5)}));
        EXPECT_EQ(p.m_wDeviceID, 5U);
        EXPECT_EQ(p.m_dwLength, 83500U);
        EXPECT_EQ(p.Label(IDC_TITLE), "Song One.mid");
        // 83500 ms is 83 whole seconds, so 1:23; the slider keeps the full millisecond count.
        EXPECT_EQ(p.Label(IDC_LENGTH), "00:01:23");
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
        EXPECT_EQ(p.SliderMin(), 0);
        EXPECT_EQ(p.SliderMax(), 83500);
        EXPECT_EQ(p.SliderPos(), 0);
        // Leaves only what the end of the dialog sends for the check after the run.
        Recorder().ClearCommands();
    });
    RunToEnd(player, path);
    EXPECT_EQ(Recorder().Commands(), (Commands{Close(5)}));
    EXPECT_EQ(player.m_wDeviceID, 0U);
}

TEST_F(Loading, FailedOpenShowsNoTitleAndZeroClocksAndSendsNothingMore)
{
    // A failed open: no device, or an error whatever device the block holds
    // (Wine's winmm leaves such identifiers there).
    struct FailedOpen {
        MCIDEVICEID device;
        MCIERROR result;
    };
    // The first row reports no error but gives no device; in the last three the device number is
    // nonzero, so only the result tells of the failure.
    const FailedOpen failures[] = {{0, 0},
                                   {0, MCIERR_FILE_NOT_FOUND},
                                   {1, MCIERR_INVALID_FILE},
                                   {0x0020006f, MCIERR_FILE_NOT_FOUND},
                                   {0x00690057, MCIERR_CANNOT_LOAD_DRIVER}};
    for (const FailedOpen& failure : failures) {
        SCOPED_TRACE(testing::Message() << "device " << failure.device << ", result " << failure.result);
        // SetUp runs once for the whole test, so each row needs its own reset.
        Recorder().Reset();
        Run([&](PlayerUnderTest& p) {
            // A good medium is loaded and shown first, so that the zeros and "No title" below
            // prove the old display was cleared. The failure is set up only after this load.
            Load(p, MCI_MODE_PLAY, 4000);
            p.ShowPosition(4000);
            Recorder().SetOpenDevice(failure.device);
            Recorder().SetResult(failure.result);
            p.OpenMedia("missing.wav");
            // With the device forgotten this sends nothing, so the list below ends with the failed
            // open.
            p.OnPlay();
            EXPECT_EQ(Recorder().Commands(), (Commands{Close(kDevice), OpenElement("missing.wav")}));
            EXPECT_EQ(p.m_wDeviceID, 0U);
            EXPECT_EQ(p.m_dwLength, 0U);
            EXPECT_EQ(p.Label(IDC_TITLE), "No title");
            EXPECT_EQ(p.Label(IDC_LENGTH), "00:00:00");
            EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
            EXPECT_EQ(p.SliderMax(), 0);
            EXPECT_EQ(p.SliderPos(), 0);
            Recorder().SetResult(0);
        });
    }
}

TEST_F(Loading, EmptyStartUpPathIsStillSentToTheDevice)
{
    PlayerUnderTest player([](PlayerUnderTest& p) {
        EXPECT_EQ(Recorder().Commands(), (Commands{OpenElement("")}));
        EXPECT_EQ(p.Label(IDC_TITLE), "No title");
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
        EXPECT_EQ(p.Label(IDC_LENGTH), "00:00:00");
        EXPECT_TRUE(p.Checked(IDC_CYCLE));
        Recorder().ClearCommands();
    });
    RunToEnd(player, "");
    // No device was opened, so there is none to close at the end.
    EXPECT_TRUE(Recorder().Commands().empty());
}

TEST_F(Loading, TitleIsWhatFollowsTheLastDirectorySeparator)
{
    struct TitleCase {
        std::string path;
        std::string title;
    };
    // The path ending in a separator opens well and so has an empty title, not "No title". Quotes
    // and spaces are kept as given.
    const TitleCase cases[] = {
        {"song.mid", "song.mid"},
        {PlatformPath({"", "home", "u", "Music", "song.mid"}), "song.mid"},
        {PlatformPath({"relative", "clip.avi"}), "clip.avi"},
        {PlatformPath({"dir.with.dots", "archive.tar.gz"}), "archive.tar.gz"},
        {PlatformPath({"music", ""}), ""},
        {std::string("music") + kForeignSeparator + "song.mid", std::string("music") + kForeignSeparator + "song.mid"},
        {"\"quoted name.wav\"", "\"quoted name.wav\""},
        {"  padded.wav  ", "  padded.wav  "},
    };
    Run([&cases](PlayerUnderTest& p) {
        Recorder().SetOpenDevice(kDevice);
        Recorder().SetLength(kLengthMs);
        for (const TitleCase& c : cases) {
            // Closing before the list is cleared keeps the old device's close out of it, so the
            // open is the first command.
            p.CloseMedia();
            Recorder().ClearCommands();
            p.OpenMedia(c.path.c_str());
            // front() is undefined on an empty list, so the step must stop here if nothing was
            // sent.
            ASSERT_FALSE(Recorder().Commands().empty());
            EXPECT_EQ(Recorder().Commands().front(), OpenElement(c.path)) << c.path;
            EXPECT_EQ(p.Label(IDC_TITLE), c.title) << c.path;
        }
    });
}

TEST_F(Loading, LengthSetsTheLengthClockAndTheSliderRange)
{
    struct LengthCase {
        DWORD lengthMs;
        const char* text;
        int sliderMax;
    };
    // 65535 and 65536 straddle the 16-bit limit and both show 65 seconds. The slider works in int,
    // so longer media stop at INT_MAX there, while the clock still shows the full length:
    // 4294967295 ms gives 1193:02:47.
    const LengthCase cases[] = {
        {0, "00:00:00", 0},
        {1, "00:00:00", 1},
        {65535, "00:01:05", 65535},
        {65536, "00:01:05", 65536},
        {5400000, "01:30:00", 5400000},
        {static_cast<DWORD>(INT_MAX), "596:31:23", INT_MAX},
        {static_cast<DWORD>(INT_MAX) + 1U, "596:31:23", INT_MAX},
        {4294967295U, "1193:02:47", INT_MAX},
    };
    Run([&cases](PlayerUnderTest& p) {
        for (const LengthCase& c : cases) {
            Load(p, MCI_MODE_STOP, 0, c.lengthMs);
            EXPECT_EQ(p.m_dwLength, c.lengthMs);
            EXPECT_EQ(p.Label(IDC_TITLE), "media.wav") << c.lengthMs;
            EXPECT_EQ(p.Label(IDC_LENGTH), c.text) << c.lengthMs;
            EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00") << c.lengthMs;
            EXPECT_EQ(p.SliderMin(), 0) << c.lengthMs;
            EXPECT_EQ(p.SliderMax(), c.sliderMax) << c.lengthMs;
            EXPECT_EQ(p.SliderPos(), 0) << c.lengthMs;
        }
    });
}

TEST_F(Loading, ReloadingReturnsTheSliderToZeroWithTheNewRange)
{
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_PLAY, 0, 100000);
        // 70000 lies beyond the new range of 20000, so a position merely cut to the range would
        // show 20000 and not the 0 expected below.
        p.ShowPosition(70000);
        Recorder().SetOpenDevice(9);
        Recorder().SetLength(20000);
        p.OpenMedia("media.wav");
        // The close goes to the old device and the rest to the new one. OpenMedia itself sends no
        // play command.
        EXPECT_EQ(Recorder().Commands(),
                  (Commands{Close(kDevice), OpenElement("media.wav"), SetTimeFormatMs(9), StatusLength(9)}));
        EXPECT_EQ(p.SliderMax(), 20000);
        EXPECT_EQ(p.SliderPos(), 0);
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
        EXPECT_EQ(p.Label(IDC_LENGTH), "00:00:20");
    });
}

TEST_F(Loading, CloseMediaTwiceClosesOnceAndLeavesTheDisplay)
{
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_PLAY, 4000);
        p.ShowPosition(4000);
        p.CloseMedia();
        // The first call has set the device to 0, so this one has nothing to close.
        p.CloseMedia();
        EXPECT_EQ(Recorder().Commands(), (Commands{Close(kDevice)}));
        EXPECT_EQ(p.m_wDeviceID, 0U);
        EXPECT_EQ(p.m_dwLength, kLengthMs);
        EXPECT_EQ(p.Label(IDC_TITLE), "media.wav");
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:04");
        EXPECT_EQ(p.SliderPos(), 4000);
    });
}

TEST_F(Loading, PlaySendsPlayOnlyWithADeviceAndChangesNoDisplay)
{
    Run([](PlayerUnderTest& p) {
        // Drops the open of the empty start-up path.
        Recorder().ClearCommands();
        p.OnPlay();
        EXPECT_TRUE(Recorder().Commands().empty());

        Load(p, MCI_MODE_PLAY, 4000);
        // Shows 3000 while the device reports 4000, so a display refreshed by OnPlay would read
        // 00:00:04.
        p.ShowPosition(3000);
        p.OnPlay();
        p.OnPlay();
        // The second play is sent too, although the device already reports that it is playing.
        EXPECT_EQ(Recorder().Commands(), (Commands{Play(kDevice), Play(kDevice)}));
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:03");
        EXPECT_EQ(p.SliderPos(), 3000);
    });
}

}  // namespace
}  // namespace sonvara::test

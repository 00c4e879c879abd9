// What the window layer learns from the media commands: every answered
// command once, its own queries unobserved, and whether a medium has a
// picture, for every kind of file.
#include "media_observer.h"
#include "mci_calls.h"
#include "winapi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace sonvara::test_support;

std::string MediaFile(const char* name)
{
    // Without the variable the name is resolved against the current directory.
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / name).string();
}

// The block starts zeroed and the command's own result is dropped, so a failed open shows up as
// device id 0, which the callers check for.
MCIDEVICEID Open(const std::string& path)
{
    MCI_OPEN_PARMSA block{};
    block.lpstrElementName = path.c_str();
    mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&block));
    return block.wDeviceID;
}

// The defaulted comparison lets a test compare a whole recorded sequence, order and count
// included, in one expectation.
struct Answered {
    MCIDEVICEID device;
    UINT command;
    MCIERROR result;
    bool operator==(const Answered&) const = default;
};

// Notes each command and asks the device's mode from inside, as the desktop's watch does.
class RecordingObserver final : public sonvara::platform::MediaCommandObserver {
public:
    // Registration lasts as long as the object, so an observer has to be in place before the first
    // command a test expects to see. It is registered by address, hence no copies.
    RecordingObserver() { sonvara::platform::SetMediaCommandObserver(this); }
    ~RecordingObserver() override { sonvara::platform::SetMediaCommandObserver(nullptr); }
    RecordingObserver(const RecordingObserver&) = delete;
    RecordingObserver& operator=(const RecordingObserver&) = delete;

    void CommandAnswered(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param, MCIERROR result) override
    {
        MCIDEVICEID subject = device;
        // An open by element name is sent before the device has an id, so the new one is read from
        // the caller's parameter block. After a failed open it is 0 and no mode is asked.
        if (command == MCI_OPEN && (flags & MCI_OPEN_ELEMENT) != 0) {
            subject = reinterpret_cast<const MCI_OPEN_PARMSA*>(param)->wDeviceID;
        }
        // Recorded before the query below: were that query observed too, it would come back into
        // this method and add entries the tests do not expect.
        answered.push_back({subject, command, result});
        if (subject != 0) {
            IsPlaying(subject);
        }
    }

    std::vector<Answered> answered;
};

TEST(MediaObserver, SeesEveryAnsweredCommandOnceAndNotItsOwnQueries)
{
    RecordingObserver observer;
    const MCIDEVICEID id = Open(MediaFile("tone.wav"));
    ASSERT_NE(id, 0u);
    Play(id);
    Stop(id);
    SeekTo(id, 100);
    Close(id);
    // The id is stale by now, yet the refused command is still expected, with its error.
    Play(id);
    const std::vector<Answered> expected{
        {id, MCI_OPEN, 0}, {id, MCI_PLAY, 0},  {id, MCI_STOP, 0},
        {id, MCI_SEEK, 0}, {id, MCI_CLOSE, 0}, {id, MCI_PLAY, MCIERR_INVALID_DEVICE_ID},
    };
    EXPECT_EQ(observer.answered, expected);
}

TEST(MediaObserver, AFailedOpenIsSeenWithItsError)
{
    RecordingObserver observer;
    EXPECT_EQ(Open(MediaFile("no such file.wav")), 0u);
    // Stops the test here unless there is exactly one entry, as front() on an empty vector is
    // undefined.
    ASSERT_EQ(observer.answered.size(), 1u);
    EXPECT_EQ(observer.answered.front().command, static_cast<UINT>(MCI_OPEN));
    EXPECT_NE(observer.answered.front().result, 0u);
}

struct VideoCase {
    const char* file;
    bool hasVideo;
};

class MediumHasVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(MediumHasVideo, AsItsStreamsSay)
{
    const MCIDEVICEID id = Open(MediaFile(GetParam().file));
    ASSERT_NE(id, 0u) << GetParam().file;
    EXPECT_EQ(HasVideo(id), GetParam().hasVideo);
    Close(id);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MediumHasVideo,
                         ::testing::Values(VideoCase{"tone.wav", false}, VideoCase{"notes.mid", false},
                                           VideoCase{"tone.ogg", false}, VideoCase{"tone.mp3", false},
                                           VideoCase{"clip.avi", true}, VideoCase{"silent.avi", true},
                                           VideoCase{"clip.mpg", true}),
                         [](const auto& instance) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "tone.wav" becomes "tone_wav".
                             std::string name = instance.param.file;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

TEST(MediumHasVideo, NoDeviceAnswersNothing)
{
    // Sent directly rather than through HasVideo, because the error code itself is what is
    // checked.
    MCI_GETDEVCAPS_PARMS block{};
    block.dwItem = MCI_GETDEVCAPS_HAS_VIDEO;
    EXPECT_EQ(mciSendCommandA(0, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, reinterpret_cast<DWORD_PTR>(&block)),
              static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
}

}  // namespace

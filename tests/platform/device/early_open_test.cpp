// The device opened on the start-up's worker thread and taken over by the
// first open of the same path answers as one opened there: the same length,
// stopped at 0 (an MPEG program stream too), playing to exactly its length,
// seeking to the target. An open of another path is not handed the early one.
// An early open that failed is the failure of the open of its path, not tried again.
#include "mci_calls.h"
#include "poll_until.h"
#include "winapi.h"

#include "early_open.h"
#include "early_open_handover.h"
#include "test_media.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace sonvara::test_media {
void PrintTo(MediaKind kind, std::ostream* out) { *out << KindName(kind); }
}  // namespace sonvara::test_media

namespace {

using namespace sonvara::test_support;

using sonvara::test_media::MediaKind;

std::string MediaFile(MediaKind kind)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / std::string(sonvara::test_media::MediaFileName(kind))).string();
}

// The length a device opened the ordinary way reports for `path`.
DWORD LengthOfAnOrdinaryOpen(const std::string& path)
{
    const MCIDEVICEID id = Open(path);
    const DWORD length = id ? Length(id) : 0;
    if (id) Simple(id, MCI_CLOSE);
    return length;
}

class EarlyOpen : public testing::TestWithParam<MediaKind> {
protected:
    void TearDown() override { sonvara::platform::EndOpeningEarly(); }
};

TEST_P(EarlyOpen, TheHandedOverDeviceKeepsTheContract)
{
    const std::string path = MediaFile(GetParam());
    sonvara::platform::BeginOpeningEarly(path.c_str());
    const MCIDEVICEID id = Open(path);
    ASSERT_NE(id, 0u);
    const DWORD length = Length(id);
    EXPECT_EQ(Position(id), 0u) << "not at the start at open";
    EXPECT_FALSE(IsPlaying(id));
    EXPECT_EQ(length, LengthOfAnOrdinaryOpen(path)) << "another length than an open on this thread";

    ASSERT_EQ(Simple(id, MCI_PLAY), 0u);
    EXPECT_TRUE(PollUntil([&] { return !IsPlaying(id); })) << "never came to its end";
    EXPECT_EQ(Position(id), length) << "did not stop exactly at its length";

    ASSERT_EQ(SeekTo(id, length / 2), 0u);
    EXPECT_EQ(Position(id), length / 2);
    EXPECT_FALSE(IsPlaying(id));
    EXPECT_EQ(Simple(id, MCI_CLOSE), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EarlyOpen,
                         testing::Values(MediaKind::Wav, MediaKind::Midi, MediaKind::Avi, MediaKind::Mpg,
                                         MediaKind::Ogg),
                         [](const testing::TestParamInfo<MediaKind>& kind) {
                             return std::string(sonvara::test_media::KindName(kind.param));
                         });

TEST(EarlyOpenHandOver, OnlyTheFirstTakerOfTheSamePathGetsTheDevice)
{
    const std::string path = MediaFile(MediaKind::Wav);
    sonvara::platform::BeginOpeningEarly(path.c_str());
    EXPECT_NE(sonvara::gst::TakeEarlyOpen(path.c_str()).device, nullptr);
    EXPECT_EQ(sonvara::gst::TakeEarlyOpen(path.c_str()).device, nullptr) << "handed over twice";

    sonvara::platform::BeginOpeningEarly(path.c_str());
    EXPECT_EQ(sonvara::gst::TakeEarlyOpen(MediaFile(MediaKind::Ogg).c_str()).device, nullptr)
        << "handed to another path";
    EXPECT_EQ(sonvara::gst::TakeEarlyOpen(path.c_str()).device, nullptr) << "kept after another path's open";
}

TEST(EarlyOpenOfAnotherPath, AnOpenOfAnotherPathOpensThatPathAndTheEarlyOneIsDropped)
{
    const std::string early = MediaFile(MediaKind::Avi);
    const std::string asked = MediaFile(MediaKind::Wav);
    sonvara::platform::BeginOpeningEarly(early.c_str());
    const MCIDEVICEID id = Open(asked);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Length(id), LengthOfAnOrdinaryOpen(asked));
    Simple(id, MCI_CLOSE);
    // The early device went with the first open: the next one of its path opens afresh.
    const MCIDEVICEID again = Open(early);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(Position(again), 0u);
    Simple(again, MCI_CLOSE);
    sonvara::platform::EndOpeningEarly();
}

// The times the file at `path` is opened while `action` runs, as the kernel
// counts them. Its closes are watched too: the kernel merges an event into the
// one before it when they are alike.
int OpensOf(const std::string& path, const std::function<void()>& action)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ADD_FAILURE() << "cannot watch " << path;
        if (watch >= 0) close(watch);
        return -1;
    }
    action();
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & IN_OPEN) ++opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return opens;
}

// What GStreamer cannot type: it passes the content screen and fails in the pipeline.
std::string FileWithNoMedium()
{
    const auto path =
        std::filesystem::temp_directory_path() / ("sonvara-no-medium-" + std::to_string(getpid()) + ".wav");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "plain text, no medium\n";
    return path.string();
}

TEST(EarlyOpenThatFails, TheOpenOfItsPathTakesTheFailureInsteadOfOpeningAgain)
{
    const std::string path = FileWithNoMedium();
    const int opensOfOneTry = OpensOf(path, [&] { EXPECT_EQ(Open(path), 0u); });
    ASSERT_GT(opensOfOneTry, 0);
    const int opens = OpensOf(path, [&] {
        sonvara::platform::BeginOpeningEarly(path.c_str());
        EXPECT_EQ(Open(path), 0u);
    });
    EXPECT_EQ(opens, opensOfOneTry) << "the failed file was tried again";
    std::filesystem::remove(path);
}

TEST(EarlyOpenOfNothing, NoFileNamedOpensNothingAndTheFirstOpenStillFails)
{
    sonvara::platform::BeginOpeningEarly("");
    const sonvara::gst::EarlyOpenResult early = sonvara::gst::TakeEarlyOpen("");
    EXPECT_EQ(early.device, nullptr);
    EXPECT_FALSE(early.failed) << "an open of no file was tried";
    EXPECT_FALSE(early.reason) << *early.reason;
    EXPECT_EQ(Open(""), 0u);
}

// As at a start without a file: GStreamer is left to start later.
TEST(OpenOfNothing, StartsNoGStreamer)
{
    if (gst_is_initialized()) GTEST_SKIP() << "GStreamer was started before this test";
    EXPECT_EQ(Open(""), 0u);
    EXPECT_FALSE(gst_is_initialized()) << "the open of no file started GStreamer";
}

}  // namespace

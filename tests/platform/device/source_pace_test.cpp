// Sources that are slow, that stall, or that claim far more than they hold,
// through the real device. Reads of one file are held back in this process by
// an interposed read(), as a slow network file system or a failing disk holds
// them; GStreamer's file source and the device's own readers both call it.
#include "mci_calls.h"
#include "poll_until.h"
#include "progress_watch.h"
#include "scratch_directory.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace sonvara::test_support;
using Clock = std::chrono::steady_clock;

constexpr auto kStallInterval = std::chrono::nanoseconds(sonvara::gst::kStallIntervalNs);
constexpr auto kProgressCap = std::chrono::nanoseconds(sonvara::gst::kProgressCapNs);
// A slow source's reads each take most of the stall interval, and together
// longer than it: progress never stops for the interval, yet the open lasts longer.
constexpr auto kSlowReadTime = kStallInterval * 6 / 10;
constexpr int kSlowReads = 2;
// A held read goes on after this, so that a device that never gives up fails
// the case instead of hanging it.
constexpr auto kLongestHold = kProgressCap + kStallInterval;
constexpr const char* kGaveUpWaiting = ": timed out";
// A stalled source is given up by the stall rule when it goes within this of
// its last read: the interval and a margin of half the way to the cap, which
// would end it at the latest.
constexpr auto kStallNoticed = kStallInterval + (kProgressCap - kStallInterval) / 2;

enum class Pace {
    Free,     // read at once, and counted
    Slow,     // the first kSlowReads of the pipeline's reads each take kSlowReadTime
    Stalled,  // the pipeline's first read is served, every later one is held
};

// What the reads of one file meet. Reads made on the thread that opens the
// device (the device's own look at the file's head) are only counted: what
// is held back is the pipeline's streaming.
class SourceGate {
public:
    void Hold(const std::string& path, Pace pace)
    {
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0) << path;
        std::lock_guard lock(m_mutex);
        m_device = file.st_dev;
        m_inode = file.st_ino;
        m_pace = pace;
        m_opener = std::this_thread::get_id();
        m_pipelineReads = 0;
        m_bytes = 0;
        m_released = false;
        m_heldSince.reset();
        m_droppedAt.reset();
        m_active.store(true);
    }

    // Frees every read held and forgets the file.
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_active.store(false);
    }

    // The device dropped a pipeline: a read it still holds can go on.
    void NoteDropped()
    {
        if (!m_active.load()) return;
        {
            std::lock_guard lock(m_mutex);
            if (!m_droppedAt) m_droppedAt = Clock::now();
            m_released = true;
        }
        m_changed.notify_all();
    }

    void BeforeRead(int fd)
    {
        if (!m_active.load() || !IsTheFile(fd)) return;
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() == m_opener) return;
        const int readNumber = ++m_pipelineReads;
        if (m_pace == Pace::Slow && readNumber <= kSlowReads) {
            m_changed.wait_for(lock, kSlowReadTime, [&] { return m_released; });
        } else if (m_pace == Pace::Stalled && readNumber > 1) {
            if (!m_heldSince) m_heldSince = Clock::now();
            m_changed.wait_for(lock, kLongestHold, [&] { return m_released; });
        }
    }

    void AfterRead(int fd, ssize_t bytes)
    {
        if (bytes > 0 && m_active.load() && IsTheFile(fd)) m_bytes += static_cast<std::uint64_t>(bytes);
    }

    int PipelineReads()
    {
        std::lock_guard lock(m_mutex);
        return m_pipelineReads;
    }
    std::uint64_t BytesRead() const { return m_bytes.load(); }
    std::optional<Clock::time_point> HeldSince()
    {
        std::lock_guard lock(m_mutex);
        return m_heldSince;
    }
    std::optional<Clock::time_point> DroppedAt()
    {
        std::lock_guard lock(m_mutex);
        return m_droppedAt;
    }

private:
    bool IsTheFile(int fd) const
    {
        struct stat file {};
        return ::fstat(fd, &file) == 0 && file.st_dev == m_device && file.st_ino == m_inode;
    }

    std::atomic<bool> m_active{false};
    std::atomic<std::uint64_t> m_bytes{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Set by Hold before the gate opens; read under m_active.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    Pace m_pace = Pace::Free;
    std::thread::id m_opener;
    // Guarded by m_mutex.
    int m_pipelineReads = 0;
    bool m_released = false;
    std::optional<Clock::time_point> m_heldSince;
    std::optional<Clock::time_point> m_droppedAt;
};

SourceGate& Gate()
{
    static SourceGate gate;
    return gate;
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// Defined in the executable, these take the place of the C library's and
// GStreamer's own for every caller in the process.
extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    Gate().BeforeRead(fd);
    const ssize_t bytes = next(fd, buffer, count);
    Gate().AfterRead(fd, bytes);
    return bytes;
}

extern "C" GstStateChangeReturn gst_element_set_state(GstElement* element, GstState state)
{
    static const auto next = Next<GstStateChangeReturn (*)(GstElement*, GstState)>("gst_element_set_state");
    if (state == GST_STATE_NULL && GST_IS_PIPELINE(element)) Gate().NoteDropped();
    return next(element, state);
}

namespace {

class SourcePace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sonvara::test_media::WriteWav(m_path, sonvara::test_media::kTestMediaLengthMs));
    }
    void TearDown() override { Gate().Release(); }

    ScratchDirectory m_scratch;
    const std::string m_path = (m_scratch.path() / "tone.wav").string();
};

// Each of its reads comes late, but never as late as the stall interval: the
// open lasts longer than the interval in all and still succeeds.
TEST_F(SourcePace, ASourceThatIsSlowButSteadyOpensAndPlays)
{
    Gate().Hold(m_path, Pace::Slow);
    const MCIDEVICEID id = Open(m_path);
    const int readsOfTheOpen = Gate().PipelineReads();
    Gate().Release();
    ASSERT_NE(id, 0u) << "a source that never stood still for the stall interval was refused";
    EXPECT_GT(readsOfTheOpen, kSlowReads) << "the open needed fewer reads than were slowed: it was never slow";
    EXPECT_NEAR(static_cast<double>(Length(id)), sonvara::test_media::kTestMediaLengthMs, 150.0);
    EXPECT_EQ(Play(id), 0u);
    EXPECT_TRUE(PollUntil([&] { return Position(id) > 0 || !IsPlaying(id); })) << "it does not play";
    Close(id);
}

// Its header is read, then nothing more comes: the open fails as timed out
// once the pipeline has been quiet for the stall interval, well before the
// overall cap.
TEST_F(SourcePace, ASourceThatStallsFailsOnceQuietForTheStallInterval)
{
    Gate().Hold(m_path, Pace::Stalled);
    ::testing::internal::CaptureStderr();
    const MCIDEVICEID id = Open(m_path);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const auto heldSince = Gate().HeldSince();
    const auto droppedAt = Gate().DroppedAt();
    Gate().Release();
    EXPECT_EQ(id, 0u);
    if (id) Close(id);
    EXPECT_NE(errors.find(kGaveUpWaiting), std::string::npos) << errors;
    ASSERT_TRUE(heldSince) << "no read of the pipeline was held";
    ASSERT_TRUE(droppedAt) << "the device never dropped the stalled pipeline";
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(*droppedAt - *heldSince);
    EXPECT_LT(quiet, kStallNoticed) << "given up by the overall cap, not by the stall interval";
    std::printf("the stalled source was dropped %lld ms after its reads stopped\n",
                static_cast<long long>(quiet.count()));
}

// A file that claims far more than it holds.

constexpr std::uint64_t kClaimedBytes = 2'000'000'000;
constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kWavHeaderBytes = 44;
// What the device may read of it to open it: a head and a tail, never the file.
constexpr std::uint64_t kBoundedReadBytes = 16u << 20;

void PutLittleEndian(std::string& bytes, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A PCM WAV header for `dataBytes` of samples, and a file of that size whose
// samples are a hole: silence that takes no room on the disk.
bool WriteSparseWav(const std::string& path, std::uint64_t dataBytes)
{
    const std::uint32_t blockAlign = kChannels * kBitsPerSample / 8;
    std::string header = "RIFF";
    PutLittleEndian(header, dataBytes + kWavHeaderBytes - 8, 4);
    header += "WAVEfmt ";
    PutLittleEndian(header, 16, 4);
    PutLittleEndian(header, 1, 2);
    PutLittleEndian(header, kChannels, 2);
    PutLittleEndian(header, kSampleRate, 4);
    PutLittleEndian(header, kSampleRate * blockAlign, 4);
    PutLittleEndian(header, blockAlign, 2);
    PutLittleEndian(header, kBitsPerSample, 2);
    header += "data";
    PutLittleEndian(header, dataBytes, 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << header;
    return ::truncate(path.c_str(), static_cast<off_t>(kWavHeaderBytes + dataBytes)) == 0;
}

TEST(LargeSources, ASparseWavOfTwoGigabytesOpensReadingOnlyItsEdges)
{
    ScratchDirectory scratch;
    const std::string path = (scratch.path() / "huge.wav").string();
    ASSERT_TRUE(WriteSparseWav(path, kClaimedBytes));
    Gate().Hold(path, Pace::Free);
    const MCIDEVICEID id = Open(path);
    const std::uint64_t bytesRead = Gate().BytesRead();
    Gate().Release();
    EXPECT_LT(bytesRead, kBoundedReadBytes) << "the open read far into the file";
    std::printf("the open read %llu bytes of %llu\n", static_cast<unsigned long long>(bytesRead),
                static_cast<unsigned long long>(kClaimedBytes + kWavHeaderBytes));
    ASSERT_NE(id, 0u) << "a WAV of silence was refused";
    const double claimedMs = static_cast<double>(kClaimedBytes) * 1000.0 / (kSampleRate * kChannels * 2);
    EXPECT_NEAR(static_cast<double>(Length(id)), claimedMs, 1000.0);
    const DWORD middle = Length(id) / 2;
    EXPECT_EQ(SeekTo(id, middle), 0u);
    EXPECT_EQ(Position(id), middle);
    EXPECT_FALSE(IsPlaying(id));
    Close(id);
}

}  // namespace

// An MPEG video stream whose pictures lack the group header that libmpeg2's
// decoder reads for a picture after a sequence header, as damaged streams and
// MPEG-2 that leaves the header out have them, opens and plays to its end,
// from the start and after a seek, with the decoder that MPEG video goes to.
#include "mci_calls.h"
#include "poll_until.h"
#include "temporary_directory.h"
#include "test_media.h"
#include "winapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace sonvara::test_support;
using sonvara::test_media::MediaKind;

constexpr std::array<char, 4> kGroupStartCode{0x00, 0x00, 0x01, static_cast<char>(0xb8)};
constexpr std::size_t kGroupHeaderBytes = 8;

struct Case {
    const char* name;
    bool everyGroup;  // else the first only
};

// The stream's bytes with its group headers (every one, or the first) turned
// into zero bytes, which a video stream may hold between its headers.
std::string WithoutGroupHeaders(std::string bytes, bool everyGroup)
{
    auto at = bytes.begin();
    int leftOut = 0;
    while ((at = std::search(at, bytes.end(), kGroupStartCode.begin(), kGroupStartCode.end())) != bytes.end()) {
        if (bytes.end() - at < static_cast<std::ptrdiff_t>(kGroupHeaderBytes)) break;
        std::fill_n(at, kGroupHeaderBytes, '\0');
        ++leftOut;
        if (!everyGroup) break;
    }
    EXPECT_GT(leftOut, 0) << "the generated stream has no group header";
    return bytes;
}

class MpegWithoutGroupHeaders : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const std::string clean = (m_directory.path() / "clean.mpg").string();
        ASSERT_TRUE(sonvara::test_media::WriteMedia(MediaKind::Mpeg, clean));
        std::ifstream in(clean, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream(m_path, std::ios::binary) << WithoutGroupHeaders(bytes, GetParam().everyGroup);
    }

    TemporaryDirectory m_directory;
    std::string m_path = (m_directory.path() / "groupless.mpg").string();
};

TEST_P(MpegWithoutGroupHeaders, PlaysToItsEndFromTheStartAndAfterASeek)
{
    const MCIDEVICEID id = Open(m_path);
    ASSERT_NE(id, 0U);
    SetMilliseconds(id);
    const DWORD length = Length(id);
    ASSERT_GT(length, 0U);
    EXPECT_TRUE(HasVideo(id));

    EXPECT_EQ(Play(id), 0U);
    EXPECT_TRUE(PollUntil([&] { return !IsPlaying(id); })) << "still playing";
    EXPECT_EQ(Position(id), length);

    EXPECT_EQ(SeekTo(id, length / 2), 0U);
    EXPECT_EQ(Play(id), 0U);
    EXPECT_TRUE(PollUntil([&] { return !IsPlaying(id); })) << "still playing after the seek";
    EXPECT_EQ(Position(id), length);
    Close(id);
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegWithoutGroupHeaders,
                         testing::Values(Case{"FirstGroupHeaderLeftOut", false}, Case{"EveryGroupHeaderLeftOut", true}),
                         [](const testing::TestParamInfo<Case>& testCase) { return std::string(testCase.param.name); });

}  // namespace

// An MPEG video stream whose pictures lack the group header that libmpeg2's
// decoder reads for every picture it shows, as damaged streams and MPEG-2 that
// leaves the header out have them, or that holds a picture of a coding type
// the decoder cannot take, opens and plays to its end, from the start and
// after a seek, with the decoder that MPEG video goes to. Each damage is one
// the damaged-media corpus met.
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
constexpr std::array<char, 4> kPictureStartCode{0x00, 0x00, 0x01, 0x00};
constexpr std::size_t kGroupHeaderBytes = 8;
constexpr std::size_t kGroupMarkerOffset = 5;
constexpr char kGroupMarkerBit = 0x08;
constexpr std::size_t kCodingTypeOffset = 5;
constexpr char kCodingTypeMask = 0x38;
constexpr char kCodingTypeD = 4 << 3;

// Calls `damage` at each place `code` starts (the first only, unless `every`).
template <typename Damage>
void DamageAt(std::string& bytes, const std::array<char, 4>& code, bool every, Damage damage)
{
    int damaged = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), code.begin(), code.end())) != bytes.end() &&
                                  bytes.end() - at >= static_cast<std::ptrdiff_t>(kGroupHeaderBytes);
         ++at) {
        damage(at);
        ++damaged;
        if (!every) break;
    }
    EXPECT_GT(damaged, 0) << "the generated stream has no such header";
}

// Group headers turned into zero bytes, which a video stream may hold between its headers.
std::string WithoutGroupHeaders(std::string bytes, bool every)
{
    DamageAt(bytes, kGroupStartCode, every, [](auto at) { std::fill_n(at, kGroupHeaderBytes, '\0'); });
    return bytes;
}

std::string WithoutTheFirstGroupHeader(std::string bytes) { return WithoutGroupHeaders(std::move(bytes), false); }
std::string WithoutAnyGroupHeader(std::string bytes) { return WithoutGroupHeaders(std::move(bytes), true); }

// The decoder refuses a group header whose marker bit is clear.
std::string WithTheFirstGroupMarkerCleared(std::string bytes)
{
    DamageAt(bytes, kGroupStartCode, false, [](auto at) { at[kGroupMarkerOffset] &= ~kGroupMarkerBit; });
    return bytes;
}

// The first picture's data follows its group header without the picture's own header.
std::string WithTheFirstPictureHeaderLost(std::string bytes)
{
    DamageAt(bytes, kPictureStartCode, false, [](auto at) { *at = static_cast<char>(0xff); });
    return bytes;
}

// The first picture made a D picture, which the decoder cannot take: MPEG-1's
// DC pictures, or a coding type that damage leaves reserved.
std::string WithTheFirstPictureOfCodingTypeD(std::string bytes)
{
    DamageAt(bytes, kPictureStartCode, false, [](auto at) {
        at[kCodingTypeOffset] = static_cast<char>((at[kCodingTypeOffset] & ~kCodingTypeMask) | kCodingTypeD);
    });
    return bytes;
}

struct Case {
    const char* name;
    std::string (*damage)(std::string);
};

class MpegThatLibmpeg2CrashedOn : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const std::string clean = (m_directory.path() / "clean.mpg").string();
        ASSERT_TRUE(sonvara::test_media::WriteMedia(MediaKind::Mpeg, clean));
        std::ifstream in(clean, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream(m_path, std::ios::binary) << GetParam().damage(bytes);
    }

    TemporaryDirectory m_directory;
    std::string m_path = (m_directory.path() / "groupless.mpg").string();
};

TEST_P(MpegThatLibmpeg2CrashedOn, PlaysToItsEndFromTheStartAndAfterASeek)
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

INSTANTIATE_TEST_SUITE_P(Streams, MpegThatLibmpeg2CrashedOn,
                         testing::Values(Case{"FirstGroupHeaderLeftOut", WithoutTheFirstGroupHeader},
                                         Case{"EveryGroupHeaderLeftOut", WithoutAnyGroupHeader},
                                         Case{"GroupHeaderWithoutItsMarkerBit", WithTheFirstGroupMarkerCleared},
                                         Case{"FirstPictureHeaderLost", WithTheFirstPictureHeaderLost},
                                         Case{"FirstPictureOfCodingTypeD", WithTheFirstPictureOfCodingTypeD}),
                         [](const testing::TestParamInfo<Case>& testCase) { return std::string(testCase.param.name); });

}  // namespace

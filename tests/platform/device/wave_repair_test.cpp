// The WAV files that the device serves repaired to GStreamer's parser: which
// ones, what the parser then reads, and damaged headers, which are left to
// the parser's own refusal.
#include "wave_repair.h"
#include "media_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace sonvara::test_media;
using sonvara::gst::RepairedWave;

constexpr std::uint32_t kRateHz = 8000;

// dataBytes is what gets written and declaredDataBytes is what the header claims, so a test can
// make the two disagree. A test that changes the sound's real size must set both, since each
// defaults to 8.
struct WaveBytes {
    bool bigEndian = false;
    std::uint32_t dataBytes = 8;
    std::uint32_t declaredDataBytes = 8;
    std::vector<char> after;  // what follows the sound
};

void Append(std::vector<char>& out, std::uint32_t value, int bytes, bool bigEndian)
{
    if (bigEndian) AppendBigEndian(out, value, bytes);
    else AppendLittleEndian(out, value, bytes);
}

// 16-bit mono: sample i is 0x0100 * i + 2 in the file's byte order.
std::vector<char> Wave(const WaveBytes& wave)
{
    std::vector<char> file;
    AppendText(file, wave.bigEndian ? "RIFX" : "RIFF");
    // The size counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // chunk's header, together 36, plus the declared sound. The bytes in `after` are not counted.
    Append(file, 36 + wave.declaredDataBytes, 4, wave.bigEndian);
    AppendText(file, "WAVEfmt ");
    Append(file, 16, 4, wave.bigEndian);
    Append(file, 1, 2, wave.bigEndian);
    Append(file, 1, 2, wave.bigEndian);
    Append(file, kRateHz, 4, wave.bigEndian);
    Append(file, kRateHz * 2, 4, wave.bigEndian);
    Append(file, 2, 2, wave.bigEndian);
    Append(file, 16, 2, wave.bigEndian);
    AppendText(file, "data");
    Append(file, wave.declaredDataBytes, 4, wave.bigEndian);
    // An odd size is rounded down to whole samples and the next line adds the last byte: 7 gives
    // three samples and then 0x55. The two bytes of a sample differ in most samples, so a missing
    // swap shows.
    for (std::uint32_t i = 0; i < wave.dataBytes / 2; ++i) Append(file, 0x0100 * i + 2, 2, wave.bigEndian);
    if (wave.dataBytes % 2) file.push_back(0x55);
    file.insert(file.end(), wave.after.begin(), wave.after.end());
    return file;
}

class WaveRepair : public testing::Test {
protected:
    // The process id keeps parallel runs apart and the counter keeps the files of one test apart.
    // The path is noted before the write, so TearDown also removes a file that was only partly
    // written.
    std::string Write(const std::vector<char>& bytes)
    {
        const auto path = std::filesystem::temp_directory_path() /
                          ("sonvara-wave-repair-" + std::to_string(::getpid()) + "-" + std::to_string(m_files++));
        m_paths.push_back(path);
        EXPECT_TRUE(WriteBytes(path.string(), bytes));
        return path.string();
    }
    void TearDown() override
    {
        for (const auto& path : m_paths) std::filesystem::remove(path);
    }

    static std::vector<std::uint8_t> ReadAll(const RepairedWave& wave)
    {
        // The buffer is 16 bytes longer than Size(), so a Read that runs past the stated end shows
        // up as a longer result instead of being cut to fit.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wave.Size()) + 16);
        bytes.resize(wave.Read(0, bytes.data(), bytes.size()));
        return bytes;
    }

private:
    int m_files = 0;
    std::vector<std::filesystem::path> m_paths;
};

TEST_F(WaveRepair, FilesThatWavparseReadsReachItAsTheyStand)
{
    // A null result here means there is nothing to repair.
    EXPECT_EQ(RepairedWave::Open(Write(Wave({}))), nullptr) << "ends with the sound";
    EXPECT_EQ(RepairedWave::Open(Write(Wave({.after = {'L', 'I', 'S', 'T', 0, 0, 0, 0}}))), nullptr)
        << "a whole chunk after the sound";
    EXPECT_EQ(RepairedWave::Open(Write(Wave({.dataBytes = 8, .declaredDataBytes = 20, .after = {}}))), nullptr)
        << "cut short: the parser plays what there is";
}

TEST_F(WaveRepair, OddSizedSoundWithItsPadByteIsServedWithoutIt)
{
    // The file is 44 + 7 + 1 = 52 bytes, and the repaired one must be 51.
    const auto wave = RepairedWave::Open(Write(Wave({.dataBytes = 7, .declaredDataBytes = 7, .after = {0}})));
    ASSERT_NE(wave, nullptr);
    const std::vector<std::uint8_t> bytes = ReadAll(*wave);
    ASSERT_EQ(bytes.size(), 44u + 7u);
    EXPECT_EQ(bytes[40], 7);  // the data chunk's size
    // Both sizes in the header must agree with the shortened file: 43 here and 7 in the data
    // chunk. Reading one byte is enough because the low byte comes first.
    EXPECT_EQ(bytes[4], 36 + 7);
    EXPECT_EQ(bytes.back(), 0x55) << "the last byte is the sound's, not the pad";
}

TEST_F(WaveRepair, StrayBytesAfterTheSoundAreLeftOut)
{
    // Three bytes cannot hold the eight-byte header of another chunk.
    const auto wave = RepairedWave::Open(Write(Wave({.after = {1, 2, 3}})));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->Size(), 44u + 8u);
}

TEST_F(WaveRepair, BigEndianFileIsServedLittleEndianFromAnyOffset)
{
    const auto wave = RepairedWave::Open(Write(Wave({.bigEndian = true, .after = {}})));
    ASSERT_NE(wave, nullptr);
    const std::vector<std::uint8_t> plain = ReadAll(*wave);
    ASSERT_EQ(plain.size(), 44u + 8u);
    // The same defaults written in little-endian order give the whole expected file, so header
    // fields and samples are compared together.
    const std::vector<char> expected = Wave({});
    EXPECT_EQ(std::vector<std::uint8_t>(expected.begin(), expected.end()), plain);
    // A read that starts inside a sample still gets that sample's reversed bytes.
    for (std::uint64_t from = 40; from < plain.size(); ++from) {
        std::uint8_t byte = 0;
        // Offset 45 is the high byte of the first sample, 0x0002. It is 0x00 when served, but lies
        // at offset 44 in the big-endian source.
        ASSERT_EQ(wave->Read(from, &byte, 1), 1u) << from;
        EXPECT_EQ(byte, plain[from]) << from;
    }
    std::uint8_t past = 0;
    EXPECT_EQ(wave->Read(wave->Size(), &past, 1), 0u);
}

TEST_F(WaveRepair, DamagedHeadersAreLeftToTheParser)
{
    // Undamaged, this big-endian file would be repaired, so a null result for a piece of it comes
    // from the damage.
    const std::vector<char> whole = Wave({.bigEndian = true, .after = {}});
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Case> cases{
        {"empty", {}},
        {"only the magic", {'R', 'I', 'F', 'X'}},
        {"cut inside the format chunk", std::vector<char>(whole.begin(), whole.begin() + 26)},
        {"no data chunk", std::vector<char>(whole.begin(), whole.begin() + 36)},
    };
    std::vector<char> dataFirst;
    AppendText(dataFirst, "RIFXxxxxWAVEdata");
    AppendBigEndian(dataFirst, 2, 4);
    AppendText(dataFirst, "ab");
    cases.push_back({"the sound before its format", dataFirst});
    // With a size of 0xFFFFFFFF, adding the eight header bytes in 32 bits would wrap round to 7,
    // so the size has to be compared with the file without that overflow.
    std::vector<char> hugeChunk(whole.begin(), whole.begin() + 12);
    AppendText(hugeChunk, "LIST");
    AppendBigEndian(hugeChunk, 0xFFFFFFFF, 4);
    cases.push_back({"a chunk larger than the file", hugeChunk});
    // The format body is 4 bytes, too few for the 16 that Wave writes, and a data chunk follows it
    // so that the missing-data case is not what gets tested.
    std::vector<char> tinyFormat(whole.begin(), whole.begin() + 12);
    AppendText(tinyFormat, "fmt ");
    AppendBigEndian(tinyFormat, 4, 4);
    AppendText(tinyFormat, "abcddata");
    AppendBigEndian(tinyFormat, 0, 4);
    cases.push_back({"a format chunk too small", tinyFormat});
    for (const Case& c : cases) EXPECT_EQ(RepairedWave::Open(Write(c.bytes)), nullptr) << c.what;
    EXPECT_EQ(RepairedWave::Open(std::filesystem::temp_directory_path().string()), nullptr) << "a directory";
    EXPECT_EQ(RepairedWave::Open("/nonexistent/sonvara.wav"), nullptr) << "a missing file";
}

}  // namespace

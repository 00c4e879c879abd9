// The containers told from a file's head, and that an Ogg, AVI or MPEG open then
// loads no type finder: each case runs in a process of its own, since a
// plugin once loaded stays.
#include "container_sniff.h"
#include "case_name.h"
#include "mci_calls.h"
#include "winapi.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace sonvara::test_support;
using sonvara::gst::SniffContainerCaps;

struct HeadCase {
    const char* name;
    std::string head;
    std::optional<std::string> caps;
};

class ContainerSniff : public testing::TestWithParam<HeadCase> {};

TEST_P(ContainerSniff, TellsOnlyTheHeadsItKnows)
{
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / GetParam().name;
    std::ofstream(path, std::ios::binary) << GetParam().head;
    EXPECT_EQ(SniffContainerCaps(path.c_str()), GetParam().caps) << GetParam().name;
    std::filesystem::remove(path);
}

const std::string kSize("\x24\x08\x00\x00", 4);

INSTANTIATE_TEST_SUITE_P(
    Heads, ContainerSniff,
    testing::Values(HeadCase{"Wave", "RIFF" + kSize + "WAVEfmt ", "audio/x-wav"},
                    HeadCase{"Avi", "RIFF" + kSize + "AVI LIST", "video/x-msvideo"},
                    HeadCase{"Ogg", std::string("OggS\0\x02", 6), "application/ogg"},
                    HeadCase{"Mpeg2Pack", std::string("\0\0\x01\xba\x44\0", 6),
                             "video/mpeg, systemstream=(boolean)true, mpegversion=(int)2"},
                    HeadCase{"Mpeg1Pack", std::string("\0\0\x01\xba\x21\0", 6),
                             "video/mpeg, systemstream=(boolean)true, mpegversion=(int)1"},
                    // Searched as before: big-endian waves, MIDI in RIFF, other RIFF forms, cut heads.
                    HeadCase{"Rifx", "RIFX" + kSize + "WAVEfmt ", std::nullopt},
                    HeadCase{"Rmid", "RIFF" + kSize + "RMIDdata", std::nullopt},
                    HeadCase{"Webp", "RIFF" + kSize + "WEBPVP8 ", std::nullopt},
                    HeadCase{"CutWave", "RIFF" + kSize + "WAV", std::nullopt}, HeadCase{"Empty", "", std::nullopt},
                    HeadCase{"Mp3", "ID3\x04", std::nullopt},
                    // A pack start code alone, or one whose field is of neither layout.
                    HeadCase{"CutPack", std::string("\0\0\x01\xba", 4), std::nullopt},
                    HeadCase{"OddPack", std::string("\0\0\x01\xba\0\0", 6), std::nullopt},
                    HeadCase{"VideoSequence", std::string("\0\0\x01\xb3\x0b\0", 6), std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ContainerSniff, MissingFileIsSearchedAsBefore)
{
    EXPECT_EQ(SniffContainerCaps("/nonexistent/x.wav"), std::nullopt);
}

// A head that sends the file straight to a demuxer leaves that demuxer to
// refuse what follows it.
TEST(ContainerSniff, TextAfterAPackHeaderFailsToOpen)
{
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "text.mpg";
    std::string bytes("\0\0\x01\xba\x44\0\x04\0\x04\x01\x01\x89\xc3\xf8", 14);
    for (int line = 0; line < 4096; ++line) bytes += "This is plain text, not a medium.\n";
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(Open(path.string()), 0u);
    std::filesystem::remove(path);
}

std::string MediaFile(const std::string& name)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / name).string();
}

bool TypeFindersLoaded()
{
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), "typefindfunctions");
    if (!plugin) return false;
    const bool loaded = gst_plugin_is_loaded(plugin);
    gst_object_unref(plugin);
    return loaded;
}

class KnownContainerOpen : public testing::TestWithParam<const char*> {};

TEST_P(KnownContainerOpen, PlaysWithoutTypeSearch)
{
    const std::string path = MediaFile(GetParam());
    const MCIDEVICEID id = Open(path);
    ASSERT_NE(id, 0u) << path;
    EXPECT_GT(Length(id), 0u);
    ASSERT_EQ(Play(id), 0u);
    EXPECT_FALSE(TypeFindersLoaded()) << GetParam() << ": the type finders were loaded";
    Close(id);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KnownContainerOpen, testing::Values("tone.ogg", "clip.avi", "clip.mpg"),
                         [](const auto& param) { return sonvara::test::CamelCaseName(param.param); });

}  // namespace

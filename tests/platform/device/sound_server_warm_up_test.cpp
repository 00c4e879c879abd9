// The open's automatic sink plays over the connection that the warm-up beside
// it holds: the sound server sees one client of this process, made before the
// open, where without it the open would connect twice. Where
// SONVARA_AUDIO_SINK names the sink, the warm-up connects nothing.
#include "decoder_ranks.h"
#include "mci_calls.h"
#include "poll_until.h"
#include "scoped_variable.h"
#include "sinks.h"
#include "sound_server.h"
#include "temporary_directory.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sonvara::test_support;
using sonvara::test_media::MediaKind;

// Checks how many connections this process makes to a private sound server. The fixture runs the
// server from a temporary directory and points PULSE_SERVER at it; a helper asks it through pactl
// for its clients and keeps those carrying this process's id. The cases compare these lists around
// the warm-up, the open, playing and the close.
constexpr auto kServerDeadline = std::chrono::seconds(20);

// The indexes of the sound server's clients that this process opened.
std::vector<int> ClientsOfThisProcess(const SoundServer& server)
{
    const std::string command = "pactl -s " + server.Address() + " list clients 2>/dev/null";
    // A pipe that cannot be opened gives an empty list, just as no clients do.
    FILE* output = ::popen(command.c_str(), "r");
    if (!output) return {};
    std::string text;
    char chunk[4096];
    while (const std::size_t read = std::fread(chunk, 1, sizeof chunk, output)) text.append(chunk, read);
    ::pclose(output);

    // The quotes make the whole id match: process 123 is not found in "1234".
    const std::string ownProcess = "application.process.id = \"" + std::to_string(::getpid()) + "\"";
    std::vector<int> clients;
    int client = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The prefix is eight characters long, so "Client #42" gives 42, which then holds for the
        // property lines below it.
        if (line.rfind("Client #", 0) == 0) client = std::stoi(line.substr(8));
        if (line.find(ownProcess) != std::string::npos) clients.push_back(client);
    }
    return clients;
}

class SoundServerWarmUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sonvara::gst::StartGStreamer());
        // A server that has ended also stops the wait, so its failure shows at once and not after
        // the full deadline.
        ASSERT_TRUE(PollUntil([this] { return !m_server.Running() || m_server.Listening(); }, kServerDeadline))
            << "the sound server did not start";
        ASSERT_TRUE(m_server.Running()) << "the sound server ended; see "
                                        << (m_directory.path() / "server" / "pulseaudio.log");
        ASSERT_TRUE(sonvara::test_media::WriteMedia(MediaKind::Wav, m_wav));
    }

    // The order matters: the server needs the directory and the variable needs the server's
    // address; destruction runs the other way.
    TemporaryDirectory m_directory;
    SoundServer m_server{m_directory.path() / "server"};
    ScopedVariable m_serverAddress{"PULSE_SERVER", m_server.Address().c_str()};
    ScopedVariable m_silentVideo{"SONVARA_VIDEO_SINK", "fakesink"};
    std::string m_wav = (m_directory.path() / sonvara::test_media::MediaFileName(MediaKind::Wav)).string();
};

TEST_F(SoundServerWarmUpTest, TheOpensSinkSharesTheConnectionAndLetsItGoAtClose)
{
    const ScopedVariable automaticSink("SONVARA_AUDIO_SINK", "");
    // Held in an optional so that the case can end it while the device is still open.
    std::optional<sonvara::gst::SoundServerWarmUp> warmUp(std::in_place);
    std::vector<int> warm;
    ASSERT_TRUE(PollUntil([&] { return !(warm = ClientsOfThisProcess(m_server)).empty(); }, kServerDeadline))
        << "the warm-up made no connection";
    ASSERT_EQ(warm.size(), 1U);

    const MCIDEVICEID id = Open(m_wav);
    ASSERT_NE(id, 0U);
    // Comparing indexes, not counts, also catches a connection that was replaced by a new one.
    EXPECT_EQ(ClientsOfThisProcess(m_server), warm) << "the open connected on its own";
    // From here on only the device can keep the connection alive.
    warmUp.reset();
    EXPECT_EQ(Play(id), 0U);
    EXPECT_TRUE(PollUntil([&] { return Position(id) > 0; }));
    EXPECT_EQ(ClientsOfThisProcess(m_server), warm) << "the device's sink lost the connection";

    Close(id);
    EXPECT_TRUE(PollUntil([&] { return ClientsOfThisProcess(m_server).empty(); }, kServerDeadline))
        << "a connection outlived the device and the warm-up";
}

TEST_F(SoundServerWarmUpTest, ANamedSinkLeavesTheServerAlone)
{
    const ScopedVariable namedSink("SONVARA_AUDIO_SINK", "fakesink sync=true");
    const sonvara::gst::SoundServerWarmUp warmUp;
    const MCIDEVICEID id = Open(m_wav);
    ASSERT_NE(id, 0U);
    EXPECT_TRUE(ClientsOfThisProcess(m_server).empty());
    Close(id);
}

}  // namespace

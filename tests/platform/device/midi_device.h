// The MIDI device as the tests drive it: a file opened for the length of a
// scope, a scratch folder per test, and the sound rendered after an action.
#pragma once

#include "mci_calls.h"
#include "poll_until.h"
#include "scoped_variable.h"
#include "sound_capture.h"
#include "temporary_directory.h"
#include "winapi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace sonvara::midi_test {

using namespace sonvara::test_support;
namespace fs = std::filesystem;

constexpr auto kPlayDeadline = std::chrono::seconds(10);
constexpr auto kPollPeriod = std::chrono::milliseconds(5);
constexpr const char* kAudioSinkVariable = "SONVARA_AUDIO_SINK";

inline std::span<const std::uint8_t> AsBytes(const std::vector<char>& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

class OpenMidi {
public:
    explicit OpenMidi(const std::string& path) : m_id(Open(path)) {}
    ~OpenMidi()
    {
        if (m_id) Simple(m_id, MCI_CLOSE);
    }
    OpenMidi(const OpenMidi&) = delete;
    OpenMidi& operator=(const OpenMidi&) = delete;
    MCIDEVICEID id() const { return m_id; }

    // Plays on until the device stops by itself; false when its position stops
    // moving for kPlayDeadline before that.
    bool PlayToTheEnd() const
    {
        Simple(m_id, MCI_PLAY);
        return sonvara::test_support::PollWhileMoving([&] { return Status(m_id, MCI_STATUS_MODE) != MCI_MODE_PLAY; },
                                                      [&] { return Status(m_id, MCI_STATUS_POSITION); }, kPlayDeadline);
    }

private:
    MCIDEVICEID m_id = 0;
};

class MidiFiles : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.path() / name).string(); }

    TemporaryDirectory m_dir;
};

class MidiSeekSound : public MidiFiles {
protected:
    // The sound the device renders after `action`, written as fast as it can.
    std::vector<std::int16_t> Heard(const std::string& media, const std::function<void(MCIDEVICEID)>& action)
    {
        const std::string capture = PathOf("capture.raw");
        fs::remove(capture);
        {
            const ScopedVariable sink(
                kAudioSinkVariable, sonvara::e2e::CaptureConversion("filesink sync=false location=" + capture).c_str());
            OpenMidi device(media);
            EXPECT_NE(device.id(), 0u);
            if (device.id()) {
                action(device.id());
                EXPECT_TRUE(device.PlayToTheEnd());
            }
        }
        return sonvara::e2e::ReadSamples(capture);
    }
};

}  // namespace sonvara::midi_test

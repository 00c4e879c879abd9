/*
 * Takes one DeviceSession through a fixed series of commands and compares its position and playing
 * state with what the step should have left. A mismatch is noted on the session and the sequence
 * goes on, so a run can gather several violations before RunContractSequence copies them into its
 * result. The steps build on one another: the seeks follow a moment of play, and the play-through
 * starts from a stopped device.
 */
#include "contract_sequence.h"

#include "poll_until.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace sonvara::reliability {
namespace {

constexpr double kMomentOfPlayMs = 250;
constexpr DWORD kPlayThroughTailMs = 300;
constexpr double kPlayThroughDeadlineMs = kCommandBoundMs + 5000;
constexpr DWORD kPastTheLengthMs = 1000;

void ExpectStoppedAt(DeviceSession& device, DWORD expectedMs, const char* after)
{
    const DWORD position = device.Position();
    const bool playing = device.IsPlaying();
    if (playing || position != expectedMs) {
        std::ostringstream text;
        text << "after " << after << ": " << (playing ? "playing" : "stopped") << " at " << position
             << " ms, expected stopped at " << expectedMs << " ms";
        device.NoteViolation(text.str());
    }
}

void PlayForAMoment(DeviceSession& device, DWORD lengthMs)
{
    device.Play();
    // The return value is dropped: a long medium is still playing after 250 ms, a short one may
    // have stopped by itself, and the seek that follows must leave either one stopped.
    PlayUntilStopped(device, lengthMs, kMomentOfPlayMs);
}

void SeekEverywhere(DeviceSession& device, DWORD lengthMs)
{
    device.SeekToStart();
    ExpectStoppedAt(device, 0, "seek to start");
    device.SeekTo(lengthMs / 2);
    ExpectStoppedAt(device, lengthMs / 2, "seek to the middle");
    device.SeekTo(lengthMs);
    ExpectStoppedAt(device, lengthMs, "seek to the length");
    // Saturates instead of adding, because a length above UINT32_MAX - 1000 would wrap round and
    // turn the request into a seek near the start.
    const DWORD pastTheLength = lengthMs > UINT32_MAX - kPastTheLengthMs ? UINT32_MAX : lengthMs + kPastTheLengthMs;
    device.SeekTo(pastTheLength);
    ExpectStoppedAt(device, lengthMs, "seek past the length");
    device.SeekTo(UINT32_MAX);
    ExpectStoppedAt(device, lengthMs, "seek to the largest position");
}

Ending PlayThroughTheLastPart(DeviceSession& device, DWORD lengthMs)
{
    // A 1000 ms medium is started at 700; one of 200 ms is played whole, since the min keeps the
    // unsigned subtraction from going below 0.
    const DWORD from = lengthMs - std::min(lengthMs, kPlayThroughTailMs);
    device.SeekTo(from);
    ExpectStoppedAt(device, from, "seek before the end");
    device.Play();
    if (!PlayUntilStopped(device, lengthMs, kPlayThroughDeadlineMs)) {
        device.NoteViolation("still playing long after the last part of the medium was started");
        device.Stop();
        return Ending::Stopped;
    }
    // Read afresh after the wait, as the last poll took its position before it saw the device
    // stopped. Stopping short is reported as an ending and not as a violation.
    const DWORD position = device.Position();
    if (position != lengthMs) {
        return Ending::Stopped;
    }
    device.Play();
    ExpectStoppedAt(device, lengthMs, "play at the end");
    return Ending::AtLength;
}

}  // namespace

bool PlayUntilStopped(DeviceSession& device, DWORD lengthMs, double deadlineMs)
{
    return test_support::PollUntil(
        [&] {
            const DWORD position = device.Position();
            const bool playing = device.IsPlaying();
            if (position > lengthMs) {
                std::ostringstream text;
                text << "position " << position << " ms above the length " << lengthMs << " ms while "
                     << (playing ? "playing" : "stopped");
                device.NoteViolation(text.str());
            }
            return !playing;
        },
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(deadlineMs)));
}

SequenceResult RunContractSequence(const std::string& path)
{
    SequenceResult result;
    DeviceSession device;
    result.opened = device.Open(path);
    if (result.opened) {
        result.lengthMs = device.Length();
        ExpectStoppedAt(device, 0, "open");
        PlayForAMoment(device, result.lengthMs);
        SeekEverywhere(device, result.lengthMs);
        device.Stop();
        result.ending = PlayThroughTheLastPart(device, result.lengthMs);
        device.Stop();
        device.Close();
    }
    result.slowest = device.Slowest();
    result.violations = device.Violations();
    return result;
}

}  // namespace sonvara::reliability

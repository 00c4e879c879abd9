// One file through the real device the way the player uses it: open, length,
// a moment of play, seeks to the start, the middle, the length and past it,
// stop, a play-through of the last part, play at the end, close. Checks the
// contract the player relies on at every step.
#pragma once

#include "device_session.h"

#include <string>
#include <vector>

namespace sonvara::reliability {

enum class Ending {
    None,      // not opened
    AtLength,  // the play-through stopped by itself exactly at the length
    Stopped,   // it stopped below the length (a stream error halts the device where it was)
};

struct SequenceResult {
    bool opened = false;
    DWORD lengthMs = 0;
    Ending ending = Ending::None;
    CommandTiming slowest;
    std::vector<std::string> violations;
};

SequenceResult RunContractSequence(const std::string& path);

// Plays until the device stops by itself or `deadlineMs` passes; checks that
// the position never goes above the length meanwhile. False when it is still
// playing at the deadline.
bool PlayUntilStopped(DeviceSession& device, DWORD lengthMs, double deadlineMs);

}  // namespace sonvara::reliability

// The media commands of one device, each timed against the bound it must
// answer within; whatever breaks the device's contract is noted, not thrown.
#pragma once

#include "progress_watch.h"
#include "winapi.h"

#include <string>
#include <vector>

namespace sonvara::reliability {

// The device's own bounds, with room for a busy machine: an open gives up at
// the overall cap; a seek answers within the pause's and the seek's share of
// a command's time, and a play or a seek after a pipeline error opens anew.
inline constexpr double kBoundSlackMs = 5000;
inline constexpr double kOpenBoundMs = gst::kProgressCapNs / GST_MSECOND + kBoundSlackMs;
inline constexpr double kCommandBoundMs = kOpenBoundMs + 2.0 * gst::kCommandAnswerNs / GST_MSECOND;

struct CommandTiming {
    std::string command;
    double ms = 0;
};

class DeviceSession {
public:
    DeviceSession() = default;
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // True when a device was opened (and its time format set to milliseconds).
    bool Open(const std::string& path);
    MCIDEVICEID Id() const { return m_device; }

    DWORD Length();
    DWORD Position();
    bool IsPlaying();
    void Play();
    void Stop();
    void SeekToStart();
    void SeekTo(DWORD targetMs);
    void Close();

    const CommandTiming& Slowest() const { return m_slowest; }
    const std::vector<std::string>& Violations() const { return m_violations; }
    void NoteViolation(std::string text) { m_violations.push_back(std::move(text)); }

private:
    MCIERROR Send(const char* command, UINT message, DWORD_PTR flags, void* block, double boundMs);
    DWORD StatusItem(const char* command, DWORD item);

    MCIDEVICEID m_device = 0;
    CommandTiming m_slowest;
    std::vector<std::string> m_violations;
};

}  // namespace sonvara::reliability

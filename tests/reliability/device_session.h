// The media commands of one device, each timed against the bound it must
// answer within; whatever breaks the device's contract is noted, not thrown.
#pragma once

#include "winapi.h"

#include <string>
#include <vector>

namespace sonvara::reliability {

// An open prerolls the file (at most 5 s) and seeks to its start (2 s); a play
// or a seek after a pipeline error builds it anew, with the same waits.
inline constexpr double kOpenBoundMs = 10000;
inline constexpr double kCommandBoundMs = 10000;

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

// A recording stand-in for the media commands, for unit tests of the dialog's
// logic: it provides mciSendCommandA, keeps every command with the block fields
// that matter, and answers opens and status queries from a script.
#pragma once

#include <deque>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

#include "winapi.h"

namespace sonvara::test {

// One command as it was sent. Fields of blocks the command does not carry stay 0.
struct RecordedCommand {
    MCIDEVICEID device = 0;
    UINT command = 0;
    DWORD_PTR flags = 0;
    bool hasBlock = false;

    // MCI_OPEN
    MCIDEVICEID openDeviceIdIn = 0;
    bool elementNameNull = true;
    std::string elementName;
    bool deviceTypeNull = true;
    bool aliasNull = true;
    // MCI_SET
    DWORD timeFormat = 0;
    // MCI_STATUS
    DWORD statusItem = 0;
    // MCI_SEEK with MCI_TO
    DWORD seekTo = 0;
    // MCI_PLAY
    DWORD playFrom = 0;
    DWORD playTo = 0;

    bool operator==(const RecordedCommand&) const = default;
};

// The commands exactly as the player's ten operations send them.
RecordedCommand OpenElement(const std::string& path);
RecordedCommand SetTimeFormatMs(MCIDEVICEID device);
RecordedCommand StatusLength(MCIDEVICEID device);
RecordedCommand StatusPosition(MCIDEVICEID device);
RecordedCommand StatusMode(MCIDEVICEID device);
RecordedCommand Play(MCIDEVICEID device);
RecordedCommand Stop(MCIDEVICEID device);
RecordedCommand SeekToStart(MCIDEVICEID device);
RecordedCommand SeekTo(MCIDEVICEID device, DWORD positionMs);
RecordedCommand Close(MCIDEVICEID device);

std::string Describe(const RecordedCommand& command);
void PrintTo(const RecordedCommand& command, std::ostream* out);

// The script and the log. One recorder serves the whole test program; Reset()
// before each test.
class MciRecorder {
public:
    static MciRecorder& Instance();

    void Reset();
    // Reset, then every open gives `device` for a medium of `lengthMs`.
    void ResetWithMedium(MCIDEVICEID device, DWORD lengthMs);

    // Answers: an open gives `device` (0: the open fails) until changed.
    void SetOpenDevice(MCIDEVICEID device) { m_openDevice = device; }
    void SetLength(DWORD lengthMs) { m_lengthMs = lengthMs; }
    // Standing answers, used once the queue of that item is empty.
    void SetPosition(DWORD positionMs) { m_positionMs = positionMs; }
    void SetMode(DWORD mode) { m_mode = mode; }
    // Answers for the next queries, one each, before the standing answer.
    void QueuePositions(std::initializer_list<DWORD> positionsMs);
    void QueueModes(std::initializer_list<DWORD> modes);
    void SetResult(MCIERROR result) { m_result = result; }

    const std::vector<RecordedCommand>& Commands() const { return m_commands; }
    void ClearCommands() { m_commands.clear(); }

    MCIERROR Receive(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param);

private:
    DWORD NextStatusAnswer(DWORD item);

    MCIDEVICEID m_openDevice = 0;
    DWORD m_lengthMs = 0;
    DWORD m_positionMs = 0;
    DWORD m_mode = MCI_MODE_STOP;
    std::deque<DWORD> m_queuedPositionsMs;
    std::deque<DWORD> m_queuedModes;
    MCIERROR m_result = 0;
    std::vector<RecordedCommand> m_commands;
};

inline MciRecorder& Recorder() { return MciRecorder::Instance(); }

}  // namespace sonvara::test

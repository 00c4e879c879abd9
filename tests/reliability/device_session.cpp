/*
 * Sends the commands of one media device and times each of them. Every command goes through Send,
 * which addresses m_device, so Open must succeed before the others mean anything. The slowest
 * timing and the violations outlive Close and a later Open, so they cover the session's whole
 * life.
 */
#include "device_session.h"

#include <chrono>
#include <sstream>

namespace sonvara::reliability {

DeviceSession::~DeviceSession() { Close(); }

MCIERROR DeviceSession::Send(const char* command, UINT message, DWORD_PTR flags, void* block, double boundMs)
{
    const auto start = std::chrono::steady_clock::now();
    const MCIERROR result = mciSendCommandA(m_device, message, flags, reinterpret_cast<DWORD_PTR>(block));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > m_slowest.ms) {
        m_slowest = {command, ms};
    }
    // Taking exactly the bound still passes; a late answer is only recorded, and its result is
    // returned as usual.
    if (ms > boundMs) {
        std::ostringstream text;
        text << command << " took " << ms << " ms, over its bound of " << boundMs << " ms";
        m_violations.push_back(text.str());
    }
    return result;
}

bool DeviceSession::Open(const std::string& path)
{
    // Leaves m_device at 0, so the open below is not addressed to the previous device.
    Close();
    MCI_OPEN_PARMSA open{};
    open.lpstrElementName = path.c_str();
    Send("open", MCI_OPEN, MCI_OPEN_ELEMENT, &open, kOpenBoundMs);
    // Success is judged by the ID, not the result code: the zeroed block reads 0 if no ID was
    // written.
    m_device = open.wDeviceID;
    if (m_device == 0) {
        return false;
    }
    // Length, Position and SeekTo count in this unit.
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    Send("set time format", MCI_SET, MCI_SET_TIME_FORMAT, &set, kCommandBoundMs);
    return true;
}

DWORD DeviceSession::StatusItem(const char* command, DWORD item)
{
    // Zeroed, so a query that fails without writing an answer reads as 0, which IsPlaying takes as
    // not playing.
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    Send(command, MCI_STATUS, MCI_STATUS_ITEM, &status, kCommandBoundMs);
    return static_cast<DWORD>(status.dwReturn);
}

DWORD DeviceSession::Length() { return StatusItem("status length", MCI_STATUS_LENGTH); }

DWORD DeviceSession::Position() { return StatusItem("status position", MCI_STATUS_POSITION); }

bool DeviceSession::IsPlaying() { return StatusItem("status mode", MCI_STATUS_MODE) == MCI_MODE_PLAY; }

void DeviceSession::Play()
{
    MCI_PLAY_PARMS play{};
    Send("play", MCI_PLAY, 0, &play, kCommandBoundMs);
}

void DeviceSession::Stop()
{
    MCI_GENERIC_PARMS stop{};
    Send("stop", MCI_STOP, 0, &stop, kCommandBoundMs);
}

void DeviceSession::SeekToStart()
{
    MCI_SEEK_PARMS seek{};
    Send("seek to start", MCI_SEEK, MCI_SEEK_TO_START, &seek, kCommandBoundMs);
}

void DeviceSession::SeekTo(DWORD targetMs)
{
    MCI_SEEK_PARMS seek{};
    seek.dwTo = targetMs;
    Send("seek", MCI_SEEK, MCI_TO, &seek, kCommandBoundMs);
}

void DeviceSession::Close()
{
    if (m_device == 0) {
        return;
    }
    MCI_GENERIC_PARMS close{};
    Send("close", MCI_CLOSE, 0, &close, kCommandBoundMs);
    // Cleared whatever the close returned, so a second Close, such as the destructor's, sends
    // nothing.
    m_device = 0;
}

}  // namespace sonvara::reliability

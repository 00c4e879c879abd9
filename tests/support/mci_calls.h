// The media commands the device tests send, each with its parameter block.
#pragma once

#include <string>

#include "winapi.h"

namespace sonvara::test_support {

// The device the open left in its block: 0 when it failed.
inline MCIDEVICEID Open(const std::string& path)
{
    MCI_OPEN_PARMSA block{};
    block.lpstrElementName = path.c_str();
    mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&block));
    return block.wDeviceID;
}

inline MCIERROR SetMilliseconds(MCIDEVICEID id)
{
    MCI_SET_PARMS block{};
    block.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    return mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&block));
}

inline DWORD Status(MCIDEVICEID id, DWORD item)
{
    MCI_STATUS_PARMS block{};
    block.dwItem = item;
    mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&block));
    return static_cast<DWORD>(block.dwReturn);
}

inline DWORD Length(MCIDEVICEID id) { return Status(id, MCI_STATUS_LENGTH); }
inline DWORD Position(MCIDEVICEID id) { return Status(id, MCI_STATUS_POSITION); }
inline bool IsPlaying(MCIDEVICEID id) { return Status(id, MCI_STATUS_MODE) == MCI_MODE_PLAY; }

// Whether the device shows a picture; false when it does not answer.
inline bool HasVideo(MCIDEVICEID id)
{
    MCI_GETDEVCAPS_PARMS block{};
    block.dwItem = MCI_GETDEVCAPS_HAS_VIDEO;
    const MCIERROR result =
        mciSendCommandA(id, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, reinterpret_cast<DWORD_PTR>(&block));
    return result == 0 && block.dwReturn != 0;
}

// A command whose block carries nothing but the callback.
inline MCIERROR Simple(MCIDEVICEID id, UINT command, DWORD_PTR flags = 0)
{
    MCI_GENERIC_PARMS block{};
    return mciSendCommandA(id, command, flags, reinterpret_cast<DWORD_PTR>(&block));
}

inline MCIERROR Play(MCIDEVICEID id) { return Simple(id, MCI_PLAY); }
inline MCIERROR Stop(MCIDEVICEID id) { return Simple(id, MCI_STOP); }
inline MCIERROR SeekToStart(MCIDEVICEID id) { return Simple(id, MCI_SEEK, MCI_SEEK_TO_START); }
inline MCIERROR Close(MCIDEVICEID id) { return Simple(id, MCI_CLOSE); }

inline MCIERROR SeekTo(MCIDEVICEID id, DWORD targetMs)
{
    MCI_SEEK_PARMS block{};
    block.dwTo = targetMs;
    return mciSendCommandA(id, MCI_SEEK, MCI_TO, reinterpret_cast<DWORD_PTR>(&block));
}

}  // namespace sonvara::test_support

/*
 * Wraps the MCI command interface in one function per operation. Each call fills a zeroed
 * parameter block on its own stack, passes its address through BlockParam and sends it with
 * mciSendCommandA. Status queries share StatusItem, and commands with no parameters of their own
 * share SendWithGenericBlock. The identifier that MediaOpenElement returns is what the other
 * functions take as their device.
 */
#include "playback/media_commands.h"

namespace {

// Takes the block by reference so that the address is that of the caller's own object, into which
// MCI writes its results.
template <typename Block>
DWORD_PTR BlockParam(Block& block)
{
    return reinterpret_cast<DWORD_PTR>(&block);
}

DWORD StatusItem(MCIDEVICEID device, DWORD item)
{
    // A query that cannot answer leaves the zero it started with.
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, BlockParam(status));
    return static_cast<DWORD>(status.dwReturn);
}

void SendWithGenericBlock(MCIDEVICEID device, UINT command, DWORD_PTR flags)
{
    MCI_GENERIC_PARMS generic{};
    mciSendCommandA(device, command, flags, BlockParam(generic));
}

}  // namespace

MCIDEVICEID MediaOpenElement(LPCSTR path)
{
    MCI_OPEN_PARMSA open{};
    open.wDeviceID = 0;
    // Without a device type, MCI chooses the device by the file name's extension.
    open.lpstrDeviceType = nullptr;
    open.lpstrElementName = path;
    open.lpstrAlias = nullptr;
    const MCIERROR result = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, BlockParam(open));
    // Some media layers (Wine's) leave an identifier in the block of an open that failed.
    return result == 0 ? open.wDeviceID : 0;
}

void MediaSetTimeFormatMilliseconds(MCIDEVICEID device)
{
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    mciSendCommandA(device, MCI_SET, MCI_SET_TIME_FORMAT, BlockParam(set));
}

DWORD MediaStatusLength(MCIDEVICEID device) { return StatusItem(device, MCI_STATUS_LENGTH); }
DWORD MediaStatusPosition(MCIDEVICEID device) { return StatusItem(device, MCI_STATUS_POSITION); }
DWORD MediaStatusMode(MCIDEVICEID device) { return StatusItem(device, MCI_STATUS_MODE); }

void MediaPlay(MCIDEVICEID device)
{
    MCI_PLAY_PARMS play{};
    // With neither MCI_FROM nor MCI_TO, playing runs from the current position to the end.
    mciSendCommandA(device, MCI_PLAY, 0, BlockParam(play));
}

void MediaStop(MCIDEVICEID device) { SendWithGenericBlock(device, MCI_STOP, 0); }
void MediaSeekToStart(MCIDEVICEID device) { SendWithGenericBlock(device, MCI_SEEK, MCI_SEEK_TO_START); }

void MediaSeekTo(MCIDEVICEID device, DWORD positionMs)
{
    MCI_SEEK_PARMS seek{};
    seek.dwTo = positionMs;
    // MCI_TO marks dwTo as filled in; it counts milliseconds only once
    // MediaSetTimeFormatMilliseconds has been sent.
    mciSendCommandA(device, MCI_SEEK, MCI_TO, BlockParam(seek));
}

void MediaClose(MCIDEVICEID device) { SendWithGenericBlock(device, MCI_CLOSE, 0); }

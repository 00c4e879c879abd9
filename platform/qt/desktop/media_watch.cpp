/*
 * Keeps one Medium in step with the device by looking at media commands after they have been
 * answered. An open replaces the medium, a close empties it, and after other commands to that
 * device its mode is asked afresh. Listeners are then called, in the order they were added, if the
 * device or its playing state changed or a seek succeeded.
 */
#include "media_watch.h"

#include <QDir>
#include <QFile>

namespace sonvara::qt {
namespace {

// A failed query gives 0 as well, so callers cannot tell it from a true position or length of 0.
DWORD Status(MCIDEVICEID device, DWORD item)
{
    MCI_STATUS_PARMS block{};
    block.dwItem = item;
    const MCIERROR result = mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&block));
    return result == 0 ? static_cast<DWORD>(block.dwReturn) : 0;
}

bool HasVideo(MCIDEVICEID device)
{
    MCI_GETDEVCAPS_PARMS block{};
    block.dwItem = MCI_GETDEVCAPS_HAS_VIDEO;
    const MCIERROR result =
        mciSendCommandA(device, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, reinterpret_cast<DWORD_PTR>(&block));
    return result == 0 && block.dwReturn != 0;
}

// The device an open made; 0 when it failed.
MCIDEVICEID OpenedDevice(DWORD_PTR flags, DWORD_PTR param, MCIERROR result)
{
    const auto* block = reinterpret_cast<const MCI_OPEN_PARMSA*>(param);
    // An open without a file name, for a device type alone, does not count as a medium. The flag
    // is tested first because the name field has a meaning only when it is set.
    if (result != 0 || block == nullptr || (flags & MCI_OPEN_ELEMENT) == 0 || block->lpstrElementName == nullptr) {
        return 0;
    }
    return block->wDeviceID;
}

Medium OpenedMedium(MCIDEVICEID device, LPCSTR element)
{
    // Relative names are opened against the current directory, which may change later.
    const QString path = QDir::current().absoluteFilePath(QFile::decodeName(element));
    return {device, QDir::cleanPath(path), HasVideo(device), false};
}

}  // namespace

DWORD MediaWatch::PositionMs() const { return m_medium.device != 0 ? Status(m_medium.device, MCI_STATUS_POSITION) : 0; }

DWORD MediaWatch::LengthMs() const { return m_medium.device != 0 ? Status(m_medium.device, MCI_STATUS_LENGTH) : 0; }

void MediaWatch::CommandAnswered(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param, MCIERROR result)
{
    const Medium before = m_medium;
    if (command == MCI_OPEN) {
        if (const MCIDEVICEID opened = OpenedDevice(flags, param, result)) {
            m_medium = OpenedMedium(opened, reinterpret_cast<const MCI_OPEN_PARMSA*>(param)->lpstrElementName);
        }
    } else if (device != m_medium.device || m_medium.device == 0) {
        // The test for 0 matters when nothing is open: a command sent to device 0 would otherwise
        // match the empty medium.
        return;
    } else if (command == MCI_CLOSE && result == 0) {
        m_medium = {};
    }
    if (m_medium.device != 0) {
        // The device is asked instead of inferring the state from the command, so a play that
        // failed does not count as playing. A medium that ends by itself is noticed with the next
        // command answered for it.
        m_medium.playing = Status(m_medium.device, MCI_STATUS_MODE) == MCI_MODE_PLAY;
    }
    const bool sought = command == MCI_SEEK && result == 0;
    const bool changed = m_medium.device != before.device || m_medium.playing != before.playing;
    if (!changed && !sought) {
        return;
    }
    for (const Listener& listener : m_listeners) {
        listener(m_medium, sought);
    }
}

}  // namespace sonvara::qt

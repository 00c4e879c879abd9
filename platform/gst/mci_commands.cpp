// mciSendCommandA over GStreamer: the device table and the commands the player
// sends. Called on the UI thread only; the pipelines' own threads never reach here.
#include "winapi.h"

#include "content_screen.h"
#include "decoder_ranks.h"
#include "early_open_handover.h"
#include "media_device.h"
#include "media_observer_notice.h"
#include "media_path.h"
#include "open_failure.h"
#include "video_host.h"

#include <map>
#include <memory>

namespace {

using sonvara::gst::MediaDevice;

// Owns the open devices: erasing an entry destroys its MediaDevice, which tears down the pipeline.
struct DeviceTable {
    std::map<MCIDEVICEID, std::unique_ptr<MediaDevice>> devices;
    MCIDEVICEID lastId = 0;  // ids are never reused within a run
};

DeviceTable& Devices()
{
    static DeviceTable table;
    return table;
}

// An unchecked cast: the command alone decides the block's type, and a zero `param` becomes the
// null that the handlers test for.
template <typename Block>
Block* BlockOf(DWORD_PTR param)
{
    return reinterpret_cast<Block*>(param);
}

MCIERROR OpenElement(DWORD_PTR flags, MCI_OPEN_PARMSA* block)
{
    if (!block) return MCIERR_NULL_PARAMETER_BLOCK;
    // Cleared before the other checks, so that an open that fails further down leaves 0 here and
    // not an old id.
    block->wDeviceID = 0;
    if (!(flags & MCI_OPEN_ELEMENT) || !block->lpstrElementName) return MCIERR_MISSING_PARAMETER;
    // Waits for the open begun at start-up, before this open notes anything.
    auto early = sonvara::gst::TakeEarlyOpen(block->lpstrElementName);
    // The open of no file, as at a start without one, needs no GStreamer yet.
    if (!*block->lpstrElementName) return MCIERR_FILE_NOT_FOUND;
    if (!sonvara::gst::StartGStreamer()) return MCIERR_CANNOT_LOAD_DRIVER;
    sonvara::gst::OpenReport report(block->lpstrElementName);
    // The early open of this path failed: trying again would cost as long once
    // more, so its failure is this open's.
    if (early.failed) {
        if (early.reason) sonvara::gst::NoteOpenFailure(*early.reason);
        return MCIERR_INVALID_FILE;
    }
    const auto uri = sonvara::gst::LocalFileUri(block->lpstrElementName);
    if (!uri) return MCIERR_FILE_NOT_FOUND;
    // Holds for a device opened early as well: on a refusal it is destroyed with `early` on
    // return.
    if (!sonvara::gst::PassesContentScreen(block->lpstrElementName)) {
        sonvara::gst::NoteOpenFailure("damaged file");
        return MCIERR_INVALID_FILE;
    }
    auto device = early.device ? std::move(early.device)
                               : MediaDevice::Open(*uri, sonvara::gst::FileTitle(block->lpstrElementName),
                                                   sonvara::platform::GetVideoWindowHost());
    if (!device) return MCIERR_INVALID_FILE;
    // Commands come on this thread alone, which runs the main loop.
    device->HandleMessagesAsTheyCome();
    DeviceTable& table = Devices();
    // Incremented before use: the first device gets 1, which keeps 0 apart as the mark of a failed
    // open.
    block->wDeviceID = ++table.lastId;
    table.devices.emplace(block->wDeviceID, std::move(device));
    report.Succeeded();
    return 0;
}

// Stores nothing: lengths, positions and seek targets are in milliseconds throughout, so that
// format is merely confirmed and others are refused.
MCIERROR SetTimeFormat(DWORD_PTR flags, const MCI_SET_PARMS* block)
{
    if (!(flags & MCI_SET_TIME_FORMAT)) return MCIERR_MISSING_PARAMETER;
    if (!block) return MCIERR_NULL_PARAMETER_BLOCK;
    return block->dwTimeFormat == MCI_FORMAT_MILLISECONDS ? 0 : MCIERR_BAD_TIME_FORMAT;
}

// The mode is PLAY from an accepted Play on, even while a seek is still landing; a device that is
// paused, at its end or dropped after an error answers STOP.
MCIERROR Status(MediaDevice& device, DWORD_PTR flags, MCI_STATUS_PARMS* block)
{
    if (!block) return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    switch (block->dwItem) {
    case MCI_STATUS_LENGTH: block->dwReturn = device.LengthMs(); return 0;
    case MCI_STATUS_POSITION: block->dwReturn = device.PositionMs(); return 0;
    case MCI_STATUS_MODE: block->dwReturn = device.IsPlaying() ? MCI_MODE_PLAY : MCI_MODE_STOP; return 0;
    default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR GetDevCaps(const MediaDevice& device, DWORD_PTR flags, MCI_GETDEVCAPS_PARMS* block)
{
    if (!block) return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_GETDEVCAPS_ITEM)) return MCIERR_MISSING_PARAMETER;
    if (block->dwItem != MCI_GETDEVCAPS_HAS_VIDEO) return MCIERR_UNSUPPORTED_FUNCTION;
    block->dwReturn = device.HasVideo() ? TRUE : FALSE;
    return 0;
}

// Success does not prove that sound has started: at the end of the media Play() returns true and
// does nothing, and during a seek it takes effect on landing.
MCIERROR Play(MediaDevice& device, DWORD_PTR flags)
{
    if (flags & (MCI_FROM | MCI_TO | MCI_WAIT)) return MCIERR_UNSUPPORTED_FUNCTION;
    return device.Play() ? 0 : MCIERR_HARDWARE;
}

MCIERROR Seek(MediaDevice& device, DWORD_PTR flags, const MCI_SEEK_PARMS* block)
{
    const DWORD_PTR targets = flags & (MCI_SEEK_TO_START | MCI_TO);
    if (!targets) return MCIERR_MISSING_PARAMETER;
    // Clearing the lowest set bit leaves something only when both targets were given: 1010 & 1001
    // = 1000 is refused, while 1000 & 0111 = 0 passes.
    if (targets & (targets - 1)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (targets == MCI_SEEK_TO_START) {
        device.SeekTo(0);
    } else {
        if (!block) return MCIERR_NULL_PARAMETER_BLOCK;
        // Returns before the seek has landed; the position answers `dwTo` at once. A target at or
        // past the length puts the device at its end instead.
        device.SeekTo(block->dwTo);
    }
    return 0;
}

// Goes with the switch in Dispatch: a command added there must be listed here too, or it is
// refused before its device is looked up.
bool IsKnownCommand(UINT message)
{
    switch (message) {
    case MCI_OPEN:
    case MCI_CLOSE:
    case MCI_PLAY:
    case MCI_SEEK:
    case MCI_STOP:
    case MCI_PAUSE:
    case MCI_SET:
    case MCI_STATUS:
    case MCI_GETDEVCAPS: return true;
    default: return false;
    }
}

MCIERROR Dispatch(MCIDEVICEID deviceId, UINT message, DWORD_PTR flags, DWORD_PTR param)
{
    if (!IsKnownCommand(message)) return MCIERR_UNRECOGNIZED_COMMAND;
    if (message == MCI_OPEN) return OpenElement(flags, BlockOf<MCI_OPEN_PARMSA>(param));

    DeviceTable& table = Devices();
    const auto found = table.devices.find(deviceId);
    if (found == table.devices.end()) return MCIERR_INVALID_DEVICE_ID;
    MediaDevice& device = *found->second;
    // Catches up before the command runs: an end of stream, an error or a landed seek still
    // waiting on the bus changes what Status and Play find. This may drop the pipeline, but the
    // device stays in the table.
    device.DrainBus();

    switch (message) {
    // `device` refers to the erased entry and must not be used after this.
    case MCI_CLOSE: table.devices.erase(found); return 0;
    case MCI_SET: return SetTimeFormat(flags, BlockOf<MCI_SET_PARMS>(param));
    case MCI_STATUS: return Status(device, flags, BlockOf<MCI_STATUS_PARMS>(param));
    case MCI_GETDEVCAPS: return GetDevCaps(device, flags, BlockOf<MCI_GETDEVCAPS_PARMS>(param));
    case MCI_PLAY: return Play(device, flags);
    // Both pause the pipeline and keep the position, so a later Play goes on from there.
    case MCI_STOP:
    case MCI_PAUSE: device.Stop(); return 0;
    case MCI_SEEK: return Seek(device, flags, BlockOf<MCI_SEEK_PARMS>(param));
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID deviceId, UINT message, DWORD_PTR flags, DWORD_PTR param)
{
    const MCIERROR result = Dispatch(deviceId, message, flags, param);
    // Told after the command has run, for failures as well; after a successful close the id no
    // longer names a device.
    sonvara::gst::TellMediaCommandObserver(deviceId, message, flags, param, result);
    return result;
}

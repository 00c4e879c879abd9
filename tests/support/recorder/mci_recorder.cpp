/*
 * Answers mciSendCommandA from one process-wide recorder, so that media commands are logged and
 * scripted instead of reaching a device. A test first sets the answers; Receive then copies the
 * relevant block fields into a RecordedCommand, appends it to the log and writes the device id or
 * status value back into the caller's block. The builder functions make the commands a test
 * expects, which compare field by field with the log, and Describe turns a command into text for
 * failure messages.
 */
#include "mci_recorder.h"

#include <ostream>
#include <sstream>

namespace sonvara::test {

namespace {

// The caller chooses `Block` to match the command and makes sure that `param` is not 0.
template <typename Block>
const Block& BlockOf(DWORD_PTR param)
{
    return *reinterpret_cast<const Block*>(param);
}

template <typename Block>
Block& WritableBlockOf(DWORD_PTR param)
{
    return *reinterpret_cast<Block*>(param);
}

// Sets hasBlock because equality compares it too: an expected Play or Stop matches only a command
// sent with a block, although neither fills in a block field.
RecordedCommand Command(MCIDEVICEID device, UINT command, DWORD_PTR flags)
{
    RecordedCommand recorded;
    recorded.device = device;
    recorded.command = command;
    recorded.flags = flags;
    recorded.hasBlock = true;
    return recorded;
}

RecordedCommand Status(MCIDEVICEID device, DWORD item)
{
    RecordedCommand recorded = Command(device, MCI_STATUS, MCI_STATUS_ITEM);
    recorded.statusItem = item;
    return recorded;
}

// Copies values and the element's text, not pointers, so the log stays valid after the caller's
// block is gone.
void CopyBlockFields(RecordedCommand& recorded, DWORD_PTR param)
{
    switch (recorded.command) {
    case MCI_OPEN: {
        const auto& open = BlockOf<MCI_OPEN_PARMSA>(param);
        // Receive later writes the new id into this same field, so the id the caller passed in has
        // to be read here.
        recorded.openDeviceIdIn = open.wDeviceID;
        recorded.elementNameNull = open.lpstrElementName == nullptr;
        // A std::string cannot be assigned from a null pointer; the flag keeps a null name apart
        // from an empty one.
        if (!recorded.elementNameNull) {
            recorded.elementName = open.lpstrElementName;
        }
        recorded.deviceTypeNull = open.lpstrDeviceType == nullptr;
        recorded.aliasNull = open.lpstrAlias == nullptr;
        break;
    }
    case MCI_SET: recorded.timeFormat = BlockOf<MCI_SET_PARMS>(param).dwTimeFormat; break;
    case MCI_STATUS: recorded.statusItem = BlockOf<MCI_STATUS_PARMS>(param).dwItem; break;
    case MCI_SEEK:
        // Without MCI_TO the field means nothing and may hold leftovers, which would make equal
        // commands differ. A seek with MCI_SEEK_TO_START alone therefore keeps seekTo at 0.
        if ((recorded.flags & MCI_TO) != 0) {
            recorded.seekTo = BlockOf<MCI_SEEK_PARMS>(param).dwTo;
        }
        break;
    case MCI_PLAY:
        // Start and end are each copied only under their own flag, so a plain play compares equal
        // to Play(device) whatever its block holds.
        if ((recorded.flags & MCI_FROM) != 0) {
            recorded.playFrom = BlockOf<MCI_PLAY_PARMS>(param).dwFrom;
        }
        if ((recorded.flags & MCI_TO) != 0) {
            recorded.playTo = BlockOf<MCI_PLAY_PARMS>(param).dwTo;
        }
        break;
    default: break;
    }
}

const char* CommandName(UINT command)
{
    switch (command) {
    case MCI_OPEN: return "open";
    case MCI_CLOSE: return "close";
    case MCI_PLAY: return "play";
    case MCI_SEEK: return "seek";
    case MCI_STOP: return "stop";
    case MCI_PAUSE: return "pause";
    case MCI_SET: return "set";
    case MCI_STATUS: return "status";
    default: return "command";
    }
}

const char* StatusItemName(DWORD item)
{
    switch (item) {
    case MCI_STATUS_LENGTH: return "length";
    case MCI_STATUS_POSITION: return "position";
    case MCI_STATUS_MODE: return "mode";
    default: return "item";
    }
}

}  // namespace

RecordedCommand OpenElement(const std::string& path)
{
    // The open fields not set here keep their defaults, so this equals only an open with a null
    // type, a null alias and an incoming device id of 0.
    RecordedCommand recorded = Command(0, MCI_OPEN, MCI_OPEN_ELEMENT);
    recorded.elementNameNull = false;
    recorded.elementName = path;
    return recorded;
}

RecordedCommand SetTimeFormatMs(MCIDEVICEID device)
{
    RecordedCommand recorded = Command(device, MCI_SET, MCI_SET_TIME_FORMAT);
    recorded.timeFormat = MCI_FORMAT_MILLISECONDS;
    return recorded;
}

RecordedCommand StatusLength(MCIDEVICEID device) { return Status(device, MCI_STATUS_LENGTH); }
RecordedCommand StatusPosition(MCIDEVICEID device) { return Status(device, MCI_STATUS_POSITION); }
RecordedCommand StatusMode(MCIDEVICEID device) { return Status(device, MCI_STATUS_MODE); }
RecordedCommand Play(MCIDEVICEID device) { return Command(device, MCI_PLAY, 0); }
RecordedCommand Stop(MCIDEVICEID device) { return Command(device, MCI_STOP, 0); }
RecordedCommand SeekToStart(MCIDEVICEID device) { return Command(device, MCI_SEEK, MCI_SEEK_TO_START); }

RecordedCommand SeekTo(MCIDEVICEID device, DWORD positionMs)
{
    RecordedCommand recorded = Command(device, MCI_SEEK, MCI_TO);
    recorded.seekTo = positionMs;
    return recorded;
}

RecordedCommand Close(MCIDEVICEID device) { return Command(device, MCI_CLOSE, 0); }

std::string Describe(const RecordedCommand& command)
{
    std::ostringstream text;
    // The flags are bits and read best in hex; std::dec must follow, or a later position of 1000
    // would print as 3e8.
    text << CommandName(command.command) << "(device " << command.device << ", flags 0x" << std::hex << command.flags
         << std::dec;
    if (!command.hasBlock) {
        text << ", no block";
    }
    switch (command.command) {
    case MCI_OPEN:
        text << ", id in " << command.openDeviceIdIn << ", element "
             << (command.elementNameNull ? std::string("null") : '"' + command.elementName + '"') << ", type "
             << (command.deviceTypeNull ? "null" : "set") << ", alias " << (command.aliasNull ? "null" : "set");
        break;
    case MCI_SET: text << ", time format " << command.timeFormat; break;
    case MCI_STATUS: text << ", " << StatusItemName(command.statusItem) << " (" << command.statusItem << ")"; break;
    // Shown whatever the flags are, so a seek without MCI_TO prints "to 0".
    case MCI_SEEK: text << ", to " << command.seekTo; break;
    case MCI_PLAY: text << ", from " << command.playFrom << ", to " << command.playTo; break;
    default: break;
    }
    text << ")";
    return text.str();
}

// GoogleTest finds this function through the argument's namespace and prints commands with it when
// a comparison fails.
void PrintTo(const RecordedCommand& command, std::ostream* out) { *out << Describe(command); }

MciRecorder& MciRecorder::Instance()
{
    // Built on the first call, so it is ready no matter in which order other static objects are
    // set up.
    static MciRecorder recorder;
    return recorder;
}

// Assigning a fresh object puts back each member's default at once: empty log and queues, result 0
// and mode MCI_MODE_STOP.
void MciRecorder::Reset() { *this = MciRecorder(); }

void MciRecorder::ResetWithMedium(MCIDEVICEID device, DWORD lengthMs)
{
    // Has to come first, as it would wipe the device and length set below.
    Reset();
    SetOpenDevice(device);
    SetLength(lengthMs);
}

void MciRecorder::QueuePositions(std::initializer_list<DWORD> positionsMs)
{
    // Calls add up: {100, 200} and then {300} answer four queries with 100, 200, 300 and the
    // standing position.
    m_queuedPositionsMs.insert(m_queuedPositionsMs.end(), positionsMs);
}

void MciRecorder::QueueModes(std::initializer_list<DWORD> modes) { m_queuedModes.insert(m_queuedModes.end(), modes); }

// Uses up one queued entry per position or mode query, so a test must count the queries it
// expects. The length has no queue and an unknown item gives 0.
DWORD MciRecorder::NextStatusAnswer(DWORD item)
{
    auto next = [](std::deque<DWORD>& queue, DWORD standing) {
        if (queue.empty()) {
            return standing;
        }
        const DWORD answer = queue.front();
        queue.pop_front();
        return answer;
    };
    switch (item) {
    case MCI_STATUS_LENGTH: return m_lengthMs;
    case MCI_STATUS_POSITION: return next(m_queuedPositionsMs, m_positionMs);
    case MCI_STATUS_MODE: return next(m_queuedModes, m_mode);
    default: return 0;
    }
}

MCIERROR MciRecorder::Receive(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param)
{
    RecordedCommand recorded;
    recorded.device = device;
    recorded.command = command;
    recorded.flags = flags;
    recorded.hasBlock = param != 0;
    if (recorded.hasBlock) {
        CopyBlockFields(recorded, param);
    }
    // Logged before any answer is given, so commands without a block and those that return an
    // error are kept too.
    m_commands.push_back(recorded);

    if (!recorded.hasBlock) {
        return m_result;
    }
    if (command == MCI_OPEN) {
        // The id travels back through the block and the return value stays m_result, so with the
        // default m_openDevice the caller sees id 0 next to result 0.
        WritableBlockOf<MCI_OPEN_PARMSA>(param).wDeviceID = m_openDevice;
    } else if (command == MCI_STATUS && (flags & MCI_STATUS_ITEM) != 0) {
        // A status command without MCI_STATUS_ITEM does not get here: its dwReturn is left alone
        // and no queued answer is used up.
        auto& status = WritableBlockOf<MCI_STATUS_PARMS>(param);
        status.dwReturn = NextStatusAnswer(status.dwItem);
    }
    return m_result;
}

}  // namespace sonvara::test

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param)
{
    return sonvara::test::MciRecorder::Instance().Receive(device, command, flags, param);
}

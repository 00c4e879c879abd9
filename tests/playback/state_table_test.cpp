// Every cell of the playback state table: each event in each state, with the
// commands it sends, in order, and what the clock and the slider show after.
#include <string>
#include <vector>

#include "dialog_test_support.h"

namespace sonvara::test {
namespace {

// AtEnd is not a device mode: Enter builds it from a stopped device whose position equals the
// length.
enum class State { NoDevice, Stopped, Playing, AtEnd };
enum class Event { Play, Stop, Replay, Cycle, Tick, SliderBelowEnd, SliderToEnd, FileLoaded, LoadFails, Close };

// The last tick showed kShownMs; the device stands at its own position.
constexpr DWORD kShownMs = 3000;
// The clock and slider start from this time in each cell, so a result of 00:00:03 means that the
// event left the display alone.
constexpr const char kShownText[] = "00:00:03";
// Apart from kShownMs on purpose: a tick that showed a stopped device's position would give
// 00:00:04 where the table expects 00:00:03.
constexpr DWORD kStoppedAtMs = 4000;
constexpr DWORD kPlayingAtMs = 5000;
constexpr const char kPlayingAtText[] = "00:00:05";
// The half second shows that the clock cuts down: 6500 ms reads 00:00:06, while the slider keeps
// the full 6500.
constexpr DWORD kSliderTargetMs = 6500;
constexpr const char kSliderTargetText[] = "00:00:06";
constexpr MCIDEVICEID kNextDevice = 9;
// With its own length and path, a loaded file's 00:00:20 and title cannot be left over from the
// first medium.
constexpr DWORD kNextLengthMs = 20000;
constexpr const char kNextPath[] = "next.mid";

// One row of the table: the situation to set up and the event, then what must be seen afterwards.
struct Cell {
    State state;
    Event event;
    // The setting before the event; after a Cycle event the dialog must hold the opposite.
    bool cycle;
    Commands commands;
    std::string clock;
    // In milliseconds, the same unit as the device positions.
    int slider;
};

// The switch has no default, so a compiler that checks enum switches can point out a state added
// without a name. The last return covers values outside the enumerators.
std::string StateName(State state)
{
    switch (state) {
    case State::NoDevice: return "NoDevice";
    case State::Stopped: return "Stopped";
    case State::Playing: return "Playing";
    case State::AtEnd: return "AtEnd";
    }
    return "";
}

std::string EventName(Event event)
{
    switch (event) {
    case Event::Play: return "Play";
    case Event::Stop: return "Stop";
    case Event::Replay: return "Replay";
    case Event::Cycle: return "Cycle";
    case Event::Tick: return "Tick";
    case Event::SliderBelowEnd: return "SliderBelowEnd";
    case Event::SliderToEnd: return "SliderToEnd";
    case Event::FileLoaded: return "FileLoaded";
    case Event::LoadFails: return "LoadFails";
    case Event::Close: return "Close";
    }
    return "";
}

// Gives names such as AtEnd_Tick_CycleOff. GoogleTest needs them to be unique, and some rows share
// state and event, so the cycle suffix is what keeps those apart.
std::string CellName(const testing::TestParamInfo<Cell>& info)
{
    return StateName(info.param.state) + "_" + EventName(info.param.event) +
           (info.param.cycle ? "_CycleOn" : "_CycleOff");
}

// No device is a medium loaded and then closed, so the old display stays.
void Enter(PlayerUnderTest& player, State state, bool cycle)
{
    // Device and length have to be in place before OpenMedia, which opens the device and asks for
    // its length.
    Recorder().SetOpenDevice(kDevice);
    Recorder().SetLength(kLengthMs);
    player.OpenMedia("media.wav");
    player.ShowPosition(kShownMs);
    // The dialog starts with cycle on, so a single click switches it off.
    if (!cycle) {
        player.Click(IDC_CYCLE);
    }
    // Mode and position change only after the display was set to kShownMs. The dialog learns of
    // them when an event makes it ask, which is how a row can tell a refresh from an untouched
    // display.
    switch (state) {
    case State::NoDevice: player.CloseMedia(); break;
    case State::Stopped:
        Recorder().SetMode(MCI_MODE_STOP);
        Recorder().SetPosition(kStoppedAtMs);
        break;
    case State::Playing:
        Recorder().SetMode(MCI_MODE_PLAY);
        Recorder().SetPosition(kPlayingAtMs);
        break;
    case State::AtEnd:
        Recorder().SetMode(MCI_MODE_STOP);
        Recorder().SetPosition(kLengthMs);
        break;
    }
    // Opening and closing have sent commands by now; what is recorded from here on belongs to the
    // event alone.
    Recorder().ClearCommands();
}

// Clicks, scrolls and ticks act on the dialog through its helpers, while the two load events call
// OpenMedia and then OnPlay directly.
void Happen(PlayerUnderTest& player, Event event)
{
    switch (event) {
    case Event::Play: player.Click(IDC_PLAY); break;
    case Event::Stop: player.Click(IDC_STOP); break;
    case Event::Replay: player.Click(IDC_REPLAY); break;
    case Event::Cycle: player.Click(IDC_CYCLE); break;
    case Event::Tick: player.Tick(); break;
    case Event::SliderBelowEnd: player.Scroll(TB_THUMBPOSITION, static_cast<int>(kSliderTargetMs)); break;
    case Event::SliderToEnd: player.Scroll(TB_BOTTOM, static_cast<int>(kLengthMs)); break;
    case Event::FileLoaded:
        Recorder().SetOpenDevice(kNextDevice);
        Recorder().SetLength(kNextLengthMs);
        player.OpenMedia(kNextPath);
        player.OnPlay();
        break;
    case Event::LoadFails:
        // Device 0 makes the open fail. OnPlay is called all the same, and the expected list ends
        // with the open command, so playing without a device must send nothing.
        Recorder().SetOpenDevice(0);
        player.OpenMedia(kNextPath);
        player.OnPlay();
        break;
    case Event::Close: player.Click(IDOK); break;
    }
}

// Each state has ten rows with cycle on, one for each event. Three more have cycle off: the Cycle
// event in Playing and AtEnd, and the Tick in AtEnd, where the setting decides between resting and
// restarting. That makes 43 rows.
std::vector<Cell> StateTable()
{
    // The Play at the end comes from the OnPlay call in Happen, not from opening the file.
    const Commands loaded{OpenElement(kNextPath), SetTimeFormatMs(kNextDevice), StatusLength(kNextDevice),
                          Play(kNextDevice)};
    const Commands failed{OpenElement(kNextPath)};
    // Both questions are asked at every tick with a device, position first, even when the answer
    // changes nothing on the display.
    const Commands tick{StatusPosition(kDevice), StatusMode(kDevice)};
    const Commands replay{SeekToStart(kDevice), Play(kDevice)};
    const int shown = static_cast<int>(kShownMs);
    const int target = static_cast<int>(kSliderTargetMs);
    const int end = static_cast<int>(kLengthMs);

    // A device that is open is closed before the next file is tried, even if that file then fails.
    // The list is taken by value, so the shared `loaded` and `failed` stay as they are for the
    // other rows.
    auto closedFirst = [](Commands commands) {
        commands.insert(commands.begin(), Close(kDevice));
        return commands;
    };

    // Play, Stop, Cycle and Close leave the display at 3000. Replay and both load events bring it
    // to zero where they act, and a slider event shows its target when a device is open. Moving
    // the slider to the end sends no Stop; only a tick that finds the position equal to the length
    // does that.
    std::vector<Cell> cells{
        {State::NoDevice, Event::Play, true, {}, kShownText, shown},
        {State::NoDevice, Event::Stop, true, {}, kShownText, shown},
        {State::NoDevice, Event::Replay, true, {}, kShownText, shown},
        {State::NoDevice, Event::Cycle, true, {}, kShownText, shown},
        {State::NoDevice, Event::Tick, true, {}, kShownText, shown},
        // The user moved the thumb; nothing follows.
        {State::NoDevice, Event::SliderBelowEnd, true, {}, kShownText, target},
        {State::NoDevice, Event::SliderToEnd, true, {}, kShownText, end},
        {State::NoDevice, Event::FileLoaded, true, loaded, "00:00:00", 0},
        {State::NoDevice, Event::LoadFails, true, failed, "00:00:00", 0},
        {State::NoDevice, Event::Close, true, {}, kShownText, shown},

        {State::Stopped, Event::Play, true, {Play(kDevice)}, kShownText, shown},
        {State::Stopped, Event::Stop, true, {Stop(kDevice)}, kShownText, shown},
        {State::Stopped, Event::Replay, true, replay, "00:00:00", 0},
        {State::Stopped, Event::Cycle, true, {}, kShownText, shown},
        {State::Stopped, Event::Tick, true, tick, kShownText, shown},
        {State::Stopped,
         Event::SliderBelowEnd,
         true,
         {StatusMode(kDevice), SeekTo(kDevice, kSliderTargetMs)},
         kSliderTargetText,
         target},
        {State::Stopped, Event::SliderToEnd, true, {StatusMode(kDevice), SeekTo(kDevice, kLengthMs)}, kLengthText, end},
        {State::Stopped, Event::FileLoaded, true, closedFirst(loaded), "00:00:00", 0},
        {State::Stopped, Event::LoadFails, true, closedFirst(failed), "00:00:00", 0},
        {State::Stopped, Event::Close, true, {Close(kDevice)}, kShownText, shown},

        {State::Playing, Event::Play, true, {Play(kDevice)}, kShownText, shown},
        {State::Playing, Event::Stop, true, {Stop(kDevice)}, kShownText, shown},
        {State::Playing, Event::Replay, true, replay, "00:00:00", 0},
        {State::Playing, Event::Cycle, true, {}, kShownText, shown},
        {State::Playing, Event::Cycle, false, {}, kShownText, shown},
        {State::Playing, Event::Tick, true, tick, kPlayingAtText, static_cast<int>(kPlayingAtMs)},
        {State::Playing,
         Event::SliderBelowEnd,
         true,
         {StatusMode(kDevice), SeekTo(kDevice, kSliderTargetMs), Play(kDevice)},
         kSliderTargetText,
         target},
        {State::Playing,
         Event::SliderToEnd,
         true,
         {StatusMode(kDevice), SeekTo(kDevice, kLengthMs), Play(kDevice)},
         kLengthText,
         end},
        {State::Playing, Event::FileLoaded, true, closedFirst(loaded), "00:00:00", 0},
        {State::Playing, Event::LoadFails, true, closedFirst(failed), "00:00:00", 0},
        {State::Playing, Event::Close, true, {Close(kDevice)}, kShownText, shown},

        {State::AtEnd, Event::Play, true, {Play(kDevice)}, kShownText, shown},
        {State::AtEnd, Event::Stop, true, {Stop(kDevice)}, kShownText, shown},
        {State::AtEnd, Event::Replay, true, replay, "00:00:00", 0},
        {State::AtEnd, Event::Cycle, true, {}, kShownText, shown},
        {State::AtEnd, Event::Cycle, false, {}, kShownText, shown},
        {State::AtEnd,
         Event::Tick,
         true,
         {StatusPosition(kDevice), StatusMode(kDevice), Stop(kDevice), SeekToStart(kDevice), Play(kDevice)},
         "00:00:00",
         0},
        {State::AtEnd,
         Event::Tick,
         false,
         {StatusPosition(kDevice), StatusMode(kDevice), Stop(kDevice)},
         kLengthText,
         end},
        {State::AtEnd,
         Event::SliderBelowEnd,
         true,
         {StatusMode(kDevice), SeekTo(kDevice, kSliderTargetMs)},
         kSliderTargetText,
         target},
        {State::AtEnd, Event::SliderToEnd, true, {StatusMode(kDevice), SeekTo(kDevice, kLengthMs)}, kLengthText, end},
        {State::AtEnd, Event::FileLoaded, true, closedFirst(loaded), "00:00:00", 0},
        {State::AtEnd, Event::LoadFails, true, closedFirst(failed), "00:00:00", 0},
        {State::AtEnd, Event::Close, true, {Close(kDevice)}, kShownText, shown},
    };
    return cells;
}

// Joins the dialog fixture with one Cell as parameter, so each row runs and fails as a test of its
// own.
class PlaybackStateTable : public PlaybackDialogTest, public testing::WithParamInterface<Cell> {};

TEST_P(PlaybackStateTable, SendsTheCommandsInOrderAndShowsTheResult)
{
    const Cell& cell = GetParam();
    PlayerUnderTest player([&cell](PlayerUnderTest& p) {
        Enter(p, cell.state, cell.cycle);
        // Read after Enter, which may have clicked the box, and before the event, so that the
        // comparison below sees the event's effect alone.
        const bool cycleBefore = p.m_bCycle != 0;
        Happen(p, cell.event);

        EXPECT_EQ(Recorder().Commands(), cell.commands);
        EXPECT_EQ(p.Label(IDC_CURRENT), cell.clock);
        EXPECT_EQ(p.SliderPos(), cell.slider);

        // No event but Cycle may change the setting, and the check box has to agree with the
        // member in either case.
        const bool toggled = cell.event == Event::Cycle;
        EXPECT_EQ(p.m_bCycle != 0, toggled ? !cycleBefore : cycleBefore);
        EXPECT_EQ(p.Checked(IDC_CYCLE), p.m_bCycle != 0);

        switch (cell.event) {
        case Event::FileLoaded:
            EXPECT_EQ(p.m_wDeviceID, kNextDevice);
            EXPECT_EQ(p.Label(IDC_TITLE), kNextPath);
            EXPECT_EQ(p.Label(IDC_LENGTH), "00:00:20");
            EXPECT_EQ(p.SliderMax(), static_cast<int>(kNextLengthMs));
            break;
        case Event::LoadFails:
            // A failed load does not fall back to the old medium: device, title, length and slider
            // range are all reset.
            EXPECT_EQ(p.m_wDeviceID, 0U);
            EXPECT_EQ(p.Label(IDC_TITLE), "No title");
            EXPECT_EQ(p.Label(IDC_LENGTH), "00:00:00");
            EXPECT_EQ(p.SliderMax(), 0);
            break;
        case Event::Close:
            EXPECT_TRUE(p.EndRequested());
            EXPECT_EQ(p.m_wDeviceID, 0U);
            EXPECT_EQ(p.m_nTimer, 0U);
            break;
        default:
            // After CloseMedia the device is 0, yet title, length and range still describe the
            // closed medium.
            EXPECT_EQ(p.m_wDeviceID, cell.state == State::NoDevice ? 0U : kDevice);
            EXPECT_EQ(p.Label(IDC_TITLE), "media.wav");
            EXPECT_EQ(p.Label(IDC_LENGTH), kLengthText);
            EXPECT_EQ(p.SliderMax(), static_cast<int>(kLengthMs));
            break;
        }
        // Leaves an empty list for whatever the dialog sends while it is ending.
        Recorder().ClearCommands();
    });
    RunToEnd(player, "");
}

// Rows can be picked by the name from CellName, for example with a filter ending in
// AtEnd_Tick_CycleOff.
INSTANTIATE_TEST_SUITE_P(EveryCell, PlaybackStateTable, testing::ValuesIn(StateTable()), CellName);

}  // namespace
}  // namespace sonvara::test

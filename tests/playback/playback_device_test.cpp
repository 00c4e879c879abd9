// The dialog's playback end to end: the real dialog over the real media
// device, with generated media, real timer ticks, and waits that poll the
// device from inside the dialog's loop with a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "playback/media_commands.h"
#include "player_harness.h"
#include "temporary_directory.h"
#include "test_media.h"

namespace sonvara::test_media {
void PrintTo(MediaKind kind, std::ostream* out) { *out << KindName(kind); }
}  // namespace sonvara::test_media

namespace sonvara::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test_media::MediaKind;

// How far a position may lie from a seek target, and the device's answers from each other.
constexpr DWORD kPositionToleranceMs = 30;
// How long a stage may wait before the run is taken for hung: no bound on how
// fast the machine is, only on when to give up looking.
constexpr milliseconds kDefaultDeadlineMs{10000};
constexpr int kNoTickLimit = -1;

// One stage of a run: tried at every turn of the dialog's loop until it is
// done; failed when `tickLimit` timer ticks have come since the stage before
// it ended and it is still not done.
struct Stage {
    std::string what;
    std::function<bool(PlayerUnderTest&)> done;
    int tickLimit = kNoTickLimit;
};

Stage Do(std::string what, std::function<void(PlayerUnderTest&)> action)
{
    return {std::move(what), [action = std::move(action)](PlayerUnderTest& p) {
                action(p);
                return true;
            }};
}

Stage WaitFor(std::string what, std::function<bool(PlayerUnderTest&)> condition, int tickLimit = kNoTickLimit)
{
    return {std::move(what), std::move(condition), tickLimit};
}

// What the next timer tick does: `condition` holds once it has come, at the latest.
Stage ByTheNextTick(std::string what, std::function<bool(PlayerUnderTest&)> condition)
{
    return WaitFor(std::move(what), std::move(condition), 1);
}

// Lets the dialog handle a timer tick while `watch` holds; fails as soon as it does not.
Stage OverATick(std::string what, std::function<bool(PlayerUnderTest&)> watch)
{
    auto ticksAtStart = std::make_shared<std::optional<int>>();
    std::string named = what;
    return {std::move(what), [ticksAtStart, watch = std::move(watch), what = std::move(named)](PlayerUnderTest& p) {
                if (!*ticksAtStart) {
                    *ticksAtStart = p.TicksHandled();
                }
                if (!watch(p)) {
                    ADD_FAILURE() << "no longer true: " << what;
                    return true;
                }
                return p.TicksHandled() > **ticksAtStart;
            }};
}

class StageRunner {
public:
    explicit StageRunner(std::vector<Stage> stages) : m_stages(std::move(stages)) {}

    void Turn(PlayerUnderTest& player)
    {
        if (m_index >= m_stages.size() || ::testing::Test::HasFatalFailure()) {
            return;
        }
        const Stage& stage = m_stages[m_index];
        if (m_stageStart == Clock::time_point{}) {
            m_stageStart = Clock::now();
        }
        if (!m_ticksAtStageStart) {
            m_ticksAtStageStart = player.TicksHandled();
        }
        const int ticks = player.TicksHandled() - *m_ticksAtStageStart;
        if (stage.done(player)) {
            ++m_index;
            m_stageStart = {};
            m_ticksAtStageStart = player.TicksHandled();
        } else if (stage.tickLimit != kNoTickLimit && ticks >= stage.tickLimit) {
            ADD_FAILURE() << "not so after " << ticks << " ticks: " << stage.what;
            return;
        } else if (Clock::now() - m_stageStart > kDefaultDeadlineMs) {
            ADD_FAILURE() << "timed out waiting for: " << stage.what;
            return;
        }
        if (m_index < m_stages.size()) {
            std::this_thread::yield();
            player.Later([this](PlayerUnderTest& p) { Turn(p); });
        }
    }

    bool Finished() const { return m_index == m_stages.size(); }

private:
    std::vector<Stage> m_stages;
    std::size_t m_index = 0;
    Clock::time_point m_stageStart{};
    // Ticks are counted from where the stage before ended, so that one that
    // comes before the stage is first tried counts too.
    std::optional<int> m_ticksAtStageStart;
};

DWORD Position(const PlayerUnderTest& p) { return MediaStatusPosition(p.m_wDeviceID); }
bool Playing(const PlayerUnderTest& p) { return MediaStatusMode(p.m_wDeviceID) == MCI_MODE_PLAY; }
bool Near(DWORD actual, DWORD expected)
{
    return actual + kPositionToleranceMs >= expected && actual <= expected + kPositionToleranceMs;
}
bool AtEnd(const PlayerUnderTest& p) { return p.m_wDeviceID != 0 && Position(p) == p.m_dwLength; }
bool ShowsLength(const PlayerUnderTest& p)
{
    return p.Label(IDC_CURRENT) == p.Label(IDC_LENGTH) && p.SliderPos() == p.SliderMax();
}

class PlaybackDevice : public ::testing::Test {
protected:
    // The medium of `kind`, written once per suite.
    static std::string Medium(MediaKind kind)
    {
        static std::map<MediaKind, std::string> written;
        if (auto it = written.find(kind); it != written.end() && fs::exists(it->second)) {
            return it->second;
        }
        const std::string path = (MediaDirectory() / std::string(test_media::MediaFileName(kind))).string();
        if (!test_media::WriteMedia(kind, path)) {
            ADD_FAILURE() << "could not write " << path;
        }
        return written[kind] = path;
    }

    // Plays `file` from start-up, as the program does, and runs the stages in order.
    static void Run(const std::string& file, std::vector<Stage> stages)
    {
        StageRunner runner(std::move(stages));
        PlayerUnderTest player([&runner](PlayerUnderTest& p) {
            ASSERT_NE(p.m_wDeviceID, 0U) << "the medium did not open";
            runner.Turn(p);
        });
        EXPECT_EQ(RunPlayer(player, file), IDOK);
        EXPECT_TRUE(runner.Finished());
        EXPECT_EQ(player.m_wDeviceID, 0U);
    }

private:
    // One directory per test process: ctest runs the cases side by side.
    static const fs::path& MediaDirectory()
    {
        static const test_support::TemporaryDirectory directory;
        return directory.path();
    }
};

class PlaybackDeviceKinds : public PlaybackDevice, public ::testing::WithParamInterface<MediaKind> {};

std::string KindCaseName(const ::testing::TestParamInfo<MediaKind>& info)
{
    return std::string(test_media::KindName(info.param));
}

TEST_P(PlaybackDeviceKinds, StopKeepsThePositionAndPlayResumesThere)
{
    auto stoppedAt = std::make_shared<DWORD>(0);
    auto shownAtStop = std::make_shared<std::string>();
    auto sliderAtStop = std::make_shared<int>(0);
    Run(Medium(GetParam()),
        {
            WaitFor("playing past 400 ms", [](PlayerUnderTest& p) { return Playing(p) && Position(p) >= 400; }),
            Do("stop",
               [=](PlayerUnderTest& p) {
                   p.Click(IDC_STOP);
                   *stoppedAt = Position(p);
                   *shownAtStop = p.Label(IDC_CURRENT);
                   *sliderAtStop = p.SliderPos();
                   EXPECT_FALSE(Playing(p));
               }),
            OverATick("stopped where it halted, the display still",
                      [=](PlayerUnderTest& p) {
                          return !Playing(p) && Near(Position(p), *stoppedAt) && p.Label(IDC_CURRENT) == *shownAtStop &&
                                 p.SliderPos() == *sliderAtStop;
                      }),
            Do("play", [](PlayerUnderTest& p) { p.Click(IDC_PLAY); }),
            WaitFor("playing on from the halt point",
                    [=](PlayerUnderTest& p) {
                        const DWORD position = Position(p);
                        EXPECT_GE(position + kPositionToleranceMs, *stoppedAt) << "played from the start";
                        return Playing(p) && position >= *stoppedAt + 200;
                    }),
        });
}

TEST_P(PlaybackDeviceKinds, WithCycleOffTheMediumRestsAtItsEnd)
{
    Run(Medium(GetParam()),
        {
            Do("cycle off", [](PlayerUnderTest& p) { p.Click(IDC_CYCLE); }),
            WaitFor("the device stopped at its end", [](PlayerUnderTest& p) { return AtEnd(p) && !Playing(p); }),
            ByTheNextTick("a tick shows the length", ShowsLength),
            OverATick("still at the end, showing the length",
                      [](PlayerUnderTest& p) { return AtEnd(p) && !Playing(p) && ShowsLength(p); }),
        });
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlaybackDeviceKinds, ::testing::Values(MediaKind::Wav, MediaKind::Midi, MediaKind::Avi),
                         KindCaseName);

// What the ticks found from near the end on, and what they left.
struct TicksAtTheEnd {
    bool foundTheEnd = false;
    int thatLeftItThere = 0;
    int thatFoundItStoppedShortOfTheEnd = 0;
};

// The end itself may pass between two looks, so what is watched is each tick:
// one that finds the medium at its end starts it again from the start, and
// none finds it stopped anywhere else. The pause lasts until the next tick.
TEST_F(PlaybackDevice, WithCycleOnTheEndPlaysAgainFromTheStartAtTheNextTick)
{
    auto ticks = std::make_shared<TicksAtTheEnd>();
    const auto watchTheTicks = [ticks](PlayerUnderTest& p) {
        p.WatchTicks(
            [ticks](PlayerUnderTest& q) {
                // The mode first: an end that comes between the two looks then shows in the position.
                const bool playing = Playing(q);
                ticks->foundTheEnd = AtEnd(q);
                if (!ticks->foundTheEnd && !playing) ++ticks->thatFoundItStoppedShortOfTheEnd;
            },
            [ticks](PlayerUnderTest& q) {
                if (ticks->foundTheEnd && (!Playing(q) || Position(q) >= q.m_dwLength / 2)) ++ticks->thatLeftItThere;
            });
    };
    Run(Medium(MediaKind::Wav),
        {
            WaitFor("near the end",
                    [=](PlayerUnderTest& p) {
                        if (!Playing(p) || Position(p) + 300 < p.m_dwLength) return false;
                        watchTheTicks(p);
                        return true;
                    }),
            WaitFor("playing again from the start",
                    [](PlayerUnderTest& p) { return Playing(p) && Position(p) < p.m_dwLength / 2; }),
            Do("every tick at the end started it again",
               [=](PlayerUnderTest& p) {
                   p.WatchTicks({}, {});
                   EXPECT_EQ(ticks->thatLeftItThere, 0);
                   EXPECT_EQ(ticks->thatFoundItStoppedShortOfTheEnd, 0);
                   EXPECT_LT(p.SliderPos(), static_cast<int>(p.m_dwLength) / 2);
               }),
        });
}

TEST_F(PlaybackDevice, ReplayShowsTheStartAtOnceAndPlaysFromIt)
{
    Run(Medium(MediaKind::Wav),
        {
            WaitFor("playing past 700 ms", [](PlayerUnderTest& p) { return Playing(p) && Position(p) >= 700; }),
            Do("replay",
               [](PlayerUnderTest& p) {
                   p.Click(IDC_REPLAY);
                   EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
                   EXPECT_EQ(p.SliderPos(), 0);
                   EXPECT_LT(Position(p), 400U);
               }),
            WaitFor("playing from the start", [](PlayerUnderTest& p) { return Playing(p) && Position(p) < 700; }),
        });
}

TEST_F(PlaybackDevice, SeekWhileStoppedMovesThePositionAndPlayStartsThere)
{
    constexpr static DWORD kTargetMs = 900;
    Run(Medium(MediaKind::Wav),
        {
            WaitFor("playing", Playing),
            Do("stop, then move the slider",
               [](PlayerUnderTest& p) {
                   p.Click(IDC_STOP);
                   p.Scroll(TB_THUMBPOSITION, static_cast<int>(kTargetMs));
                   p.Scroll(TB_ENDTRACK, static_cast<int>(kTargetMs));
                   EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
                   EXPECT_EQ(p.SliderPos(), static_cast<int>(kTargetMs));
               }),
            OverATick("stopped at the target",
                      [](PlayerUnderTest& p) { return !Playing(p) && Near(Position(p), kTargetMs); }),
            Do("play", [](PlayerUnderTest& p) { p.Click(IDC_PLAY); }),
            WaitFor("playing on from the target",
                    [](PlayerUnderTest& p) {
                        EXPECT_GE(Position(p) + kPositionToleranceMs, kTargetMs);
                        return Playing(p) && Position(p) >= kTargetMs + 100;
                    }),
        });
}

TEST_F(PlaybackDevice, SeekWhilePlayingPlaysOnFromTheTarget)
{
    constexpr static DWORD kTargetMs = 200;
    Run(Medium(MediaKind::Wav),
        {
            WaitFor("playing past 800 ms", [](PlayerUnderTest& p) { return Playing(p) && Position(p) >= 800; }),
            Do("move the slider back",
               [](PlayerUnderTest& p) {
                   p.Scroll(TB_THUMBTRACK, static_cast<int>(kTargetMs));
                   p.Scroll(TB_ENDTRACK, static_cast<int>(kTargetMs));
                   EXPECT_TRUE(Playing(p));
                   EXPECT_LT(Position(p), kTargetMs + 300);
               }),
            WaitFor(
                "playing on past the target",
                [](PlayerUnderTest& p) { return Playing(p) && Position(p) >= kTargetMs + 200 && Position(p) < 800; }),
        });
}

TEST_F(PlaybackDevice, SeekToTheVeryEndWhilePlayingWithCycleOffRestsThere)
{
    Run(Medium(MediaKind::Wav),
        {
            WaitFor("playing", Playing),
            Do("cycle off, slider to the end",
               [](PlayerUnderTest& p) {
                   p.Click(IDC_CYCLE);
                   p.Scroll(TB_BOTTOM, p.SliderMax());
                   EXPECT_TRUE(AtEnd(p));
                   EXPECT_TRUE(ShowsLength(p));
               }),
            OverATick("resting at the end", [](PlayerUnderTest& p) { return AtEnd(p) && ShowsLength(p); }),
            Do("not playing", [](PlayerUnderTest& p) { EXPECT_FALSE(Playing(p)); }),
        });
}

TEST_F(PlaybackDevice, SeekToTheVeryEndWhileStoppedWithCycleOnRestartsAtTheNextTick)
{
    Run(Medium(MediaKind::Wav),
        {
            WaitFor("playing", Playing),
            Do("stop, slider to the end",
               [](PlayerUnderTest& p) {
                   p.Click(IDC_STOP);
                   p.Scroll(TB_BOTTOM, p.SliderMax());
                   EXPECT_TRUE(AtEnd(p));
               }),
            ByTheNextTick("playing from the start", [](PlayerUnderTest& p) { return Playing(p) && Position(p) < 700; }),
        });
}

TEST_F(PlaybackDevice, DragWhilePlayingFollowsTheThumbAndPlaysOn)
{
    Run(Medium(MediaKind::Wav),
        {
            WaitFor("playing", Playing),
            Do("drag",
               [](PlayerUnderTest& p) {
                   for (int target = 100; target <= 800; target += 50) {
                       p.Scroll(TB_THUMBTRACK, target);
                   }
                   p.Scroll(TB_THUMBPOSITION, 800);
                   p.Scroll(TB_ENDTRACK, 800);
                   EXPECT_TRUE(Playing(p));
                   EXPECT_TRUE(Near(Position(p), 800) || Position(p) > 800);
                   EXPECT_EQ(p.SliderPos(), 800);
               }),
            WaitFor("playing on from the drop point",
                    [](PlayerUnderTest& p) { return Playing(p) && Position(p) >= 900 && Position(p) < 1300; }),
        });
}

}  // namespace
}  // namespace sonvara::test

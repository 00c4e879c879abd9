// What the dialog costs while a medium plays, over the real device: one slider
// notification (a drag across the medium, then its release) and one tick of
// the position timer, the tick that loops the medium apart. Run by hand under
// the offscreen platform; it prints medians and judges nothing.
// Usage: sonvara_dialog_bench <media directory> [seeks per kind]
#include "bench_media.h"
#include "bench_stats.h"

#include "playback/media_commands.h"
#include "player_harness.h"

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sonvara::bench;
using sonvara::test::PlayerUnderTest;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultSeeks = 40;
constexpr int kLoopsPerKind = 6;
// A drag's notifications come about once a frame.
constexpr auto kDragPeriod = std::chrono::milliseconds(16);
constexpr auto kTickPeriod = std::chrono::milliseconds(5);
// How far before the end a loop is set up, and how near the end the long tune's seeks go.
constexpr DWORD kBeforeEndMs = 300;
constexpr DWORD kLongTuneSeekSpanMs = 30'000;
constexpr auto kStageDeadline = std::chrono::seconds(20);

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    std::vector<double> seeks;
    std::vector<double> ticks;
    std::vector<double> loopTicks;
    bool playsAfterSeeks = false;
    bool opened = false;
};

// Deterministic targets, so that rounds and builds are compared on the same seeks.
class Targets {
public:
    Targets(DWORD first, DWORD span) : m_first(first), m_span(span > 0 ? span : 1) {}
    DWORD Next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_first + static_cast<DWORD>((m_state >> 33) % m_span);
    }

private:
    DWORD m_first;
    DWORD m_span;
    std::uint64_t m_state = 12345;
};

bool Playing(const PlayerUnderTest& p) { return MediaStatusMode(p.m_wDeviceID) == MCI_MODE_PLAY; }

// Runs the bench as steps inside the dialog's own loop, each step queued after
// the loop has dispatched what came before it.
class Session {
public:
    Session(Figures& figures, int seeks, bool seeksNearEnd, bool loops)
        : m_figures(figures), m_seeks(seeks), m_seeksNearEnd(seeksNearEnd), m_loops(loops ? kLoopsPerKind : 0)
    {}

    void Start(PlayerUnderTest& p)
    {
        m_figures.opened = p.m_wDeviceID != 0 && p.m_dwLength > 0;
        if (!m_figures.opened) return;
        const DWORD length = p.m_dwLength;
        m_targets = m_seeksNearEnd && length > kLongTuneSeekSpanMs
                        ? Targets(length - kLongTuneSeekSpanMs, kLongTuneSeekSpanMs - kBeforeEndMs)
                        : Targets(0, length - kBeforeEndMs);
        Until(p, Playing, [this](PlayerUnderTest& q) { Drag(q); });
    }

private:
    using Condition = bool (*)(const PlayerUnderTest&);

    // Polls `condition` once per turn of the loop, with a deadline, then goes on.
    void Until(PlayerUnderTest& p, Condition condition, std::function<void(PlayerUnderTest&)> next)
    {
        const Clock::time_point deadline = Clock::now() + kStageDeadline;
        auto poll = std::make_shared<std::function<void(PlayerUnderTest&)>>();
        *poll = [condition, next = std::move(next), deadline, poll](PlayerUnderTest& q) {
            if (condition(q)) return next(q);
            if (Clock::now() > deadline) return;  // ends the run
            q.Later([poll](PlayerUnderTest& r) { (*poll)(r); });
        };
        (*poll)(p);
    }

    // Waits `period` without blocking the loop, then goes on.
    void After(PlayerUnderTest& p, Clock::duration period, std::function<void(PlayerUnderTest&)> next)
    {
        const Clock::time_point at = Clock::now() + period;
        auto poll = std::make_shared<std::function<void(PlayerUnderTest&)>>();
        *poll = [at, next = std::move(next), poll](PlayerUnderTest& q) {
            if (Clock::now() >= at) return next(q);
            q.Later([poll](PlayerUnderTest& r) { (*poll)(r); });
        };
        (*poll)(p);
    }

    void TimedScroll(PlayerUnderTest& p, UINT code, DWORD target)
    {
        const Clock::time_point start = Clock::now();
        p.Scroll(code, static_cast<int>(target));
        m_figures.seeks.push_back(MsSince(start));
    }

    void Drag(PlayerUnderTest& p)
    {
        if (m_seeksDone < m_seeks) {
            m_lastTarget = m_targets.Next();
            TimedScroll(p, TB_THUMBTRACK, m_lastTarget);
            ++m_seeksDone;
            return After(p, kDragPeriod, [this](PlayerUnderTest& q) { Drag(q); });
        }
        TimedScroll(p, TB_THUMBPOSITION, m_lastTarget);
        TimedScroll(p, TB_ENDTRACK, m_lastTarget);
        const Clock::time_point releasedAt = Clock::now();
        // The medium plays on from the last target: its position moves on from there.
        Until(
            p, [](const PlayerUnderTest& q) { return Playing(q); },
            [this, releasedAt](PlayerUnderTest& q) {
                const DWORD position = MediaStatusPosition(q.m_wDeviceID);
                After(q, std::chrono::milliseconds(200), [this, position, releasedAt](PlayerUnderTest& r) {
                    const DWORD later = MediaStatusPosition(r.m_wDeviceID);
                    m_figures.playsAfterSeeks = Playing(r) && later > position && MsSince(releasedAt) < 5000;
                    TimeTicks(r);
                    SetUpLoop(r);
                });
            });
    }

    void SetUpLoop(PlayerUnderTest& p)
    {
        if (m_loopsDone >= m_loops) return;  // the last step: the harness closes the dialog
        p.Scroll(TB_ENDTRACK, static_cast<int>(p.m_dwLength - kBeforeEndMs));
        Until(p, Playing, [this](PlayerUnderTest& q) { TickUntilLooped(q); });
    }

    // Every tick the dialog handles is timed, the bench's and those of the
    // dialog's own timer alike: either may be the one that loops the medium.
    void TimeTicks(PlayerUnderTest& p)
    {
        p.WatchTicks(
            [this](PlayerUnderTest& q) {
                m_positionBeforeTick = MediaStatusPosition(q.m_wDeviceID);
                m_tickStart = Clock::now();
            },
            [this](PlayerUnderTest& q) { CountTick(q); });
    }

    // The end of stream may come in during the tick's own commands: a tick has
    // looped the medium when it found it at its end, or when it left it far
    // back from where it found it (a seek's landing moves it by milliseconds).
    void CountTick(PlayerUnderTest& p)
    {
        const double ms = MsSince(m_tickStart);
        const DWORD after = MediaStatusPosition(p.m_wDeviceID);
        const bool looped = m_positionBeforeTick == p.m_dwLength || after < m_positionBeforeTick / 2;
        (looped ? m_figures.loopTicks : m_figures.ticks).push_back(ms);
        m_looped = m_looped || looped;
    }

    void TickUntilLooped(PlayerUnderTest& p)
    {
        p.Tick();
        if (m_looped) {
            m_looped = false;
            ++m_loopsDone;
            return SetUpLoop(p);
        }
        if (m_figures.ticks.size() > 100'000) return;
        After(p, kTickPeriod, [this](PlayerUnderTest& q) { TickUntilLooped(q); });
    }

    Figures& m_figures;
    const int m_seeks;
    const bool m_seeksNearEnd;
    const int m_loops;
    Targets m_targets{0, 1};
    int m_seeksDone = 0;
    DWORD m_lastTarget = 0;
    int m_loopsDone = 0;
    DWORD m_positionBeforeTick = 0;
    Clock::time_point m_tickStart;
    bool m_looped = false;  // by a tick since the loop was set up
};

Figures Measure(const std::string& path, int seeks, bool seeksNearEnd, bool loops)
{
    Figures figures;
    Session session(figures, seeks, seeksNearEnd, loops);
    sonvara::test::RunPlayer(path, [&session](PlayerUnderTest& p) { session.Start(p); });
    return figures;
}

void PrintRow(const char* name, const Figures& f)
{
    if (!f.opened) {
        std::printf("%-9s did not open\n", name);
        return;
    }
    std::vector<double> allTicks = f.ticks;
    allTicks.insert(allTicks.end(), f.loopTicks.begin(), f.loopTicks.end());
    std::printf("%-9s %6zu %8s %8s %8s %8s | %6zu %8s %8s | %5zu %8s %8s %8s\n", name, f.seeks.size(),
                Format(Median(f.seeks), "%.2f").c_str(), Format(Percentile(f.seeks, 0.99), "%.2f").c_str(),
                Format(Percentile(f.seeks, 1.0), "%.1f").c_str(), f.playsAfterSeeks ? "yes" : "NO", allTicks.size(),
                Format(Median(allTicks), "%.3f").c_str(), Format(Percentile(allTicks, 0.99), "%.3f").c_str(),
                f.loopTicks.size(), Format(Median(f.loopTicks), "%.2f").c_str(),
                Format(Percentile(f.loopTicks, 0.99), "%.2f").c_str(),
                Format(Percentile(f.loopTicks, 1.0), "%.2f").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SONVARA_AUDIO_SINK", "fakesink sync=true", 0);
    ::setenv("SONVARA_VIDEO_SINK", "fakesink sync=true", 0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const MediaAndCount arguments = MediaAndCountArguments(argc, argv, "seeks per kind", kDefaultSeeks);
    if (arguments.failure != 0) return arguments.failure;
    const std::string& media = arguments.media;
    const int seeks = arguments.count;
    PrintLoad("at start");
    std::printf("Audio sink \"%s\", video sink \"%s\"; times in ms\n", std::getenv("SONVARA_AUDIO_SINK"),
                std::getenv("SONVARA_VIDEO_SINK"));
    std::printf("%-9s %6s %8s %8s %8s %8s | %6s %8s %8s | %5s %8s %8s %8s\n", "kind", "seeks", "median", "p99", "max",
                "plays on", "ticks", "median", "p99", "loops", "median", "p99", "max");
    for (const MediaKind kind : BenchKinds()) {
        const auto path = std::filesystem::path(media) / BenchFileName(kind);
        PrintRow(std::string(sonvara::test_media::KindName(kind)).c_str(), Measure(path.string(), seeks, false, true));
        std::fflush(stdout);
    }
    const auto longTune = std::filesystem::path(media) / std::string(kLongMidiFileName);
    PrintRow("MIDI 5min", Measure(longTune.string(), seeks, true, false));
    return 0;
}

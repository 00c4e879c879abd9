// How long the device waits for a pipeline. A wait follows the pipeline's
// progress, not the clock: a slow machine makes a good file slow, never
// refused. The rules and their reasons have this one home.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace sonvara::gst {

// A wait gives up when the pipeline has done nothing at all for this long: no
// buffer or event on any pad (bytes read from the source among them), no
// element added, no message. A healthy preroll is rarely quiet for long: the
// longest quiet spell measured over the device tests' opens and seeks, with a
// load of five times the machine's cores beside them, was 0.9 s; under the
// sanitizer build at that load, a 4 s interval still failed good WAV and MPEG
// opens. It is also how long a file that can never preroll takes to fail.
inline constexpr GstClockTime kStallIntervalNs = 10000 * GST_MSECOND;

// And an open in any case after this long: some input keeps a pipeline busy
// for ever without it ever prerolling (a demuxer hunting for a header through
// a large damaged file). Five times the slowest good open measured (an MPEG
// program stream under the sanitizer build on a loaded machine, about 6 s),
// and well above the stall interval.
inline constexpr GstClockTime kProgressCapNs = 30000 * GST_MSECOND;

// How often a wait looks at the activity between the messages it handles.
inline constexpr GstClockTime kProgressCheckNs = 50 * GST_MSECOND;

// How long a command may hold its caller (the UI thread) waiting for a seek.
// This decides only when the device answers, never whether the seek fails:
// one that takes longer goes on by itself, followed for stalls but under no
// cap, since nobody waits for it.
inline constexpr GstClockTime kCommandAnswerNs = 2000 * GST_MSECOND;
inline constexpr GstClockTime kNoCapNs = GST_CLOCK_TIME_NONE;

// What a pipeline's threads do, counted from any thread; and the time during
// which the waiting thread is itself held up elsewhere (by the UI thread,
// say), which no wait counts.
class PipelineActivity {
public:
    // Counts every buffer and event on the pads of `pipeline`'s elements, and
    // every element added to it, from now on; the counting ends with the pipeline.
    static void Watch(const std::shared_ptr<PipelineActivity>& activity, GstElement* pipeline);

    void Note() { m_events.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t Events() const { return m_events.load(std::memory_order_relaxed); }

    // Time between Hold and Release does not count against any wait; holds nest.
    void Hold();
    void Release();
    // All the time held so far, up to `nowNs`.
    GstClockTime HeldNs(GstClockTime nowNs) const;

private:
    std::atomic<std::uint64_t> m_events{0};
    mutable std::mutex m_mutex;  // guards the three fields below
    int m_holds = 0;
    GstClockTime m_heldSinceNs = 0;
    GstClockTime m_heldBeforeNs = 0;  // by holds already released
};

// Holds `activity` for the life of the scope.
class HeldTime {
public:
    explicit HeldTime(PipelineActivity& activity) : m_activity(activity) { m_activity.Hold(); }
    ~HeldTime() { m_activity.Release(); }
    HeldTime(const HeldTime&) = delete;
    HeldTime& operator=(const HeldTime&) = delete;

private:
    PipelineActivity& m_activity;
};

// One wait on a pipeline: it may go on while the pipeline makes progress,
// under the overall cap; held time counts towards neither.
class ProgressWatch {
public:
    ProgressWatch(const PipelineActivity& activity, GstClockTime capNs);

    // False once the pipeline has been quiet for the stall interval, or the
    // wait has lasted `capNs`.
    bool KeepWaiting();

private:
    GstClockTime CountedNs() const;

    const PipelineActivity& m_activity;
    const GstClockTime m_capNs;
    const GstClockTime m_startNs;
    const GstClockTime m_heldAtStartNs;
    std::uint64_t m_eventsSeen;
    GstClockTime m_lastProgressNs = 0;  // counted time of the last progress seen
};

}  // namespace sonvara::gst

// One open medium: a playbin pipeline seen as a device that plays, stops and
// seeks in milliseconds.
#pragma once

#include "progress_watch.h"

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sonvara::platform {
class VideoWindowHost;
}

namespace sonvara::gst {

class MidiSource;
class VideoWindow;

class MediaDevice {
public:
    // Prerolls `uri` while the pipeline makes progress (progress_watch.h); null
    // when it cannot be played. A video's window comes from `windowHost`, none
    // when it is null.
    static std::unique_ptr<MediaDevice> Open(const std::string& uri, const std::string& title,
                                             platform::VideoWindowHost* windowHost);
    ~MediaDevice();
    MediaDevice(const MediaDevice&) = delete;
    MediaDevice& operator=(const MediaDevice&) = delete;

    // Takes in what the pipeline's threads posted; every command calls it first.
    void DrainBus();
    // From now on also takes it in as it comes, from this thread's main loop.
    void HandleMessagesAsTheyCome();

    std::uint32_t LengthMs() const { return m_lengthMs; }
    std::uint32_t PositionMs();
    bool IsPlaying() const { return m_playing; }
    // The medium has a picture, whether or not a window shows it.
    bool HasVideo() const { return m_hasVideo; }

    // False when the pipeline could not be made to play.
    bool Play();
    void Stop();
    // Leaves the device stopped at `targetMs`, clamped to the length, and
    // answering that position at once. The seek is sent and goes on by itself
    // (its landing and the step onto the target come through the bus), so
    // the caller never waits for the decoders; further targets meanwhile
    // replace one another, the latest being sought next, and a Play meanwhile
    // plays from the latest once it has landed. A pipeline that stops making
    // progress on the way is dropped, and rebuilt at the target by the next Play.
    void SeekTo(std::uint32_t targetMs);

private:
    MediaDevice(std::string uri, std::unique_ptr<VideoWindow> window, std::unique_ptr<MidiSource> midi);

    bool BuildPipeline();
    bool PrerolledAtTheStart() const;
    void TearDownPipeline();
    bool EnsurePipeline();
    void WatchBus();
    static gboolean OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    bool SeekPipeline(std::uint32_t targetMs, ProgressWatch& watch);
    void StartSeek(std::uint32_t targetMs);
    bool SeekInFlight() const { return m_seekSeqnum != GST_SEQNUM_INVALID; }
    void OnSeekLanded();
    void OnStepDone(guint32 seqnum);
    void OnSent(GstMessage* message);
    bool SeekQueuedMeanwhile();
    void FinishSeek();
    void CheckSeekLanded();
    void CheckSeekInFlight();
    bool StartPlaying();
    void CheckPlaying();
    bool ClockLeapt();
    bool RebuildWhereItStood();
    bool StartStep(GstClockTime targetNs);
    bool WaitForAsyncDone(ProgressWatch& watch);
    // Handles the pipeline's messages until one of them sets `done`, while
    // `watch` lets the wait go on.
    bool WaitFor(const bool& done, ProgressWatch& watch);
    void HandleMessage(GstMessage* message);
    void EnterEnd();
    void Fail();

    // The pipeline's clock and real time, read together.
    struct ClockReading {
        std::shared_ptr<GstClock> clock;
        GstClockTime clockNs = 0;
        GstClockTime realNs = 0;
    };
    std::optional<ClockReading> ReadClock() const;

    const std::string m_uri;
    std::unique_ptr<VideoWindow> m_window;          // null when no host shows video windows
    std::unique_ptr<MidiSource> m_midi;             // the sound of a MIDI file; null for other kinds
    GstElement* m_pipeline = nullptr;               // null after a failure until rebuilt
    GstClockTime m_streamStartNs = 0;               // stream time of the first timestamp, where playing begins
    GstClockTime m_startOffsetNs = 0;               // stream time after the seek to the start
    GstClockTime m_seekBackoffNs = 0;               // how far before its target a seek is sent, then stepped on
    std::uint32_t m_lengthMs = 0;                   // fixed at open
    std::uint32_t m_positionMs = 0;                 // the position while stopped; the last one read while playing
    bool m_playing = false;                         // play was sent and neither stop, seek, end nor error came since
    bool m_atEnd = false;                           // at the end: by end of stream or a seek to the length
    bool m_asyncDone = false;                       // set by HandleMessage for WaitForAsyncDone
    guint32 m_seekSeqnum = GST_SEQNUM_INVALID;      // the seek sent and not landed yet
    GstClockTime m_seekTargetNs = 0;                // the stream time that seek is for
    bool m_seekLanded = false;                      // set by OnSeekLanded
    bool m_seekSent = false;                        // the pipeline has handled that seek
    std::optional<ProgressWatch> m_seekWatch;       // follows the seek on its way
    std::optional<ProgressWatch> m_playWatch;       // follows the pipeline while it plays
    bool m_rebuiltForStall = false;                 // since the last Play, for a pipeline that stalled while playing
    GstClockTime m_positionMovedNs = 0;             // when the playing position last moved on
    std::optional<ClockReading> m_clockReading;     // the last, across the pipeline's pauses and seeks
    std::optional<std::uint32_t> m_queuedTargetMs;  // to seek once the seek on its way lands
    bool m_busWatched = false;                      // the main loop takes in the bus's messages as they come
    guint32 m_stepSeqnum = GST_SEQNUM_INVALID;      // the step onto that seek's target, not done yet
    bool m_hasVideo = false;                        // fixed at open
    // What the pipeline's threads do, which every wait follows.
    const std::shared_ptr<PipelineActivity> m_activity = std::make_shared<PipelineActivity>();
};

}  // namespace sonvara::gst

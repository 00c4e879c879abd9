// One open medium: a playbin pipeline seen as a device that plays, stops and
// seeks in milliseconds.
#pragma once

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
    // Prerolls `uri` within a bounded time; null when it cannot be played. A
    // video's window comes from `windowHost`, none when it is null.
    static std::unique_ptr<MediaDevice> Open(const std::string& uri, const std::string& title,
                                             platform::VideoWindowHost* windowHost);
    ~MediaDevice();
    MediaDevice(const MediaDevice&) = delete;
    MediaDevice& operator=(const MediaDevice&) = delete;

    // Takes in what the pipeline's threads posted; every command calls it first.
    void DrainBus();

    std::uint32_t LengthMs() const { return m_lengthMs; }
    std::uint32_t PositionMs();
    bool IsPlaying() const { return m_playing; }
    // The medium has a picture, whether or not a window shows it.
    bool HasVideo() const { return m_hasVideo; }

    // False when the pipeline could not be made to play.
    bool Play();
    void Stop();
    // Leaves the device stopped at `targetMs`, clamped to the length. A seek
    // the pipeline has not finished within a bounded wait goes on by itself;
    // further targets meanwhile replace one another, the latest being sought next.
    void SeekTo(std::uint32_t targetMs);

private:
    MediaDevice(std::string uri, std::unique_ptr<VideoWindow> window, std::unique_ptr<MidiSource> midi);

    bool BuildPipeline();
    void TearDownPipeline();
    bool EnsurePipeline();
    // Sends a seek and waits a bounded time for it; false when it could not be
    // sent or has not landed yet.
    bool SeekPipeline(std::uint32_t targetMs);
    bool StartSeek(GstClockTime streamTargetNs);
    bool SeekInFlight() const { return m_seekSeqnum != GST_SEQNUM_INVALID; }
    void OnSeekLanded();
    void PauseSettled();
    void StepOnTo(GstClockTime targetNs);
    bool WaitForAsyncDone(GstClockTime timeoutNs);
    // Handles the pipeline's messages until one of them sets `done`.
    bool WaitFor(const bool& done, GstClockTime timeoutNs);
    void HandleMessage(GstMessage* message);
    bool AnswerWindowRequest(GstMessage* message);
    void EnterEnd();
    void Fail();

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
    std::optional<std::uint32_t> m_queuedTargetMs;  // to seek once the seek in flight lands
    bool m_stepDone = false;                        // set by HandleMessage for StepOnTo
    bool m_hasVideo = false;                        // fixed at open
    GstClockTime m_uiWaitNs = 0;                    // spent answering window requests, which no wait counts
};

}  // namespace sonvara::gst

// One open medium: a playbin pipeline seen as a device that plays, stops and
// seeks in milliseconds.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <string>

namespace sonvara::platform {
class VideoWindowHost;
}

namespace sonvara::gst {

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

    // False when the pipeline could not be made to play.
    bool Play();
    void Stop();
    // Leaves the device stopped at `targetMs`, clamped to the length.
    void SeekTo(std::uint32_t targetMs);

private:
    MediaDevice(std::string uri, std::unique_ptr<VideoWindow> window);

    bool BuildPipeline();
    void TearDownPipeline();
    bool EnsurePipeline();
    bool SeekPipeline(std::uint32_t targetMs);
    void StepOnTo(GstClockTime targetNs);
    bool WaitForAsyncDone(GstClockTime timeoutNs);
    // Handles the pipeline's messages until one of them sets `done`.
    bool WaitFor(const bool& done, GstClockTime timeoutNs);
    void HandleMessage(GstMessage* message);
    void EnterEnd();
    void Fail();

    const std::string m_uri;
    std::unique_ptr<VideoWindow> m_window;  // null when no host shows video windows
    GstElement* m_pipeline = nullptr;        // null after a failure until rebuilt
    GstClockTime m_streamStartNs = 0;        // stream time of the first timestamp, where playing begins
    GstClockTime m_startOffsetNs = 0;        // stream time after the seek to the start
    std::uint32_t m_lengthMs = 0;            // fixed at open
    std::uint32_t m_positionMs = 0;          // the position while stopped; the last one read while playing
    bool m_playing = false;                  // play was sent and neither stop, seek, end nor error came since
    bool m_atEnd = false;                    // at the end: by end of stream or a seek to the length
    bool m_asyncDone = false;                // set by HandleMessage for WaitForAsyncDone
    bool m_stepDone = false;                 // set by HandleMessage for StepOnTo
};

}  // namespace sonvara::gst

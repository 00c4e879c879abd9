// The window a device shows its video in, made by the window layer's host.
#pragma once

#include <gst/gst.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace sonvara::platform {
class VideoWindowHost;
}

namespace sonvara::gst {

// A video sink asks for its window on a streaming thread, which must not call
// the host: it posts a request on the bus and waits while the device's thread,
// reading the bus, has the host create the window. Only the wait for the
// request to be taken up is bounded: the host may take as long as the UI thread
// takes to run it. No lock is held across a call to the host.
class VideoWindow {
public:
    VideoWindow(platform::VideoWindowHost& host, std::string title);
    ~VideoWindow();
    VideoWindow(const VideoWindow&) = delete;
    VideoWindow& operator=(const VideoWindow&) = delete;

    // Installs the bus's sync handler; the window must outlive the bus's pipeline,
    // whose video sink `videoSink` is.
    void WatchBus(GstBus* bus, GstElement* videoSink);
    // The device's thread: answers a request; false when `message` was none.
    bool HandleRequest(GstMessage* message);
    // UI thread: shows the window again if the user closed it.
    void Show();
    // UI thread: no request will be answered any more.
    void StopAnswering();

private:
    static GstBusSyncReply OnSyncMessage(GstBus* bus, GstMessage* message, gpointer self);
    GstBusSyncReply HandOutWindow(GstBus* bus, GstMessage* message);

    platform::VideoWindowHost& m_host;
    const std::string m_title;          // the file name, shown as the window's title
    std::mutex m_mutex;                 // guards the five fields below
    GstElement* m_videoSink = nullptr;  // the current pipeline's, which knows the video's size
    std::condition_variable m_replied;
    bool m_answered = false;       // the request was answered (or given up)
    bool m_takenUp = false;        // the host has been asked for the window
    std::uintptr_t m_handle = 0;   // the host's window, 0 while none
    bool m_requestPosted = false;  // at most one window per device
};

}  // namespace sonvara::gst

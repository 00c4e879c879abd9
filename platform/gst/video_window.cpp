#include "video_window.h"

#include "video_host.h"

#include <gst/video/video-info.h>
#include <gst/video/videooverlay.h>

#include <chrono>
#include <utility>

namespace sonvara::gst {
namespace {

constexpr auto kWindowRequestTimeout = std::chrono::milliseconds(2000);
constexpr const char* kWindowRequestName = "sonvara-video-window-request";

// The sink asks for its window while it takes its caps in, before they are its
// own; the element feeding it already holds them. (The request itself comes
// from playbin's playsink, which passes the window handle on.)
void NaturalVideoSize(GstElement* sink, int& width, int& height)
{
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    GstPad* peer = pad ? gst_pad_get_peer(pad) : nullptr;
    GstCaps* caps = peer ? gst_pad_get_current_caps(peer) : nullptr;
    GstVideoInfo info;
    if (caps && gst_video_info_from_caps(&info, caps)) {
        const int parNumerator = GST_VIDEO_INFO_PAR_N(&info) > 0 ? GST_VIDEO_INFO_PAR_N(&info) : 1;
        const int parDenominator = GST_VIDEO_INFO_PAR_D(&info) > 0 ? GST_VIDEO_INFO_PAR_D(&info) : 1;
        width = GST_VIDEO_INFO_WIDTH(&info) * parNumerator / parDenominator;
        height = GST_VIDEO_INFO_HEIGHT(&info);
    }
    if (caps) gst_caps_unref(caps);
    if (peer) gst_object_unref(peer);
    if (pad) gst_object_unref(pad);
}

}  // namespace

VideoWindow::VideoWindow(platform::VideoWindowHost& host, std::string title) : m_host(host), m_title(std::move(title))
{}

VideoWindow::~VideoWindow()
{
    StopAnswering();
    if (m_videoSink) gst_object_unref(m_videoSink);
    if (m_handle) m_host.DestroyVideoWindow(m_handle);
}

void VideoWindow::WatchBus(GstBus* bus, GstElement* videoSink)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_videoSink) gst_object_unref(m_videoSink);
        m_videoSink = videoSink ? GST_ELEMENT(gst_object_ref(videoSink)) : nullptr;
    }
    gst_bus_set_sync_handler(bus, &VideoWindow::OnSyncMessage, this, nullptr);
}

GstBusSyncReply VideoWindow::OnSyncMessage(GstBus* bus, GstMessage* message, gpointer self)
{
    if (!gst_is_video_overlay_prepare_window_handle_message(message)) return GST_BUS_PASS;
    return static_cast<VideoWindow*>(self)->HandOutWindow(bus, message);
}

GstBusSyncReply VideoWindow::HandOutWindow(GstBus* bus, GstMessage* message)
{
    GstObject* sink = GST_MESSAGE_SRC(message);
    std::unique_lock lock(m_mutex);
    if (!m_requestPosted && !m_answered) {
        m_requestPosted = true;
        int width = 0;
        int height = 0;
        if (m_videoSink) NaturalVideoSize(m_videoSink, width, height);
        GstStructure* request =
            gst_structure_new(kWindowRequestName, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
        lock.unlock();
        gst_bus_post(bus, gst_message_new_application(sink, request));
        lock.lock();
        // Bounded for a bus nobody reads; once taken up, the host answers in its own time.
        m_replied.wait_for(lock, kWindowRequestTimeout, [this] { return m_answered || m_takenUp; });
        m_replied.wait(lock, [this] { return m_answered || !m_takenUp; });
        // A late answer would make a window that this sink, having its own by then, never uses.
        m_answered = true;
    }
    const std::uintptr_t handle = m_handle;
    lock.unlock();
    if (handle) gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), handle);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

bool VideoWindow::HandleRequest(GstMessage* message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION) return false;
    const GstStructure* request = gst_message_get_structure(message);
    if (!request || !gst_structure_has_name(request, kWindowRequestName)) return false;
    int width = 0;
    int height = 0;
    gst_structure_get_int(request, "width", &width);
    gst_structure_get_int(request, "height", &height);
    {
        std::lock_guard lock(m_mutex);
        if (m_answered || m_takenUp || m_handle) return true;
        m_takenUp = true;
    }
    // The host may hand the call to the UI thread and wait for it.
    const std::uintptr_t handle = m_host.CreateVideoWindow(m_title, width, height);
    std::lock_guard lock(m_mutex);
    m_handle = handle;
    m_answered = true;
    m_replied.notify_all();
    return true;
}

void VideoWindow::Show()
{
    std::unique_lock lock(m_mutex);
    const std::uintptr_t handle = m_handle;
    lock.unlock();
    if (handle) m_host.ShowVideoWindow(handle);
}

void VideoWindow::StopAnswering()
{
    std::lock_guard lock(m_mutex);
    m_answered = true;
    m_replied.notify_all();
}

}  // namespace sonvara::gst

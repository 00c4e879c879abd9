#include "video_window.h"

#include "posix/video_host.h"

#include <gst/video/gstvideosink.h>
#include <gst/video/videooverlay.h>

#include <chrono>
#include <utility>

namespace sonvara::gst {
namespace {

constexpr auto kWindowRequestTimeout = std::chrono::milliseconds(2000);
constexpr const char* kWindowRequestName = "sonvara-video-window-request";

}  // namespace

VideoWindow::VideoWindow(platform::VideoWindowHost& host, std::string title)
    : m_host(host), m_title(std::move(title)) {}

VideoWindow::~VideoWindow() {
    StopAnswering();
    if (m_handle) m_host.DestroyVideoWindow(m_handle);
}

void VideoWindow::WatchBus(GstBus* bus) { gst_bus_set_sync_handler(bus, &VideoWindow::OnSyncMessage, this, nullptr); }

GstBusSyncReply VideoWindow::OnSyncMessage(GstBus* bus, GstMessage* message, gpointer self) {
    if (!gst_is_video_overlay_prepare_window_handle_message(message)) return GST_BUS_PASS;
    return static_cast<VideoWindow*>(self)->HandOutWindow(bus, message);
}

GstBusSyncReply VideoWindow::HandOutWindow(GstBus* bus, GstMessage* message) {
    GstObject* sink = GST_MESSAGE_SRC(message);
    std::unique_lock lock(m_mutex);
    if (!m_requestPosted && !m_answered) {
        m_requestPosted = true;
        int width = 0;
        int height = 0;
        if (GST_IS_VIDEO_SINK(sink)) {
            width = GST_VIDEO_SINK_WIDTH(GST_VIDEO_SINK(sink));
            height = GST_VIDEO_SINK_HEIGHT(GST_VIDEO_SINK(sink));
        }
        GstStructure* request = gst_structure_new(kWindowRequestName, "width", G_TYPE_INT, width,
                                                  "height", G_TYPE_INT, height, nullptr);
        lock.unlock();
        gst_bus_post(bus, gst_message_new_application(sink, request));
        lock.lock();
        m_replied.wait_for(lock, kWindowRequestTimeout, [this] { return m_answered; });
        // A late answer would make a window that this sink, having its own by then, never uses.
        m_answered = true;
    }
    if (m_handle) gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), m_handle);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

bool VideoWindow::HandleRequest(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION) return false;
    const GstStructure* request = gst_message_get_structure(message);
    if (!request || !gst_structure_has_name(request, kWindowRequestName)) return false;
    int width = 0;
    int height = 0;
    gst_structure_get_int(request, "width", &width);
    gst_structure_get_int(request, "height", &height);
    std::lock_guard lock(m_mutex);
    if (!m_answered && !m_handle) m_handle = m_host.CreateVideoWindow(m_title, width, height);
    m_answered = true;
    m_replied.notify_all();
    return true;
}

void VideoWindow::StopAnswering() {
    std::lock_guard lock(m_mutex);
    m_answered = true;
    m_replied.notify_all();
}

}  // namespace sonvara::gst

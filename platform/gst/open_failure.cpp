/*
 * Turns the messages a GStreamer pipeline posts into one short reason for a failed open, and
 * prints it when an OpenReport ends without success. The reason sits in a per-thread slot: the
 * OpenReport constructor empties it, the NoteOpenFailure overloads fill it and the destructor
 * reads it. A note therefore reaches a report only when made on the same thread after the report
 * began; NotedOpenFailure hands out a copy to carry elsewhere.
 */
#include "open_failure.h"

#include <gst/pbutils/pbutils.h>

#include <errno.h>
#include <cstdio>
#include <optional>

namespace sonvara::gst {
namespace {

constexpr const char* kNoSuchFile = "no such file";
constexpr const char* kNotReadable = "not readable";
constexpr const char* kDamagedFile = "damaged file";
constexpr const char* kNoDecoder = "no decoder for this kind of file";
constexpr const char* kTimedOut = "timed out";
// For a failure no rule here explains; none is known to reach it.
constexpr const char* kCannotBePlayed = "cannot be played";

std::optional<std::string>& NotedReason()
{
    thread_local std::optional<std::string> reason;
    return reason;
}

// True when the message comes from one of the pipeline's sinks or from inside
// one. The pipeline itself holds the sinks and does not count.
bool IsFromASink(GstMessage* message)
{
    // An object without a parent is never tested, which leaves the pipeline out: a bin takes on
    // the sink flag of a sink placed in it, so the pipeline would match whatever element failed.
    for (GstObject* object = GST_MESSAGE_SRC(message); object && GST_OBJECT_PARENT(object);
         object = GST_OBJECT_PARENT(object)) {
        if (GST_IS_ELEMENT(object) && GST_OBJECT_FLAG_IS_SET(object, GST_ELEMENT_FLAG_SINK)) return true;
    }
    return false;
}

std::string ReasonOfResourceError(const GError& error)
{
    // Codes are numbered per domain, so this switch holds only for an error whose domain the
    // caller has checked.
    switch (error.code) {
    case GST_RESOURCE_ERROR_NOT_FOUND: return kNoSuchFile;
    case GST_RESOURCE_ERROR_OPEN_READ:
    case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
    case GST_RESOURCE_ERROR_READ:
    case GST_RESOURCE_ERROR_NOT_AUTHORIZED: return kNotReadable;
    default: return error.message;
    }
}

std::string ReasonOfStreamError(const GError& error)
{
    switch (error.code) {
    case GST_STREAM_ERROR_CODEC_NOT_FOUND: return kNoDecoder;
    case GST_STREAM_ERROR_TYPE_NOT_FOUND: return "damaged file, or no medium at all";
    case GST_STREAM_ERROR_WRONG_TYPE:
    case GST_STREAM_ERROR_DECODE:
    case GST_STREAM_ERROR_DEMUX:
    case GST_STREAM_ERROR_FORMAT:
    case GST_STREAM_ERROR_FAILED: return kDamagedFile;
    default: return error.message;
    }
}

std::string ReasonOfError(GstMessage* message)
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string reason;
    // Asked before the domain, since a sink posts resource errors too: an audio device that is not
    // found would otherwise be reported as "no such file".
    if (IsFromASink(message)) {
        reason = std::string("the output failed: ") + error->message;
    } else if (error->domain == GST_RESOURCE_ERROR) {
        reason = ReasonOfResourceError(*error);
    } else if (error->domain == GST_STREAM_ERROR) {
        reason = ReasonOfStreamError(*error);
    } else if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) {
        reason = kNoDecoder;
    } else {
        reason = error->message;
    }
    g_error_free(error);
    return reason;
}

// Names the element that is missing, as GStreamer describes it ("Vorbis decoder").
std::string ReasonOfMissingPlugin(GstMessage* message)
{
    static const bool kDescriptionsReady = (gst_pb_utils_init(), true);
    (void)kDescriptionsReady;
    gchar* description = gst_missing_plugin_message_get_description(message);
    std::string reason = std::string(kNoDecoder) + ": " + (description ? description : "a plug-in") + " is missing";
    g_free(description);
    return reason;
}

}  // namespace

void NoteOpenFailure(const std::string& reason)
{
    if (!NotedReason()) NotedReason() = reason;
}

void NoteOpenFailure(GstMessage* message)
{
    // This is an element message, not an error; when it comes ahead of the error it leads to, its
    // fuller text is the one kept.
    if (gst_is_missing_plugin_message(message)) {
        NoteOpenFailure(ReasonOfMissingPlugin(message));
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        NoteOpenFailure(ReasonOfError(message));
    }
}

void NoteStalledOpen(GstElement* pipeline)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    // Popping does not wait and gives null once the bus is empty. The messages are consumed, so no
    // later reader of the bus sees them.
    while (GstMessage* message = gst_bus_pop(bus)) {
        NoteOpenFailure(message);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    // Has an effect only when neither the bus nor an earlier note gave a reason.
    NoteOpenFailure(kTimedOut);
}

std::optional<std::string> NotedOpenFailure() { return NotedReason(); }

// Keeps the pointer, not a copy, so the text must outlive the report.
OpenReport::OpenReport(const char* path) : m_path(path) { NotedReason().reset(); }

OpenReport::~OpenReport()
{
    if (m_succeeded || !m_path || !*m_path) return;
    const std::string& reason = NotedReason() ? *NotedReason() : std::string(kCannotBePlayed);
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, m_path, reason.c_str());
}

}  // namespace sonvara::gst

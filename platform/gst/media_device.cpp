#include "media_device.h"

#include "midi_source.h"
#include "open_failure.h"
#include "pipeline_time.h"
#include "playbin.h"
#include "program_stream_span.h"
#include "program_stream_start.h"
#include "progress_watch.h"
#include "sinks.h"
#include "video_host.h"
#include "video_window.h"

#include <algorithm>

namespace sonvara::gst {
namespace {

// Longer than the distance between key frames in common MPEG video, about half a second.
constexpr GstClockTime kKeyFrameIntervalNs = 1000 * GST_MSECOND;

// A clock follows real time: a sound server corrects its own by milliseconds.
// One that has run ahead of real time by more than this between two readings
// is broken (see MediaDevice::CheckPlaying); the leaps seen are of centuries.
constexpr GstClockTime kClockLeapNs = 1000 * GST_MSECOND;

std::unique_ptr<VideoWindow> MakeVideoWindow(const std::string& title, platform::VideoWindowHost* host)
{
    if (!host) return nullptr;
    return std::make_unique<VideoWindow>(*host, title);
}

// Posted by the pipeline once an event sent from GStreamer's own thread pool
// has been handled, with the event's seqnum and whether it was taken.
constexpr const char* kSeekSentMessage = "sonvara-seek-sent";
constexpr const char* kStepSentMessage = "sonvara-step-sent";

struct PoolSend {
    GstEvent* event;
    const char* sentMessage;
};

// On a pool thread: a pause still on its way settles first (a pause that does
// not settle in a command's time is flushed by the seek), then the event goes.
void SendOnPoolThread(GstElement* pipeline, gpointer data)
{
    const auto* send = static_cast<const PoolSend*>(data);
    gst_element_get_state(pipeline, nullptr, nullptr, kCommandAnswerNs);
    const guint32 seqnum = gst_event_get_seqnum(send->event);
    const gboolean taken = gst_element_send_event(pipeline, gst_event_ref(send->event));
    GstStructure* sent =
        gst_structure_new(send->sentMessage, "seqnum", G_TYPE_UINT, seqnum, "taken", G_TYPE_BOOLEAN, taken, nullptr);
    gst_element_post_message(pipeline, gst_message_new_application(GST_OBJECT(pipeline), sent));
}

void DeletePoolSend(gpointer data)
{
    auto* send = static_cast<PoolSend*>(data);
    gst_event_unref(send->event);
    delete send;
}

// Sends `event` to `pipeline` off the calling thread; its bus tells when it
// has been handled (`sentMessage`).
void SendFromPool(GstElement* pipeline, GstEvent* event, const char* sentMessage)
{
    gst_element_call_async(pipeline, SendOnPoolThread, new PoolSend{event, sentMessage}, DeletePoolSend);
}

// The seqnum of a message posted by SendOnPoolThread, for `name`; nothing for other messages.
std::optional<guint32> SentSeqnum(GstMessage* message, const char* name, bool& taken)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION) return std::nullopt;
    const GstStructure* structure = gst_message_get_structure(message);
    guint seqnum = 0;
    gboolean wasTaken = FALSE;
    if (!gst_structure_has_name(structure, name) || !gst_structure_get_uint(structure, "seqnum", &seqnum) ||
        !gst_structure_get_boolean(structure, "taken", &wasTaken))
        return std::nullopt;
    taken = wasTaken;
    return seqnum;
}

std::string LocalPath(const std::string& uri)
{
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!path) return {};
    std::string result(path);
    g_free(path);
    return result;
}

}  // namespace

std::unique_ptr<MediaDevice> MediaDevice::Open(const std::string& uri, const std::string& title,
                                               platform::VideoWindowHost* windowHost)
{
    const std::string path = LocalPath(uri);
    std::unique_ptr<MidiSource> midi;
    if (IsMidiFile(path)) {
        midi = MidiSource::Open(path);
        if (!midi) return nullptr;
    }
    // A MIDI file shows no video.
    std::unique_ptr<VideoWindow> window = midi ? nullptr : MakeVideoWindow(title, windowHost);
    std::unique_ptr<MediaDevice> device(new MediaDevice(uri, std::move(window), std::move(midi)));
    // An MPEG program stream plays from its first timestamp to its last; the
    // demuxer's duration misses part of that for some muxers.
    const auto span = device->m_midi ? std::nullopt : ReadProgramStreamSpan(path);
    if (span) {
        device->m_streamStartNs = span->startNs;
        // The demuxer goes to the pack whose clock reference is the target, and
        // the decoder shows nothing before the next key frame: a seek lands late
        // by the stream's lead over its clock and up to a key frame interval.
        device->m_seekBackoffNs = span->leadNs + kKeyFrameIntervalNs;
    }
    if (!device->BuildPipeline()) return nullptr;
    if (device->m_midi) {
        // Exact from the file's tempo map, where a stream's duration is rounded.
        device->m_lengthMs = device->m_midi->LengthMs();
    } else if (span) {
        device->m_lengthMs = NanosecondsToMs(span->endNs - span->startNs);
    } else if (const auto durationNs = QueryDuration(device->m_pipeline)) {
        device->m_lengthMs = NanosecondsToMs(*durationNs);
    } else {
        return nullptr;
    }
    device->m_atEnd = device->m_lengthMs == 0;
    gint videoStreams = 0;
    g_object_get(device->m_pipeline, "n-video", &videoStreams, nullptr);
    device->m_hasVideo = videoStreams > 0;
    return device;
}

MediaDevice::MediaDevice(std::string uri, std::unique_ptr<VideoWindow> window, std::unique_ptr<MidiSource> midi)
    : m_uri(std::move(uri)), m_window(std::move(window)), m_midi(std::move(midi))
{}

MediaDevice::~MediaDevice()
{
    if (m_window) m_window->StopAnswering();
    TearDownPipeline();
}

bool MediaDevice::BuildPipeline()
{
    const Playbin playbin = MakePlaybin(m_uri, m_midi.get());
    m_pipeline = playbin.pipeline;
    if (!m_pipeline) return false;
    BeginProgramStreamsAt(m_pipeline, m_streamStartNs);
    PipelineActivity::Watch(m_activity, m_pipeline);
    if (m_window && IsWindowSink(playbin.videoSink)) {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        m_window->WatchBus(bus, playbin.videoSink);
        gst_object_unref(bus);
    }

    // The preroll and the seek to the start share one watch: the open as a whole is capped.
    ProgressWatch watch(*m_activity, kProgressCapNs);
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE || !WaitForAsyncDone(watch)) {
        if (m_pipeline) NoteStalledOpen(m_pipeline);
        TearDownPipeline();
        return false;
    }
    // A stream that does not preroll at its start plays its first part only
    // after an accurate seek there; the position read at the start is the
    // stream's offset, which the device hides.
    m_startOffsetNs = m_streamStartNs;
    if (!PrerolledAtTheStart()) {
        StartSeek(0);
        if (!WaitFor(m_seekLanded, watch)) {
            if (m_pipeline) NoteStalledOpen(m_pipeline);
            TearDownPipeline();
            return false;
        }
    }
    m_startOffsetNs = QueryPosition(m_pipeline).value_or(0);
    WatchBus();
    return true;
}

// Most streams preroll at their first timestamp, and the seek there would
// only flush and preroll them again, a fifth of a WAV's open.
bool MediaDevice::PrerolledAtTheStart() const { return QueryPosition(m_pipeline) == m_streamStartNs; }

void MediaDevice::TearDownPipeline()
{
    m_seekSeqnum = GST_SEQNUM_INVALID;
    m_stepSeqnum = GST_SEQNUM_INVALID;
    m_queuedTargetMs.reset();
    m_seekWatch.reset();
    m_playWatch.reset();
    m_clockReading.reset();
    if (!m_pipeline) return;
    if (m_busWatched) {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        gst_bus_remove_watch(bus);
        gst_object_unref(bus);
    }
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

bool MediaDevice::EnsurePipeline() { return m_pipeline || BuildPipeline(); }

void MediaDevice::HandleMessagesAsTheyCome()
{
    m_busWatched = true;
    WatchBus();
}

void MediaDevice::WatchBus()
{
    if (!m_busWatched || !m_pipeline) return;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_add_watch(bus, &MediaDevice::OnBusMessage, this);
    gst_object_unref(bus);
}

gboolean MediaDevice::OnBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    auto* device = static_cast<MediaDevice*>(self);
    device->m_activity->Note();
    device->HandleMessage(message);
    return G_SOURCE_CONTINUE;
}

// Every seek is sent by the landing rule: the MPEG program stream demuxer
// clamps a seek to the duration it reports, which leaves out the stream's
// lead-in, so seeks are sent short of their target there and the sinks step
// over the rest when it lands (OnSeekLanded). The flush and the demuxer's
// search for the target take milliseconds, more on a busy machine: the seek
// is sent from GStreamer's thread pool, after the pause before it settles.
void MediaDevice::StartSeek(std::uint32_t targetMs)
{
    m_seekTargetNs = m_startOffsetNs + MsToNanoseconds(targetMs);
    // Not held at the start offset: the pack whose clock is the first timestamp
    // may already lie past the first packets.
    const GstClockTime landingNs = m_seekTargetNs > m_seekBackoffNs ? m_seekTargetNs - m_seekBackoffNs : 0;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    GstEvent* seek = gst_event_new_seek(1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, static_cast<gint64>(landingNs),
                                        GST_SEEK_TYPE_NONE, 0);
    m_seekSeqnum = gst_event_get_seqnum(seek);
    m_stepSeqnum = GST_SEQNUM_INVALID;
    m_seekLanded = false;
    m_seekSent = false;
    m_seekWatch.emplace(*m_activity, kNoCapNs);
    SendFromPool(m_pipeline, seek, kSeekSentMessage);
}

// Wherever it is noticed (a wait, a command, the bus watch), a landed seek
// hands over to the latest target queued meanwhile, else steps onto its own
// target; the seek is on its way until the step is done too.
void MediaDevice::OnSeekLanded()
{
    if (SeekQueuedMeanwhile()) return;
    if (!StartStep(m_seekTargetNs)) FinishSeek();
}

void MediaDevice::OnStepDone(guint32 seqnum)
{
    if (m_stepSeqnum == GST_SEQNUM_INVALID || seqnum != m_stepSeqnum) return;
    m_stepSeqnum = GST_SEQNUM_INVALID;
    if (!SeekQueuedMeanwhile()) FinishSeek();
}

bool MediaDevice::SeekQueuedMeanwhile()
{
    if (!m_queuedTargetMs) return false;
    const std::uint32_t targetMs = *m_queuedTargetMs;
    m_queuedTargetMs.reset();
    StartSeek(targetMs);
    return true;
}

// The device is at the target: it plays if Play came while the seek was on its way.
void MediaDevice::FinishSeek()
{
    m_seekSeqnum = GST_SEQNUM_INVALID;
    m_seekWatch.reset();
    m_seekLanded = true;
    if (m_playing && m_pipeline && !StartPlaying()) Fail();
}

bool MediaDevice::StartPlaying()
{
    // Read while the sound is still held, before the moment that breaks the
    // clock. The reading before it may be from before a seek: a clock that
    // broke while the pipeline played briefly between two seeks, with no check
    // in between, is caught here instead of becoming the one to follow.
    if (ClockLeapt()) return RebuildWhereItStood();
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    m_playWatch.emplace(*m_activity, kNoCapNs);
    m_positionMovedNs = gst_util_get_timestamp();
    return true;
}

// A playing pipeline moves buffers all the time and its position moves on.
// One that has done nothing, or whose position has stood still, for the stall
// interval has lost its sink or its clock (a sound server's stream left corked
// or its timing stale by a quick pause and play): it is rebuilt where it stood
// and plays on, once; stalling again, it is dropped.
// A clock that leapt ahead is rebuilt at once, before the position is read from
// it: PulseAudio's client library (16.1) reports a time centuries ahead when it
// is asked within a few milliseconds of a stream's restart (its smoother
// subtracts a resume time set in the future), then holds that time for the
// stream's life. The sink's clock then stands still, and with it the position,
// the picture and soon the sound. Every restart after a seek opens that window,
// and the video sink's own waits fall into it as well as any position read.
void MediaDevice::CheckPlaying()
{
    if (!m_playing || !m_pipeline || SeekInFlight() || !m_playWatch) return;
    if (ClockLeapt()) {
        RebuildWhereItStood();
        return;
    }
    PositionMs();
    const bool positionStoodStill = gst_util_get_timestamp() - m_positionMovedNs > kStallIntervalNs;
    if (m_playWatch->KeepWaiting() && !positionStoodStill) return;
    const bool rebuiltBefore = m_rebuiltForStall;
    Fail();
    if (rebuiltBefore) return;
    if (!Play()) return;
    m_rebuiltForStall = true;
}

bool MediaDevice::RebuildWhereItStood()
{
    Fail();
    return Play();
}

// The clock the pipeline plays by, or will once it plays, and its time now.
std::optional<MediaDevice::ClockReading> MediaDevice::ReadClock() const
{
    GstClock* clock = gst_element_get_clock(m_pipeline);
    if (!clock) clock = gst_element_provide_clock(m_pipeline);
    if (!clock) return std::nullopt;
    const GstClockTime clockNs = gst_clock_get_time(clock);
    return ClockReading{std::shared_ptr<GstClock>(clock, [](GstClock* held) { gst_object_unref(held); }), clockNs,
                        gst_util_get_timestamp()};
}

bool MediaDevice::ClockLeapt()
{
    const auto reading = ReadClock();
    if (!reading) return false;
    const bool leapt =
        m_clockReading && m_clockReading->clock == reading->clock &&
        reading->clockNs > m_clockReading->clockNs + (reading->realNs - m_clockReading->realNs) + kClockLeapNs;
    m_clockReading = reading;
    return leapt;
}

// The pipeline tells of a seek's end only by ASYNC_DONE, which it also posts
// for state changes and merges when they overlap. Once the flushing seek has
// been handled, the pipeline waits for its new preroll: the seek has landed
// when no state change is pending any more.
void MediaDevice::CheckSeekLanded()
{
    if (!SeekInFlight() || !m_seekSent || m_stepSeqnum != GST_SEQNUM_INVALID) return;
    if (gst_element_get_state(m_pipeline, nullptr, nullptr, 0) != GST_STATE_CHANGE_ASYNC) OnSeekLanded();
}

// A seek that has made no progress for the stall interval never will: the
// pipeline is dropped, and rebuilt at the target when asked to play.
void MediaDevice::CheckSeekInFlight()
{
    CheckSeekLanded();
    if (SeekInFlight() && !m_seekWatch->KeepWaiting()) Fail();
}

// False when the seek landed on its target. The step is sent from the pool
// too; one that is refused counts as done, and one that never finishes is
// followed by the seek's watch.
bool MediaDevice::StartStep(GstClockTime targetNs)
{
    const auto landedNs = QueryPosition(m_pipeline);
    if (!landedNs || *landedNs + GST_MSECOND > targetNs) return false;
    GstEvent* step = gst_event_new_step(GST_FORMAT_TIME, targetNs - *landedNs, 1.0, TRUE, FALSE);
    m_stepSeqnum = gst_event_get_seqnum(step);
    SendFromPool(m_pipeline, step, kStepSentMessage);
    return true;
}

bool MediaDevice::WaitForAsyncDone(ProgressWatch& watch)
{
    m_asyncDone = false;
    return WaitFor(m_asyncDone, watch);
}

bool MediaDevice::WaitFor(const bool& done, ProgressWatch& watch)
{
    while (m_pipeline && !done) {
        if (!watch.KeepWaiting()) return false;
        GstBus* bus = gst_element_get_bus(m_pipeline);
        GstMessage* message = gst_bus_timed_pop(bus, kProgressCheckNs);
        gst_object_unref(bus);
        if (!message) continue;
        m_activity->Note();
        HandleMessage(message);
        gst_message_unref(message);
    }
    return m_pipeline && done;
}

void MediaDevice::DrainBus()
{
    while (m_pipeline) {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        GstMessage* message = gst_bus_pop(bus);
        gst_object_unref(bus);
        if (!message) break;
        m_activity->Note();
        HandleMessage(message);
        gst_message_unref(message);
    }
    CheckSeekInFlight();
    CheckPlaying();
}

void MediaDevice::HandleMessage(GstMessage* message)
{
    if (m_window) {
        // Answering a window request may wait for the UI thread, which no wait counts.
        HeldTime held(*m_activity);
        if (m_window->HandleRequest(message)) return;
    }
    NoteOpenFailure(message);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(m_pipeline)) break;
        if (!SeekInFlight()) m_asyncDone = true;
        else CheckSeekLanded();
        break;
    case GST_MESSAGE_STEP_DONE: OnStepDone(gst_message_get_seqnum(message)); break;
    case GST_MESSAGE_APPLICATION: OnSent(message); break;
    case GST_MESSAGE_EOS:
        // One posted before a seek flushed the stream ends nothing.
        if (!SeekInFlight()) EnterEnd();
        break;
    case GST_MESSAGE_ERROR: Fail(); break;
    default: break;
    }
}

// A seek that the pipeline refused leaves it where it was: it is dropped and
// rebuilt at the target by the next Play. A refused step leaves the pipeline
// where the seek put it.
void MediaDevice::OnSent(GstMessage* message)
{
    bool taken = false;
    if (const auto seek = SentSeqnum(message, kSeekSentMessage, taken);
        seek && SeekInFlight() && *seek == m_seekSeqnum) {
        if (!taken) return Fail();
        m_seekSent = true;
        CheckSeekLanded();
    } else if (const auto step = SentSeqnum(message, kStepSentMessage, taken); step && !taken) {
        OnStepDone(*step);
    }
}

void MediaDevice::EnterEnd()
{
    m_playing = false;
    m_playWatch.reset();
    m_atEnd = true;
    m_positionMs = m_lengthMs;
    if (m_pipeline) gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

// A pipeline that posted an error may no longer answer: it is dropped, the
// device stays stopped where it was and is rebuilt when asked to play or seek.
void MediaDevice::Fail()
{
    m_playing = false;
    TearDownPipeline();
}

std::uint32_t MediaDevice::PositionMs()
{
    // While a seek is on its way the pipeline still tells the old position.
    if (!m_playing || !m_pipeline || SeekInFlight()) return m_positionMs;
    if (const auto streamNs = QueryPosition(m_pipeline)) {
        const std::uint32_t ms = NanosecondsToMs(*streamNs > m_startOffsetNs ? *streamNs - m_startOffsetNs : 0);
        // Only the end of stream puts a playing device at its length.
        const std::uint32_t positionMs = m_lengthMs > 0 ? std::min(ms, m_lengthMs - 1) : 0;
        if (positionMs != m_positionMs) m_positionMovedNs = gst_util_get_timestamp();
        m_positionMs = positionMs;
    }
    return m_positionMs;
}

bool MediaDevice::Play()
{
    m_rebuiltForStall = false;
    if (m_atEnd) return true;
    if (!m_pipeline) {
        ProgressWatch watch(*m_activity, kCommandAnswerNs);
        if (!BuildPipeline() || !SeekPipeline(m_positionMs, watch)) {
            TearDownPipeline();
            return false;
        }
    }
    m_playing = true;
    // A seek on its way plays once it lands, from the latest target.
    if (!SeekInFlight() && !StartPlaying()) {
        Fail();
        return false;
    }
    // Play, Replay and every loop bring back a video window the user closed.
    if (m_window) m_window->Show();
    return true;
}

void MediaDevice::Stop()
{
    if (!m_playing) return;
    PositionMs();
    m_playing = false;
    m_playWatch.reset();
    if (m_pipeline) gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

void MediaDevice::SeekTo(std::uint32_t targetMs)
{
    m_playing = false;
    m_playWatch.reset();
    m_queuedTargetMs.reset();
    if (targetMs >= m_lengthMs) {
        // Seeks close to the end of some streams break the pipeline, and at the
        // length nothing is left to play: the device only notes that it is at the end.
        m_atEnd = true;
        m_positionMs = m_lengthMs;
        if (m_pipeline) gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        return;
    }
    m_atEnd = false;
    m_positionMs = targetMs;
    if (!EnsurePipeline()) return;
    // A pipeline still busy with a seek is not made to wait again, nor dropped:
    // it takes the latest target when it lands. It was kept paused meanwhile.
    if (SeekInFlight()) {
        m_queuedTargetMs = targetMs;
        return;
    }
    // The caller is held neither for the pause nor for the landing: the
    // position answers the target meanwhile, the bus watch finishes the seek
    // and a Play plays from there.
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    StartSeek(targetMs);
}

// Sends a seek and waits for it for as long as a command may hold the caller;
// false when the pipeline was dropped meanwhile. One that has not landed by then goes on by itself.
bool MediaDevice::SeekPipeline(std::uint32_t targetMs, ProgressWatch& watch)
{
    StartSeek(targetMs);
    WaitFor(m_seekLanded, watch);
    return m_pipeline != nullptr;
}

}  // namespace sonvara::gst

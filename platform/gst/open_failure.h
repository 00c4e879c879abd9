// The one line on standard error that says why an open failed, for a user who
// started the player from a terminal: the program's name, the path as given
// and the reason in plain words. What is noted belongs to the thread that
// notes it: the start-up open's worker notes its own, never the UI thread's.
#pragma once

#include <gst/gst.h>

#include <optional>
#include <string>

namespace sonvara::gst {

// Notes why the open under way fails. The first reason noted stands: what goes
// wrong after it follows from it.
void NoteOpenFailure(const std::string& reason);

// Notes the reason that an error or a missing-decoder message of a pipeline gives.
void NoteOpenFailure(GstMessage* message);

// For a pipeline that did not preroll: notes what its bus still holds, else
// that it ran out of time.
void NoteStalledOpen(GstElement* pipeline);

// What the opens on this thread have noted since the last OpenReport began
// here, for an open made on one thread and reported on another.
std::optional<std::string> NotedOpenFailure();

// One open of `path`: forgets what an earlier open noted, and unless the open
// succeeded, writes its line when it ends. An empty path asks for nothing and
// writes none.
class OpenReport {
public:
    explicit OpenReport(const char* path);
    ~OpenReport();
    OpenReport(const OpenReport&) = delete;
    OpenReport& operator=(const OpenReport&) = delete;

    void Succeeded() { m_succeeded = true; }

private:
    const char* m_path;
    bool m_succeeded = false;
};

}  // namespace sonvara::gst

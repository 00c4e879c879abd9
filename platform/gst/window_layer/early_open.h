// Linux only: the start-up opens the file named on the command line on a
// worker thread while the window layer starts, and the first open of the same
// path takes that device over. Both calls on the UI thread.
#pragma once

namespace sonvara::platform {

// Starts GStreamer and the open of `path` (the command line's tail, as the
// dialog will open it) on a worker thread. Nothing is opened for an empty path.
void BeginOpeningEarly(const char* path);

// Waits for the worker and drops a device that no open took; before the exit.
void EndOpeningEarly();

}  // namespace sonvara::platform

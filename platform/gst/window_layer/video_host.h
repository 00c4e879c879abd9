// Linux only: the media layer asks the window layer for a window to show a
// video in. Called on the UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace sonvara::platform {

class VideoWindowHost {
public:
    virtual ~VideoWindowHost() = default;
    // A new top-level window titled `title`, at the video's natural size;
    // returns its native handle (an X11 window id), or 0 when none can be shown.
    virtual std::uintptr_t CreateVideoWindow(const std::string& title, int width, int height) = 0;
    // Shows the window again when the user has closed it; playing goes on meanwhile.
    virtual void ShowVideoWindow(std::uintptr_t /*handle*/) {}
    virtual void DestroyVideoWindow(std::uintptr_t handle) = 0;
};

// Set by the window layer at start-up; null (the default) means no window can
// be shown, and video files play their sound only.
void SetVideoWindowHost(VideoWindowHost* host);
VideoWindowHost* GetVideoWindowHost();

}  // namespace sonvara::platform

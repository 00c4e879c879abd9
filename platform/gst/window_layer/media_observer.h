// Linux only: the window layer watches the media commands the program sends,
// to tell the desktop what plays. Called on the UI thread only.
#pragma once

#include "winapi.h"

namespace sonvara::platform {

class MediaCommandObserver {
public:
    virtual ~MediaCommandObserver() = default;
    // After the device has answered `command`, sent with `flags` and `param`
    // to `device`. Commands the observer sends from here are not observed.
    virtual void CommandAnswered(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param,
                                 MCIERROR result) = 0;
};

// Set by the window layer at start-up; null (the default) means no observer.
void SetMediaCommandObserver(MediaCommandObserver* observer);

}  // namespace sonvara::platform

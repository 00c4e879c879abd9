// What the desktop is told of the player's medium, learnt from the media
// commands the dialog sends and from the device itself: which file is open,
// whether it plays, whether it has a picture, and when it was sought.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "media_observer.h"

namespace sonvara::qt {

struct Medium {
    MCIDEVICEID device = 0;  // 0 while none is open
    QString path;            // absolute, as the file was opened
    bool hasVideo = false;
    bool playing = false;
};

class MediaWatch final : public platform::MediaCommandObserver {
public:
    // Called, from inside the command that changed it, whenever the device
    // changes, starts or stops playing, or is sought.
    using Listener = std::function<void(const Medium& medium, bool sought)>;

    void Listen(Listener listener) { m_listeners.push_back(std::move(listener)); }
    const Medium& Current() const { return m_medium; }

    // The open device's position and length in milliseconds, asked of it now; 0 with none.
    DWORD PositionMs() const;
    DWORD LengthMs() const;

    void CommandAnswered(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param, MCIERROR result) override;

private:
    Medium m_medium;
    std::vector<Listener> m_listeners;
};

}  // namespace sonvara::qt

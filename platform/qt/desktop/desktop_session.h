// The player's part in the desktop session: its media controls on the session
// bus and the screen kept on while a video plays. Without a session bus the
// player runs as it does without a desktop.
#pragma once

#include <QObject>

#include <memory>

#include "media_watch.h"

namespace sonvara::qt {

class MprisService;
class ScreenSaverInhibitor;

class DesktopSession {
public:
    // The bus is reached once the event loop runs, not while the player starts.
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // To be told of the media commands from start-up on.
    platform::MediaCommandObserver& Observer() { return m_watch; }

private:
    void Connect();

    MediaWatch m_watch;
    std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
    std::unique_ptr<MprisService> m_mpris;
    QObject m_context;  // ends the deferred connection with the session
};

}  // namespace sonvara::qt

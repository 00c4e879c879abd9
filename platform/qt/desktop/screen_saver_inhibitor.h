// Keeps the screen from blanking while a video plays: the desktop's screen
// saver service is asked to inhibit, or the desktop portal where that
// service is absent, and released again when the video no longer plays.
#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace sonvara::qt {

class ScreenSaverInhibitor {
public:
    explicit ScreenSaverInhibitor(QDBusConnection connection);
    // Releases a held inhibition and waits, a bounded time, until the service has it.
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Whether the screen is to stay on; each change is sent at once, without waiting.
    void Want(bool inhibited);

private:
    // What releases one inhibition: the screen saver's cookie, or the portal's request.
    struct Hold {
        std::optional<uint> cookie;
        QString request;
    };
    enum class Route { ScreenSaver, Portal };

    void Ask(Route route);
    void Answered(Route route, const QDBusPendingCall& call);
    void Release(const Hold& hold);

    QDBusConnection m_connection;
    std::unique_ptr<QObject> m_context;  // ends the calls' callbacks with the inhibitor
    struct PendingAsk {
        Route route;
        QDBusPendingCall call;
    };

    bool m_wanted = false;
    bool m_ending = false;
    std::optional<Hold> m_hold;
    std::optional<PendingAsk> m_pendingAsk;
    std::vector<QDBusPendingCall> m_releases;
};

}  // namespace sonvara::qt

/*
 * Ties the media watch to the session bus: a listener keeps the screen saver request in step with
 * the medium, and the bus services are made in a deferred step that does nothing without a bus.
 */
#include "desktop_session.h"

#include "mpris_service.h"
#include "screen_saver_inhibitor.h"

#include <QDBusConnection>
#include <QTimer>

namespace sonvara::qt {
namespace {

// Sound alone leaves the screen to blank as it would.
bool KeepsTheScreenOn(const Medium& medium) { return medium.playing && medium.hasVideo; }

}  // namespace

DesktopSession::DesktopSession()
{
    m_watch.Listen([this](const Medium& medium, bool) {
        if (m_inhibitor) {
            m_inhibitor->Want(KeepsTheScreenOn(medium));
        }
    });
    QTimer::singleShot(0, &m_context, [this] { Connect(); });
}

DesktopSession::~DesktopSession()
{
    m_mpris.reset();
    m_inhibitor.reset();
}

void DesktopSession::Connect()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    m_inhibitor = std::make_unique<ScreenSaverInhibitor>(bus);
    // The listener skipped changes reported before the inhibitor existed, so a video already
    // playing is caught up with here.
    m_inhibitor->Want(KeepsTheScreenOn(m_watch.Current()));
    m_mpris = std::make_unique<MprisService>(bus, m_watch, QStringLiteral(SONVARA_DESKTOP_ENTRY));
}

}  // namespace sonvara::qt

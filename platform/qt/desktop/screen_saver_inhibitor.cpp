/*
 * Turns a wish to keep the screen on into D-Bus calls that don't block while the inhibitor lives.
 * Want starts an ask, Answered turns the reply into a hold or, if the wish has gone meanwhile,
 * passes it straight to Release. The screen saver service is asked first, and the portal only when
 * that service proves absent. There is at most one ask or one hold at a time, and only the
 * destructor waits for replies.
 */
#include "screen_saver_inhibitor.h"

#include "embedded_resources.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

namespace sonvara::qt {
namespace {

constexpr int kCallTimeoutMs = 2000;
constexpr const char* kReason = "Playing a video";

constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalInterface = "org.freedesktop.portal.Inhibit";
constexpr const char* kPortalRequestInterface = "org.freedesktop.portal.Request";
// The portal's flag for the session going idle, which blanks the screen.
constexpr uint kPortalInhibitIdle = 8;

QDBusMessage InhibitCall(bool portal)
{
    if (!portal) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface, "Inhibit");
        call << ProductName() << QString::fromLatin1(kReason);
        return call;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, "Inhibit");
    // The C++ types fix the D-Bus signature: the flag must stay a uint and the options a
    // QVariantMap, or the portal sees different argument types.
    call << QString() << kPortalInhibitIdle << QVariantMap{{"reason", QString::fromLatin1(kReason)}};
    return call;
}

// The screen saver is absent, not failing: only then is the portal asked.
bool IsAbsentService(const QDBusError& error)
{
    // A timeout or a refusal is not in this list, so it ends the ask without trying the portal.
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::UnknownObject ||
           error.type() == QDBusError::UnknownMethod || error.type() == QDBusError::UnknownInterface;
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection connection)
    : m_connection(std::move(connection)), m_context(std::make_unique<QObject>())
{}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    m_wanted = false;
    // Keeps Answered from starting a portal ask during the wait below, whose reply would go
    // unread.
    m_ending = true;
    // No callback runs any more: an inhibition on its way is released here once it has come.
    m_context.reset();
    if (m_pendingAsk) {
        // Copied because Answered resets m_pendingAsk before it reads the call it was given.
        PendingAsk ask = *m_pendingAsk;
        ask.call.waitForFinished();
        Answered(ask.route, ask.call);
    }
    if (m_hold) {
        Release(*m_hold);
    }
    // Each call carries kCallTimeoutMs, so no wait here is endless.
    for (QDBusPendingCall& release : m_releases) {
        release.waitForFinished();
    }
}

void ScreenSaverInhibitor::Want(bool inhibited)
{
    m_wanted = inhibited;
    // On, off and on again before the reply sends a single ask, since Answered looks at the latest
    // wish.
    if (m_wanted && !m_hold && !m_pendingAsk) {
        Ask(Route::ScreenSaver);
    } else if (!m_wanted && m_hold) {
        Release(*m_hold);
        m_hold.reset();
    }
}

void ScreenSaverInhibitor::Ask(Route route)
{
    const QDBusPendingCall call = m_connection.asyncCall(InhibitCall(route == Route::Portal), kCallTimeoutMs);
    m_pendingAsk = PendingAsk{route, call};
    // Owned by m_context, so resetting that drops the watcher together with its callback.
    auto* watcher = new QDBusPendingCallWatcher(call, m_context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context.get(),
                     [this, route, watcher](QDBusPendingCallWatcher*) {
                         // Deferred deletion: the watcher is still emitting its signal and is read
                         // on the next line.
                         watcher->deleteLater();
                         Answered(route, *watcher);
                     });
}

void ScreenSaverInhibitor::Answered(Route route, const QDBusPendingCall& call)
{
    // Cleared before anything else, because the fallback Ask stores its own pending call here.
    m_pendingAsk.reset();
    if (call.isError()) {
        if (route == Route::ScreenSaver && IsAbsentService(call.error()) && !m_ending) {
            Ask(Route::Portal);
        }
        // Nothing is held after an error, so a later Want(true) asks again.
        return;
    }
    Hold hold;
    if (route == Route::ScreenSaver) {
        hold.cookie = QDBusPendingReply<uint>(call).value();
    } else {
        hold.request = QDBusPendingReply<QDBusObjectPath>(call).value().path();
    }
    if (m_wanted) {
        m_hold = hold;
    } else {
        Release(hold);
    }
}

// A cookie marks a screen saver hold; without one, the portal's request object is closed instead.
// The caller clears m_hold where that matters.
void ScreenSaverInhibitor::Release(const Hold& hold)
{
    QDBusMessage call =
        hold.cookie
            ? QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface, "UnInhibit")
            : QDBusMessage::createMethodCall(kPortalService, hold.request, kPortalRequestInterface, "Close");
    if (hold.cookie) {
        call << *hold.cookie;
    }
    m_releases.push_back(m_connection.asyncCall(call, kCallTimeoutMs));
    // Only the releases still on their way are kept for the wait at the end.
    std::erase_if(m_releases, [](const QDBusPendingCall& release) { return release.isFinished(); });
}

}  // namespace sonvara::qt

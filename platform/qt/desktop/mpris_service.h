// The desktop's media controls over MPRIS 2 on the session bus: the player's
// buttons and slider pressed and dragged as a user does, and what plays told
// back. Registered as org.mpris.MediaPlayer2.sonvara, or with the usual
// instance suffix when another player holds that name.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariantMap>

#include "media_watch.h"

namespace sonvara::qt {

class MprisService final : public QDBusVirtualObject {
public:
    // Registers on `connection`; Registered() tells whether that worked.
    // `desktopEntry` is the installed desktop entry's name, without ".desktop".
    MprisService(QDBusConnection connection, MediaWatch& watch, QString desktopEntry);
    ~MprisService() override;
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    bool Registered() const { return !m_serviceName.isEmpty(); }
    const QString& ServiceName() const { return m_serviceName; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // What is announced when it changes.
    struct Announced {
        QString playbackStatus;
        QVariantMap metadata;
        bool haveMedium = false;
        bool operator==(const Announced&) const = default;
    };

    void MediumChanged(bool sought);
    void Announce();
    Announced Current() const;

    QVariant Property(const QString& interface, const QString& name) const;
    QVariantMap AllProperties(const QString& interface) const;
    QVariantMap Metadata() const;
    QString PlaybackStatus() const;
    QString TrackId() const;

    void Press(int button) const;
    void SetPosition(const QString& trackId, qlonglong positionUs) const;
    void Seek(qlonglong offsetUs) const;
    bool OpenUri(const QString& uri);
    void Raise() const;

    QDBusConnection m_connection;
    MediaWatch& m_watch;
    const QString m_desktopEntry;
    QString m_serviceName;
    Announced m_announced;
    bool m_announcing = false;  // an announcement is due once the current input is handled
    bool m_sought = false;
};

}  // namespace sonvara::qt

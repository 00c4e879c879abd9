// A stand-in for the desktop's screen saver on the session bus, recording
// what it is asked: "Inhibit <token>" and "UnInhibit <token>" a line each.
// With --portal it stands in for the desktop portal's Inhibit instead, whose
// token is the request object and whose release is that request's Close.
// Usage: screen_saver_stand_in <log file> [--portal]; the log's first line,
// "ready", comes once the name is taken.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequestPathPrefix = "/org/freedesktop/portal/desktop/request/standin/";

class Log {
public:
    explicit Log(const QString& path) : m_file(path) { m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    void Line(const QString& line)
    {
        m_file.write((line + '\n').toUtf8());
        m_file.flush();
    }

private:
    QFile m_file;
};

class StandIn final : public QDBusVirtualObject {
public:
    StandIn(Log& log, bool portal) : m_log(log), m_portal(portal) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (!m_portal && member == QLatin1String("Inhibit")) {
            const uint cookie = ++m_lastToken;
            m_log.Line(QStringLiteral("Inhibit %1").arg(cookie));
            return connection.send(message.createReply(QVariant::fromValue(cookie)));
        }
        if (!m_portal && member == QLatin1String("UnInhibit") && message.arguments().size() == 1) {
            m_log.Line(QStringLiteral("UnInhibit %1").arg(message.arguments().constFirst().toUInt()));
            return connection.send(message.createReply());
        }
        if (m_portal && member == QLatin1String("Inhibit")) {
            const QString request = QString::fromLatin1(kRequestPathPrefix) + QString::number(++m_lastToken);
            m_log.Line(QStringLiteral("Inhibit %1").arg(request));
            return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        }
        if (m_portal && member == QLatin1String("Close")) {
            m_log.Line(QStringLiteral("UnInhibit %1").arg(message.path()));
            return connection.send(message.createReply());
        }
        return false;
    }

private:
    Log& m_log;
    const bool m_portal;
    uint m_lastToken = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <log file> [--portal]\n", argv[0]);
        return 2;
    }
    const bool portal = argc > 2 && QLatin1String(argv[2]) == QLatin1String("--portal");
    Log log(QString::fromLocal8Bit(argv[1]));
    StandIn standIn(log, portal);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QString::fromLatin1(portal ? kPortalPath : kScreenSaverPath);
    // The portal's requests are objects below its own path.
    const auto subtree = portal ? QDBusConnection::SubPath : QDBusConnection::SingleNode;
    if (!bus.registerVirtualObject(path, &standIn, subtree) ||
        !bus.registerService(QString::fromLatin1(portal ? kPortalService : kScreenSaverService))) {
        std::fprintf(stderr, "the stand-in could not take its name on the session bus\n");
        return 1;
    }
    log.Line(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

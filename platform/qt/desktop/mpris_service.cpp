/*
 * Offers the player on the session bus through the MPRIS interfaces. Incoming calls arrive in
 * handleMessage, which reads state from the media watch and turns commands into button presses and
 * slider drags on the main dialog, so that they take the same path as the user's own. In the other
 * direction the watch reports a change, MediumChanged puts off the news until control is back in
 * the event loop, and Announce compares the state with what was last sent and emits signals for
 * the difference. Times are milliseconds on the player's side and microseconds on the bus.
 */
#include "mpris_service.h"

#include "decoded_text.h"
#include "embedded_resources.h"
#include "file_drops.h"
#include "qt_backend.h"
#include "window.h"

#include "remote_input.h"
#include "resource.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <unistd.h>
#include <algorithm>
#include <vector>

namespace sonvara::qt {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kServicePrefix = "org.mpris.MediaPlayer2.sonvara";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// The device number is appended to make the track's id. The result has to remain a valid D-Bus
// object path, whose elements allow letters, digits and underscores.
constexpr const char* kTrackPathPrefix = "/org/sonvara/Track/";
constexpr qlonglong kMicrosecondsPerMs = 1000;
// Counts the terminating zero, so a longer title is cut to 1023 bytes.
constexpr int kTitleBufferChars = 1024;

// What clients are told exists. Qt does not check it against the code, so a method or property
// changed here has to be changed in handleMessage or AllProperties too, with the same type
// letters.
constexpr const char* kIntrospection = R"(
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

// Tries the plain name first and then one with the process number, so a second player with process
// 1234 becomes org.mpris.MediaPlayer2.sonvara.instance1234. Not queueing makes a taken name fail
// at once, which lets the loop go on to the next. Empty when neither name could be had.
QString RegisteredName(QDBusConnection& connection)
{
    QDBusConnectionInterface* bus = connection.interface();
    if (bus == nullptr) {
        return {};
    }
    const QString plain = QString::fromLatin1(kServicePrefix);
    const QString instance = plain + QStringLiteral(".instance") + QString::number(::getpid());
    for (const QString& name : {plain, instance}) {
        const auto reply = bus->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            return name;
        }
    }
    return {};
}

QString DialogTitle()
{
    // Zeroed so that the title comes out empty if the call writes nothing.
    char text[kTitleBufferChars] = {};
    GetDlgItemTextA(platform::MainDialog(), IDC_TITLE, text, kTitleBufferChars);
    return Decoded(text);
}

}  // namespace

// The watch is held by reference and has to outlive this object.
MprisService::MprisService(QDBusConnection connection, MediaWatch& watch, QString desktopEntry)
    : m_connection(std::move(connection)), m_watch(watch), m_desktopEntry(std::move(desktopEntry))
{
    m_watch.Listen([this](const Medium&, bool sought) { MediumChanged(sought); });
    // The starting state counts as already announced: a client reads it with GetAll, and signals
    // are sent for later differences.
    m_announced = Current();
    // The object first, so that a client that sees the name finds it.
    if (m_connection.registerVirtualObject(QString::fromLatin1(kObjectPath), this)) {
        m_serviceName = RegisteredName(m_connection);
    }
}

MprisService::~MprisService()
{
    // The reverse of the constructor: the name goes first, so that no client finds the name
    // without its object.
    if (!m_serviceName.isEmpty()) {
        m_connection.unregisterService(m_serviceName);
    }
    m_connection.unregisterObject(QString::fromLatin1(kObjectPath));
}

QString MprisService::introspect(const QString&) const { return QString::fromLatin1(kIntrospection); }

// Returning false leaves the call unanswered here, and Qt then sends the caller an error. Each
// path that returns true has sent its own reply or error, or the caller would wait until its
// timeout.
bool MprisService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    const QString member = message.member();
    const QString interface = message.interface();
    const QList<QVariant> args = message.arguments();
    const auto reply = [&](const QList<QVariant>& values = {}) {
        connection.send(message.createReply(values));
        return true;
    };
    if (interface == QLatin1String(kPropertiesInterface)) {
        if (member == QLatin1String("Get") && args.size() == 2) {
            const QVariant value = Property(args[0].toString(), args[1].toString());
            // Property gives an invalid value for a name or interface it does not know.
            if (!value.isValid()) {
                connection.send(message.createErrorReply(QDBusError::UnknownProperty, args[1].toString()));
                return true;
            }
            // Get is declared to return a variant. Without the QDBusVariant wrapper the value
            // would go out under its own type and clients would reject the reply.
            return reply({QVariant::fromValue(QDBusVariant(value))});
        }
        if (member == QLatin1String("GetAll") && args.size() == 1) {
            return reply({AllProperties(args[0].toString())});
        }
        // Rate and Volume have one value here; setting either has no effect.
        if (member == QLatin1String("Set") && args.size() == 3) {
            return reply();
        }
        return false;
    }
    // D-Bus lets a caller leave the interface out. Such a call is matched by its member name
    // alone, against both interfaces.
    const bool root = interface.isEmpty() || interface == QLatin1String(kRootInterface);
    const bool player = interface.isEmpty() || interface == QLatin1String(kPlayerInterface);
    if (root && member == QLatin1String("Raise")) {
        Raise();
        return reply();
    }
    if (root && member == QLatin1String("Quit")) {
        // After the reply: the close ends the program.
        reply();
        QTimer::singleShot(0, [] { RequestMainWindowClose(); });
        return true;
    }
    if (!player) {
        return false;
    }
    using platform::MediaKey;
    // Read once, before a press can change it. ButtonForMediaKey needs it to choose the button
    // that fits the present state.
    const bool playing = m_watch.Current().playing;
    if (member == QLatin1String("Play")) {
        Press(platform::ButtonForMediaKey(MediaKey::Play, playing));
    } else if (member == QLatin1String("Pause")) {
        Press(platform::ButtonForMediaKey(MediaKey::Pause, playing));
    } else if (member == QLatin1String("PlayPause")) {
        Press(platform::ButtonForMediaKey(MediaKey::PlayPause, playing));
    } else if (member == QLatin1String("Stop")) {
        Press(platform::ButtonForMediaKey(MediaKey::Stop, playing));
    } else if (member == QLatin1String("Next") || member == QLatin1String("Previous")) {
        // One medium at a time: there is no other to go to.
    } else if (member == QLatin1String("Seek") && args.size() == 1) {
        Seek(args[0].toLongLong());
    } else if (member == QLatin1String("SetPosition") && args.size() == 2) {
        SetPosition(args[0].value<QDBusObjectPath>().path(), args[1].toLongLong());
    } else if (member == QLatin1String("OpenUri") && args.size() == 1) {
        if (!OpenUri(args[0].toString())) {
            connection.send(message.createErrorReply(QDBusError::NotSupported, args[0].toString()));
            return true;
        }
    } else {
        return false;
    }
    // Also reached by commands that changed nothing, such as Next or a position out of range: for
    // the caller these are successes, not errors.
    return reply();
}

QVariant MprisService::Property(const QString& interface, const QString& name) const
{
    const QVariantMap all = AllProperties(interface);
    if (name == QLatin1String("Position") && interface == QLatin1String(kPlayerInterface)) {
        // Widened before multiplying: 90 minutes are 5,400,000 ms, or 5,400,000,000 microseconds,
        // which a 32-bit DWORD cannot hold. It would wrap after about 71 minutes.
        return QVariant::fromValue(static_cast<qlonglong>(m_watch.PositionMs()) * kMicrosecondsPerMs);
    }
    // A missing name gives an invalid QVariant, which handleMessage answers with UnknownProperty.
    return all.value(name);
}

// The map is built afresh on each call, and for the player interface that means asking the device
// for position and length and the dialog for its title. An unknown interface gives an empty map.
QVariantMap MprisService::AllProperties(const QString& interface) const
{
    if (interface == QLatin1String(kRootInterface)) {
        return {
            {"CanQuit", true},
            {"CanRaise", true},
            {"HasTrackList", false},
            {"Identity", ProductName()},
            {"DesktopEntry", m_desktopEntry},
            {"SupportedUriSchemes", QStringList{"file"}},
            {"SupportedMimeTypes", QStringList{}},
        };
    }
    if (interface != QLatin1String(kPlayerInterface)) {
        return {};
    }
    const bool haveMedium = m_watch.Current().device != 0;
    return {
        {"PlaybackStatus", PlaybackStatus()},
        {"Rate", 1.0},
        {"Metadata", Metadata()},
        {"Volume", 1.0},
        {"Position", QVariant::fromValue(static_cast<qlonglong>(m_watch.PositionMs()) * kMicrosecondsPerMs)},
        {"MinimumRate", 1.0},
        {"MaximumRate", 1.0},
        {"CanGoNext", false},
        {"CanGoPrevious", false},
        {"CanPlay", haveMedium},
        {"CanPause", haveMedium},
        {"CanSeek", haveMedium},
        {"CanControl", true},
    };
}

// Stopped means that no medium is open. One that is open but not playing is reported as Paused,
// also after a stop.
QString MprisService::PlaybackStatus() const
{
    const Medium& medium = m_watch.Current();
    if (medium.device == 0) {
        return QStringLiteral("Stopped");
    }
    return medium.playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

// Changes with the device number, which is how SetPosition recognises a request meant for an
// earlier medium.
QString MprisService::TrackId() const
{
    return QString::fromLatin1(kTrackPathPrefix) + QString::number(m_watch.Current().device);
}

QVariantMap MprisService::Metadata() const
{
    const Medium& medium = m_watch.Current();
    if (medium.device == 0) {
        return {};
    }
    // The explicit types fix what goes over the bus: the id as an object path and the length as a
    // 64-bit integer. The file's path becomes an encoded file URL, so a blank is sent as %20.
    return {
        {"mpris:trackid", QVariant::fromValue(QDBusObjectPath(TrackId()))},
        {"mpris:length", QVariant::fromValue(static_cast<qlonglong>(m_watch.LengthMs()) * kMicrosecondsPerMs)},
        {"xesam:title", DialogTitle()},
        {"xesam:url", QUrl::fromLocalFile(medium.path).toString(QUrl::FullyEncoded)},
    };
}

// The part of the state that Announce compares. The title and the length are read live, so a
// change in either counts as a difference even when the device is the same.
MprisService::Announced MprisService::Current() const
{
    return {PlaybackStatus(), Metadata(), m_watch.Current().device != 0};
}

// Told from inside a media command: the dialog is still at work (the title of
// a file it opens comes after the open), so the news goes out once it is done.
void MprisService::MediumChanged(bool sought)
{
    // Kept until Announce runs, so that a seek followed by a play in the same turn is not lost.
    // While m_announcing is set no second timer is started, and several changes end in one round
    // of signals.
    m_sought = m_sought || sought;
    if (!m_announcing) {
        m_announcing = true;
        QTimer::singleShot(0, [this] { Announce(); });
    }
}

void MprisService::Announce()
{
    // Cleared before the state is read, so that a change reported from here on starts a new round.
    m_announcing = false;
    const Announced now = Current();
    // Changes that cancel out, such as a pause and a play in one turn, send nothing.
    if (!(now == m_announced)) {
        // Position is left out because it moves all the time while playing; clients read it when
        // they need it and learn of jumps through Seeked.
        const QVariantMap changed{
            {"PlaybackStatus", now.playbackStatus}, {"Metadata", now.metadata},  {"CanPlay", now.haveMedium},
            {"CanPause", now.haveMedium},           {"CanSeek", now.haveMedium},
        };
        m_announced = now;
        QDBusMessage signal =
            QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QString::fromLatin1(kPropertiesInterface),
                                       QStringLiteral("PropertiesChanged"));
        // The arguments PropertiesChanged expects, in order: the interface, the new values, and
        // the names of properties changed without giving a value, of which there are none.
        signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList{};
        m_connection.send(signal);
    }
    // The exchange clears the mark even when nothing is open any more. A seek followed at once by
    // a close would otherwise be announced for the next medium.
    if (std::exchange(m_sought, false) && now.haveMedium) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(kObjectPath), QString::fromLatin1(kPlayerInterface), QStringLiteral("Seeked"));
        signal << QVariant::fromValue(static_cast<qlonglong>(m_watch.PositionMs()) * kMicrosecondsPerMs);
        m_connection.send(signal);
    }
}

void MprisService::Press(int button) const { platform::PressButton(platform::MainDialog(), button); }

void MprisService::SetPosition(const QString& trackId, qlonglong positionUs) const
{
    // A position for another track, or outside this one, is ignored.
    const qlonglong lengthUs = static_cast<qlonglong>(m_watch.LengthMs()) * kMicrosecondsPerMs;
    // With an unknown length, reported as 0, position 0 is the one value let through. The check
    // also keeps the cast to int below within the medium's length.
    if (m_watch.Current().device == 0 || trackId != TrackId() || positionUs < 0 || positionUs > lengthUs) {
        return;
    }
    // The division drops the part below a millisecond: 1,234,567 microseconds become 1234.
    platform::DragPositionSlider(platform::MainDialog(), static_cast<int>(positionUs / kMicrosecondsPerMs));
}

void MprisService::Seek(qlonglong offsetUs) const
{
    if (m_watch.Current().device == 0) {
        return;
    }
    // Past either end the thumb stops there, as a drag would.
    const qlonglong lengthMs = m_watch.LengthMs();
    // At 5000 ms an offset of -8,000,000 gives 5000 - 8000 = -3000, which becomes 0. The sum is
    // formed in signed 64-bit numbers; with unsigned DWORDs it would wrap to a huge position and
    // land at the end.
    const qlonglong targetMs = std::clamp<qlonglong>(
        static_cast<qlonglong>(m_watch.PositionMs()) + offsetUs / kMicrosecondsPerMs, 0, lengthMs);
    platform::DragPositionSlider(platform::MainDialog(), static_cast<int>(targetMs));
}

// False when FileToOpen finds no file in the address, which the caller answers with NotSupported.
// True says that the file was handed on, not that it could be opened; that result is not looked at
// here.
bool MprisService::OpenUri(const QString& uri)
{
    const std::optional<QString> file = FileToOpen(QUrl(uri));
    if (!file) {
        return false;
    }
    OpenDroppedFileLater(this, platform::MainDialog(), *file);
    return true;
}

void MprisService::Raise() const
{
    QWidget* dialog = WidgetOf(platform::MainDialog());
    if (dialog == nullptr) {
        return;
    }
    // Brings a minimised dialog back first, since raising and activating alone would not restore
    // it. It also returns a maximised window to its normal size.
    dialog->showNormal();
    dialog->raise();
    // Raising changes the stacking order; the keyboard focus has to be asked for separately, and
    // the desktop may refuse it.
    dialog->activateWindow();
}

}  // namespace sonvara::qt

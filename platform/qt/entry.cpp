// The process entry on Linux: Qt, the shutdown signals, the command line,
// then the framework's entry.
#include "desktop_session.h"
#include "font_configuration_load.h"
#include "qt_backend.h"
#include "start_environment.h"
#include "video_window_host.h"

#include "early_open.h"
#include "media_observer.h"

#include "framework.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void OnShutdownSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    (void)!::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// The signal handler only writes to a pipe; the UI thread reads it.
bool InstallShutdownSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    return true;
}

void DrainSignalPipe()
{
    char bytes[64];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Started beside Qt with no file to open, GStreamer's start would only slow
// the dialog's first showing (some 7 ms here); it starts once the dialog is
// exposed, so that an open the user asks for later finds it started.
class StartMediaOnFirstExpose final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            QCoreApplication::instance()->removeEventFilter(this);
            sonvara::platform::BeginOpeningEarly("");
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Checked before any thread starts: without them the dialog cannot be made
    // and the program would end at once, saying nothing.
    if (!sonvara::qt::EmbeddedResourcesLoaded()) {
        std::fprintf(stderr, "%s: the resources built into the program did not load\n", program_invocation_short_name);
        return EXIT_FAILURE;
    }
    sonvara::qt::SetCommandLineFromArguments(argc, argv);
    sonvara::qt::PrepareStartEnvironment();
    LPSTR fileToOpen = AfxCommandLineTail();
    // Qt sets the locale from the environment as it starts; set here first, it
    // does not change under the worker thread's feet.
    std::setlocale(LC_ALL, "");
    // GStreamer and the file's open run while Qt starts; the dialog's open takes the device.
    const bool haveFile = fileToOpen != nullptr && *fileToOpen != '\0';
    if (haveFile) {
        sonvara::platform::BeginOpeningEarly(fileToOpen);
    }
    sonvara::qt::FontConfigurationLoad fontConfiguration;
    const bool haveSignalPipe = InstallShutdownSignals();

    // The arguments are the file to play, never options for Qt.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    fontConfiguration.Wait();
    sonvara::qt::LoadDialogFont();
    StartMediaOnFirstExpose mediaStart;
    if (!haveFile) {
        application.installEventFilter(&mediaStart);
    }

    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (haveSignalPipe) {
        signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [] {
            DrainSignalPipe();
            sonvara::qt::RequestMainWindowClose();
        });
    }

    sonvara::qt::QtVideoWindowHost videoWindows;
    sonvara::platform::SetVideoWindowHost(&videoWindows);
    sonvara::qt::DesktopSession desktop;
    sonvara::platform::SetMediaCommandObserver(&desktop.Observer());
    const int status = AfxWinMain(fileToOpen, SW_SHOWDEFAULT);
    sonvara::platform::EndOpeningEarly();
    sonvara::platform::SetMediaCommandObserver(nullptr);
    sonvara::platform::SetVideoWindowHost(nullptr);
    return status;
}

#include "video_window_host.h"

#include <QGuiApplication>
#include <QWidget>

namespace sonvara::qt {
namespace {

// The video sink draws into the native window; Qt must never paint over it.
class VideoWindow final : public QWidget {
public:
    VideoWindow()
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }
};

bool CanShowWindows()
{
    const QString platform = QGuiApplication::platformName();
    return QGuiApplication::instance() != nullptr && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

}  // namespace

QtVideoWindowHost::QtVideoWindowHost() = default;
QtVideoWindowHost::~QtVideoWindowHost() = default;

std::uintptr_t QtVideoWindowHost::CreateVideoWindow(const std::string& title, int width, int height)
{
    if (!CanShowWindows() || width <= 0 || height <= 0) {
        return 0;
    }
    // Closing the window only hides it (a plain top-level widget's default); playback goes on.
    auto window = std::make_unique<VideoWindow>();
    window->setWindowTitle(QString::fromUtf8(title.c_str()));
    window->resize(width, height);
    const auto handle = static_cast<std::uintptr_t>(window->winId());
    window->show();
    // The sink talks to the display over its own connection: the window must exist there first.
    QGuiApplication::sync();
    if (handle == 0) {
        return 0;
    }
    m_windows[handle] = std::move(window);
    return handle;
}

void QtVideoWindowHost::DestroyVideoWindow(std::uintptr_t handle) { m_windows.erase(handle); }

}  // namespace sonvara::qt

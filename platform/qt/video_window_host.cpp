#include "video_window_host.h"

#include "decoded_text.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace sonvara::qt {

// The video sink draws into the native window; Qt must never paint over it.
class VideoWindow final : public QWidget {
public:
    VideoWindow()
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The keyboard stays with the dialog when the video appears.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

    // Closing only hides the window, and playback goes on. An accepted close
    // would destroy the native window that the sink keeps drawing into.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        hide();
    }

    // False until the window has been placed and shown the first time.
    bool placed = false;
};

namespace {

// Between the frames of the dialog and the video window.
constexpr int kFrameGapPx = 8;

bool CanShowWindows()
{
    const QString platform = QGuiApplication::platformName();
    return QGuiApplication::instance() != nullptr && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

// A round trip on our display connection: what we asked of the server is done
// once it returns. Unlike QGuiApplication::sync(), it runs no event.
void WaitForDisplay()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The visible dialogs, whose frames a video must not hide.
std::vector<QWidget*> VisibleDialogs(const QWidget& video)
{
    std::vector<QWidget*> dialogs;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top != &video && dynamic_cast<VideoWindow*>(top) == nullptr && top->isVisible() && !top->isMinimized() &&
            (type == Qt::Window || type == Qt::Dialog)) {
            dialogs.push_back(top);
        }
    }
    return dialogs;
}

int OverlapArea(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

// Where a frame of `size` stands beside `avoid`: right of it, left, below or
// above, kept inside the work area; the first that clears it, else the one
// that covers the least of it.
QPoint PlaceBeside(const QRect& avoid, const QSize& size, const QRect& workArea)
{
    const auto keptInside = [&](QPoint at) {
        at.setX(std::clamp(at.x(), workArea.left(), std::max(workArea.left(), workArea.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), workArea.top(), std::max(workArea.top(), workArea.bottom() + 1 - size.height())));
        return at;
    };
    const std::array<QPoint, 4> sides{{
        keptInside({avoid.right() + 1 + kFrameGapPx, avoid.top()}),
        keptInside({avoid.left() - kFrameGapPx - size.width(), avoid.top()}),
        keptInside({avoid.left(), avoid.bottom() + 1 + kFrameGapPx}),
        keptInside({avoid.left(), avoid.top() - kFrameGapPx - size.height()}),
    }};
    return *std::min_element(sides.begin(), sides.end(), [&](const QPoint& a, const QPoint& b) {
        return OverlapArea(QRect(a, size), avoid) < OverlapArea(QRect(b, size), avoid);
    });
}

void PlaceAndShow(VideoWindow& window)
{
    const std::vector<QWidget*> dialogs = VisibleDialogs(window);
    if (!dialogs.empty()) {
        QRect avoid;
        for (const QWidget* dialog : dialogs) {
            avoid |= dialog->frameGeometry();
        }
        // The video window's frame is not known before it is shown; a dialog's
        // tells what the window manager adds.
        const QSize frame = window.size() + (dialogs.front()->frameGeometry().size() - dialogs.front()->size());
        QScreen* screen = dialogs.front()->screen();
        if (screen != nullptr) {
            window.move(PlaceBeside(avoid, frame, screen->availableGeometry()));
        }
    }
    window.placed = true;
    window.show();
}

}  // namespace

QtVideoWindowHost::QtVideoWindowHost() = default;
QtVideoWindowHost::~QtVideoWindowHost() = default;

std::uintptr_t QtVideoWindowHost::CreateVideoWindow(const std::string& title, int width, int height)
{
    if (!CanShowWindows() || width <= 0 || height <= 0) {
        return 0;
    }
    auto window = std::make_unique<VideoWindow>();
    window->setWindowTitle(Decoded(title));
    window->resize(width, height);
    const auto handle = static_cast<std::uintptr_t>(window->winId());
    if (handle == 0) {
        return 0;
    }
    // The sink talks to the display over its own connection: the window must exist there first.
    WaitForDisplay();
    // Shown once the open that asked for it has returned, when the dialogs stand where they stay.
    QTimer::singleShot(0, window.get(), [shown = window.get()] { PlaceAndShow(*shown); });
    m_windows[handle] = std::move(window);
    return handle;
}

void QtVideoWindowHost::ShowVideoWindow(std::uintptr_t handle)
{
    const auto found = m_windows.find(handle);
    if (found == m_windows.end() || !found->second->placed) {
        return;
    }
    VideoWindow& window = *found->second;
    if (window.isMinimized()) {
        window.showNormal();
    } else if (!window.isVisible()) {
        window.show();
    }
}

void QtVideoWindowHost::DestroyVideoWindow(std::uintptr_t handle) { m_windows.erase(handle); }

}  // namespace sonvara::qt

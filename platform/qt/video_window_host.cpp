#include "video_window_host.h"

#include "decoded_text.h"
#include "window_frames.h"

#include "placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace sonvara::qt {

// The video sink draws into the native window; Qt must never paint over it.
class VideoWidget final : public QWidget {
public:
    VideoWidget()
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
// How often, and how long at most, the frames are looked for before the video is placed.
constexpr int kFramePollMs = 10;
constexpr qint64 kFrameWaitMs = 2000;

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
    xcb_connection_t* connection = DisplayConnection();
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
        if (top != &video && dynamic_cast<VideoWidget*>(top) == nullptr && top->isVisible() && !top->isMinimized() &&
            (type == Qt::Window || type == Qt::Dialog)) {
            dialogs.push_back(top);
        }
    }
    return dialogs;
}

xcb_window_t NativeWindowOf(const QWidget& widget) { return static_cast<xcb_window_t>(widget.winId()); }

platform::ScreenRect ScreenRectOf(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Qt's logical pixels and the display's differ by the screen's scale.
QRect InDisplayPixels(const QRect& logical, qreal scale)
{
    return QRect(qRound(logical.x() * scale), qRound(logical.y() * scale), qRound(logical.width() * scale),
                 qRound(logical.height() * scale));
}

// Until the window manager has framed every dialog the video must not hide
// and told the video's own frame, where a dialog ends is not known yet.
bool FramesKnown(const WindowFrames& frames, VideoWidget& window)
{
    if (!frames.Told()) {
        return true;
    }
    if (!frames.ExtentsOf(NativeWindowOf(window))) {
        return false;
    }
    const std::vector<QWidget*> dialogs = VisibleDialogs(window);
    return std::all_of(dialogs.begin(), dialogs.end(),
                       [&](const QWidget* dialog) { return frames.ExtentsOf(NativeWindowOf(*dialog)).has_value(); });
}

// A frame as the server has it, or Qt's idea of it where the window manager tells nothing.
QRect FrameOf(const WindowFrames& frames, const QWidget& widget, qreal scale)
{
    const std::optional<QMargins> extents = frames.ExtentsOf(NativeWindowOf(widget));
    const std::optional<QRect> client = extents ? frames.ClientAreaOf(NativeWindowOf(widget)) : std::nullopt;
    return client ? client->marginsAdded(*extents) : InDisplayPixels(widget.frameGeometry(), scale);
}

QMargins MarginsBetween(const QRect& outer, const QRect& inner)
{
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The video's frame as told, else the dialog's, the best guess of it.
QMargins VideoFrameExtents(const WindowFrames& frames, const VideoWidget& window, const QWidget& dialog, qreal scale)
{
    if (const std::optional<QMargins> told = frames.ExtentsOf(NativeWindowOf(window))) {
        return *told;
    }
    if (const std::optional<QMargins> dialogs = frames.ExtentsOf(NativeWindowOf(dialog))) {
        return *dialogs;
    }
    return MarginsBetween(InDisplayPixels(dialog.frameGeometry(), scale), InDisplayPixels(dialog.geometry(), scale));
}

void PlaceAndShow(VideoWidget& window, const WindowFrames& frames)
{
    const std::vector<QWidget*> dialogs = VisibleDialogs(window);
    QScreen* screen = dialogs.empty() ? nullptr : dialogs.front()->screen();
    if (screen != nullptr) {
        const qreal scale = screen->devicePixelRatio();
        QRect avoid;
        for (const QWidget* dialog : dialogs) {
            avoid |= FrameOf(frames, *dialog, scale);
        }
        const QMargins extents = VideoFrameExtents(frames, window, *dialogs.front(), scale);
        const QSize client = InDisplayPixels(QRect(QPoint(), window.size()), scale).size();
        const QSize frame = client.grownBy(extents);
        const platform::ScreenPoint place =
            platform::BesideInWorkArea(ScreenRectOf(avoid), frame.width(), frame.height(), qRound(kFrameGapPx * scale),
                                       ScreenRectOf(InDisplayPixels(screen->availableGeometry(), scale)));
        const QPoint clientAt = QPoint(place.x + extents.left(), place.y + extents.top());
        window.setGeometry(QRect(QPoint(qRound(clientAt.x() / scale), qRound(clientAt.y() / scale)), window.size()));
    }
    window.placed = true;
    window.show();
    // Shown after the dialogs, it would come up above them; where it must overlap, the dialogs stay on top.
    for (QWidget* dialog : dialogs) dialog->raise();
}

// Waits on the UI thread's loop, never blocking it, for the frames to be
// known, then places the window; a window manager that does not answer delays
// it by kFrameWaitMs at most.
void PlaceOnceFramesAreKnown(VideoWidget& window)
{
    auto frames = std::make_shared<WindowFrames>();
    frames->RequestEstimate(NativeWindowOf(window));
    QElapsedTimer waited;
    waited.start();
    const auto placedNow = [&window, frames, waited] {
        if (!FramesKnown(*frames, window) && !waited.hasExpired(kFrameWaitMs)) {
            return false;
        }
        PlaceAndShow(window, *frames);
        return true;
    };
    // The first look once the open that asked for the window has returned, when the dialogs stand where they stay.
    QTimer::singleShot(0, &window, [&window, placedNow] {
        if (placedNow()) {
            return;
        }
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [poll, placedNow] {
            if (placedNow()) {
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(kFramePollMs);
    });
}

}  // namespace

QtVideoWindowHost::QtVideoWindowHost() = default;
QtVideoWindowHost::~QtVideoWindowHost() = default;

std::uintptr_t QtVideoWindowHost::CreateVideoWindow(const std::string& title, int width, int height)
{
    if (!CanShowWindows() || width <= 0 || height <= 0) {
        return 0;
    }
    auto window = std::make_unique<VideoWidget>();
    window->setWindowTitle(Decoded(title));
    window->resize(width, height);
    const auto handle = static_cast<std::uintptr_t>(window->winId());
    if (handle == 0) {
        return 0;
    }
    // The sink talks to the display over its own connection: the window must exist there first.
    WaitForDisplay();
    PlaceOnceFramesAreKnown(*window);
    m_windows[handle] = std::move(window);
    return handle;
}

void QtVideoWindowHost::ShowVideoWindow(std::uintptr_t handle)
{
    const auto found = m_windows.find(handle);
    if (found == m_windows.end() || !found->second->placed) {
        return;
    }
    VideoWidget& window = *found->second;
    if (window.isMinimized()) {
        window.showNormal();
    } else if (!window.isVisible()) {
        window.show();
    }
}

void QtVideoWindowHost::DestroyVideoWindow(std::uintptr_t handle) { m_windows.erase(handle); }

}  // namespace sonvara::qt

// Where a dialog opens: centred over its owner or the work area when its
// template leaves the place open, else at the template's offset.
#include "dialog_widget.h"
#include "dialog_window.h"

#include "placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace sonvara::qt {

namespace {

platform::ScreenRect ScreenRectOf(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QPoint CentredPlace(const Centring& centring, const QSize& size)
{
    const platform::ScreenPoint place = platform::CentredInWorkArea(ScreenRectOf(centring.over), size.width(),
                                                                    size.height(), ScreenRectOf(centring.workArea));
    return {place.x, place.y};
}

}  // namespace

void DialogWindow::PlaceForShowing(int templateX, int templateY)
{
    QWidget* ownerWidget = WidgetOf(m_owner);
    QWidget* ownerWindow = ownerWidget != nullptr ? ownerWidget->window() : nullptr;
    const bool overOwner = ownerWindow != nullptr && ownerWindow->isVisible() && !ownerWindow->isMinimized();
    QScreen* screen = overOwner ? ownerWindow->screen() : QGuiApplication::primaryScreen();
    const QRect workArea = screen != nullptr ? screen->availableGeometry() : QRect();
    const QSize size = m_widget->size();
    QPoint topLeft;
    if (templateX == 0 && templateY == 0) {
        // The framework centres a template standing at 0, 0.
        m_centring = Centring{overOwner ? ownerWindow->frameGeometry() : workArea, workArea};
        topLeft = CentredPlace(*m_centring, size);
    } else {
        const QPoint origin = overOwner ? ownerWindow->mapToGlobal(QPoint(0, 0)) : workArea.topLeft();
        const PixelRect offset = DialogUnitsToLogicalPixels(m_scale, templateX, templateY, 0, 0);
        topLeft = origin + QPoint(offset.x, offset.y);
    }
    m_widget->move(topLeft);
}

// The frame's size is known only once the window is shown; the centre is the
// frame's, not the client area's.
void DialogWindow::CentreFrame()
{
    if (!m_centring) {
        return;
    }
    m_widget->move(CentredPlace(*m_centring, m_widget->frameGeometry().size()));
}

}  // namespace sonvara::qt

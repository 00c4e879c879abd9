// The control for a template entry: the kind its class names, placed and
// enabled as the template says.
#include "qt_controls.h"

#include "resource_icons.h"

#include <QAbstractButton>
#include <QSlider>

namespace sonvara::qt {

// Null for a class name other than the three below, compared with case, so the caller has to check
// the result. The widget belongs to `parent`, the returned object to the caller.
std::unique_ptr<ControlWindow> CreateControlWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                   QWidget* parent, const DialogScale& scale)
{
    std::unique_ptr<ControlWindow> window;
    bool takesIconSize = false;
    if (control.className == "Button") {
        window = CreateButtonWindow(dialog, control, parent);
    } else if (control.className == "Static") {
        takesIconSize = StaticTakesIconSize(control.style);
        window = CreateLabelWindow(dialog, control, parent);
    } else if (control.className == TRACKBAR_CLASSA) {
        window = CreateTrackbarWindow(dialog, control, parent);
    } else {
        return nullptr;
    }
    QWidget* widget = window->Widget();
    const PixelRect rect = DialogUnitsToLogicalPixels(scale, control.x, control.y, control.cx, control.cy);
    // An icon keeps the template's position but not its size: both sides become kLargeIconSizePx,
    // whatever cx and cy say.
    widget->setGeometry(rect.x, rect.y, takesIconSize ? kLargeIconSizePx : rect.width,
                        takesIconSize ? kLargeIconSizePx : rect.height);
    // QCheckBox derives from QAbstractButton, so check boxes are included. Labels stay out of the
    // Tab order.
    const bool focusable =
        qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QSlider*>(widget) != nullptr;
    widget->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    widget->setEnabled((control.style & WS_DISABLED) == 0);
    // Hiding a control explicitly keeps it hidden when Qt later shows the parent with its
    // children.
    widget->setVisible((control.style & WS_VISIBLE) != 0);
    return window;
}

}  // namespace sonvara::qt

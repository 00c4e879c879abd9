// The trackbar over a QSlider: its messages, keys, paging and notifications.
#include "qt_controls.h"

#include "dialog_window.h"
#include "trackbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace sonvara::qt {

namespace {

// Positions one arrow key moves the trackbar.
constexpr int kTrackbarLineSize = 1;

// QSlider with the trackbar's keys, paging and notifications.
class TrackbarSlider final : public QSlider {
public:
    using Notify = std::function<void(int code)>;

    TrackbarSlider(QWidget* parent, Notify notify) : QSlider(Qt::Horizontal, parent), m_notify(std::move(notify))
    {
        // A trackbar has no caption of its own; a screen reader names it by what it moves.
        setAccessibleName(QStringLiteral("Position"));
        setTickPosition(QSlider::NoTicks);
        setSingleStep(1);
        // With tracking on, valueChanged comes during the drag and not just at its end; the
        // handler below depends on that for TB_THUMBTRACK.
        setTracking(true);
        QObject::connect(this, &QSlider::valueChanged, this, [this] {
            if (isSliderDown()) {
                m_notify(TB_THUMBTRACK);
            }
        });
    }

    void SetPositionSilently(int position)
    {
        // Without the blocker, a position set by the program while the user holds the thumb would
        // be reported as TB_THUMBTRACK.
        const QSignalBlocker blocker(this);
        setValue(position);
    }

    void SetRangeSilently(int minimum, int maximum)
    {
        // A narrower range can move the value too, and that change must not be reported as a drag
        // either.
        const QSignalBlocker blocker(this);
        setRange(minimum, maximum);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const std::optional<int> code = TrackbarCodeForKey(event->key());
        // Combinations with Alt or Ctrl are left to the parent widget, as are keys that have no
        // trackbar code.
        if (!code || event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        StepTo(*code);
        event->accept();
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        // A held key can produce auto-repeat releases; skipping them leaves TB_ENDTRACK for the
        // moment the key really comes up.
        if (TrackbarCodeForKey(event->key()) && !event->isAutoRepeat()) {
            m_notify(TB_ENDTRACK);
            event->accept();
            return;
        }
        event->ignore();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        // A press on the thumb goes to QSlider, which starts the drag and sets isSliderDown(). A
        // press beside it moves one page towards the pointer: at 50 in 0 to 100, a click on the
        // left goes to 30.
        const QRect handle = HandleRect();
        if (handle.contains(event->position().toPoint())) {
            QSlider::mousePressEvent(event);
            return;
        }
        m_paging = true;
        StepTo(event->position().x() < handle.center().x() ? TB_PAGEUP : TB_PAGEDOWN);
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        // Asked before the base class runs, because its release handling clears the slider-down
        // state. The final position is notified first, then the end of tracking.
        if (isSliderDown()) {
            QSlider::mouseReleaseEvent(event);
            m_notify(TB_THUMBPOSITION);
            m_notify(TB_ENDTRACK);
        } else if (std::exchange(m_paging, false)) {
            // Reached only when the press had paged; the exchange has already cleared the flag, so
            // a second release sends nothing.
            m_notify(TB_ENDTRACK);
        }
        event->accept();
    }

    // The wheel does not move the thumb; the ignored event passes on to the parent widget.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    // Moves the thumb first and notifies afterwards, so that a handler asking TBM_GETPOS gets the
    // new position. The code is sent even when the thumb already stands at the end of the range.
    void StepTo(int code)
    {
        const int pageSize = DefaultTrackbarPageSize(minimum(), maximum());
        SetPositionSilently(TrackbarTargetPosition(code, value(), minimum(), maximum(), kTrackbarLineSize, pageSize));
        m_notify(code);
    }

    QRect HandleRect()
    {
        // The style computes the rectangle from the current value and range, so it has to be asked
        // for again at each press.
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }

    Notify m_notify;
    // True from a left press beside the thumb until the left button is released.
    bool m_paging = false;
};

// Joins the two directions: messages sent to the control's handle act on the slider, and the
// slider's codes go to the dialog as WM_HSCROLL with that handle in lParam.
class TrackbarWindow final : public ControlWindow {
public:
    TrackbarWindow(DialogWindow& dialog, const res::ControlTemplate& control, QWidget* parent)
        : ControlWindow(dialog, control)
    {
        const HWND self = Handle();
        const HWND dialogHandle = dialog.Handle();
        m_slider = new TrackbarSlider(parent, [self, dialogHandle, this](int code) {
            // Only the two thumb notifications carry the position, and only its low 16 bits.
            const bool carriesPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
            // A position of 70000 arrives as 4464, so a handler for longer ranges has to ask
            // TBM_GETPOS.
            const WORD position = carriesPosition && m_slider ? static_cast<WORD>(m_slider->value() & 0xFFFF) : 0;
            SendMessageA(dialogHandle, WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(self));
        });
        // The range until the program sets one; a page is then 20.
        m_slider->SetRangeSilently(0, 100);
    }

    QWidget* Widget() const override { return m_slider; }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        // Text messages are answered even after the slider is gone; the others then return 0.
        if (HandleTextMessage(message, wParam, lParam, &result) || !m_slider) {
            return result;
        }
        TrackbarSlider& slider = *m_slider;
        const int value = static_cast<int>(lParam);
        switch (message) {
        case TBM_GETPOS: return slider.value();
        case TBM_GETRANGEMIN: return slider.minimum();
        case TBM_GETRANGEMAX: return slider.maximum();
        case TBM_SETPOS: slider.SetPositionSilently(value); return 0;
        case TBM_SETRANGE:
            // The paired form holds two 16-bit ends.
            slider.SetRangeSilently(static_cast<std::int16_t>(LOWORD(lParam)),
                                    static_cast<std::int16_t>(HIWORD(lParam)));
            return 0;
        // An end set past the other one takes it along: minimum 150 on 0 to 100 gives 150 to 150.
        // The maximum below works the same way, so the range is not inverted.
        case TBM_SETRANGEMIN: slider.SetRangeSilently(value, std::max(value, slider.maximum())); return 0;
        case TBM_SETRANGEMAX: slider.SetRangeSilently(std::min(value, slider.minimum()), value); return 0;
        default: return 0;
        }
    }

private:
    // The parent widget owns the slider and may delete it first; the QPointer then turns null,
    // which Send and the notification check.
    QPointer<TrackbarSlider> m_slider;
};

}  // namespace

std::unique_ptr<ControlWindow> CreateTrackbarWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                    QWidget* parent)
{
    return std::make_unique<TrackbarWindow>(dialog, control, parent);
}

}  // namespace sonvara::qt

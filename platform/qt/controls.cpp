#include "qt_controls.h"

#include "decoded_text.h"
#include "trackbar.h"

#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstring>
#include <functional>

namespace sonvara::qt {

namespace {

// Positions one arrow key moves the trackbar.
constexpr int kTrackbarLineSize = 1;
constexpr std::uint32_t kStaticKindMask = 0x1F;
constexpr std::uint32_t kStaticAlignMask = 0x03;

bool IsButtonMessageTarget(UINT message)
{
    return message == BM_GETCHECK || message == BM_SETCHECK || message == BM_CLICK;
}

// A Windows check box takes clicks on its whole rectangle; Qt's only on the
// mark and the text.
class CheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class ButtonWindow final : public ControlWindow {
public:
    ButtonWindow(DialogWindow& dialog, const res::ControlTemplate& control, QWidget* parent)
        : ControlWindow(dialog, control)
    {
        const std::uint32_t kind = control.style & kButtonKindMask;
        if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX) {
            auto* box = new CheckBox(parent);
            // A plain check box leaves its mark to the program; the automatic one toggles itself.
            if (kind == BS_CHECKBOX) {
                QObject::connect(box, &QCheckBox::clicked, box, [box](bool checked) {
                    const QSignalBlocker blocker(box);
                    box->setChecked(!checked);
                });
            }
            m_button = box;
        } else {
            auto* push = new QPushButton(parent);
            push->setAutoDefault(false);
            push->setDefault(kind == BS_DEFPUSHBUTTON);
            m_button = push;
        }
        m_button->setText(Decoded(Text()));
        const HWND self = Handle();
        const HWND dialogHandle = dialog.Handle();
        const int id = control.id;
        QObject::connect(m_button, &QAbstractButton::clicked, m_button, [self, dialogHandle, id] {
            SendMessageA(dialogHandle, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(self));
        });
    }

    QWidget* Widget() const override { return m_button; }

    void SetText(const std::string& text) override
    {
        ControlWindow::SetText(text);
        if (m_button) {
            m_button->setText(Decoded(text));
        }
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (HandleTextMessage(message, wParam, lParam, &result) || !m_button || !IsButtonMessageTarget(message)) {
            return result;
        }
        switch (message) {
        case BM_GETCHECK:
            return m_button->isCheckable() && m_button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            if (m_button->isCheckable()) {
                const QSignalBlocker blocker(m_button);
                m_button->setChecked(wParam == BST_CHECKED);
            }
            return 0;
        case BM_CLICK:
            m_button->click();
            return 0;
        default:
            return 0;
        }
    }

private:
    QPointer<QAbstractButton> m_button;
};

class LabelWindow final : public ControlWindow {
public:
    LabelWindow(DialogWindow& dialog, const res::ControlTemplate& control, QWidget* parent)
        : ControlWindow(dialog, control), m_label(new QLabel(parent))
    {
        const std::uint32_t style = control.style;
        m_label->setTextFormat(Qt::PlainText);
        if ((style & kStaticKindMask) == SS_ICON) {
            ShowIcon(control.iconId);
        } else {
            Qt::Alignment horizontal = Qt::AlignLeft;
            if ((style & kStaticAlignMask) == SS_CENTER) {
                horizontal = Qt::AlignHCenter;
            } else if ((style & kStaticAlignMask) == SS_RIGHT) {
                horizontal = Qt::AlignRight;
            }
            const bool centreVertically = (style & SS_CENTERIMAGE) != 0;
            m_label->setAlignment(horizontal | (centreVertically ? Qt::AlignVCenter : Qt::AlignTop));
            m_label->setWordWrap(!centreVertically);
            ShowText();
        }
        if ((control.exStyle & WS_EX_STATICEDGE) != 0) {
            m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            m_label->setLineWidth(1);
        }
    }

    QWidget* Widget() const override { return m_label; }

    void SetText(const std::string& text) override
    {
        ControlWindow::SetText(text);
        ShowText();
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        HandleTextMessage(message, wParam, lParam, &result);
        return result;
    }

    // The icon control takes the icon's size.
    bool TakesIconSize() const { return (Style() & kStaticKindMask) == SS_ICON; }

private:
    void ShowText()
    {
        if (m_label && !TakesIconSize()) {
            m_label->setText(Decoded(StaticDisplayText(Text(), (Style() & SS_NOPREFIX) != 0)));
        }
    }

    void ShowIcon(int iconId)
    {
        const QImage image = IconImage(LoadIconImageFor(iconId), kLargeIconSizePx);
        if (!image.isNull()) {
            m_label->setPixmap(QPixmap::fromImage(image));
        }
    }

    QPointer<QLabel> m_label;
};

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
        setTracking(true);
        QObject::connect(this, &QSlider::valueChanged, this, [this] {
            if (isSliderDown()) {
                m_notify(TB_THUMBTRACK);
            }
        });
    }

    void SetPositionSilently(int position)
    {
        const QSignalBlocker blocker(this);
        setValue(position);
    }

    void SetRangeSilently(int minimum, int maximum)
    {
        const QSignalBlocker blocker(this);
        setRange(minimum, maximum);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const std::optional<int> code = TrackbarCodeForKey(event->key());
        if (!code || event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        StepTo(*code);
        event->accept();
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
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
        if (isSliderDown()) {
            QSlider::mouseReleaseEvent(event);
            m_notify(TB_THUMBPOSITION);
            m_notify(TB_ENDTRACK);
        } else if (std::exchange(m_paging, false)) {
            m_notify(TB_ENDTRACK);
        }
        event->accept();
    }

    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    void StepTo(int code)
    {
        const int pageSize = DefaultTrackbarPageSize(minimum(), maximum());
        SetPositionSilently(TrackbarTargetPosition(code, value(), minimum(), maximum(), kTrackbarLineSize, pageSize));
        m_notify(code);
    }

    QRect HandleRect()
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }

    Notify m_notify;
    bool m_paging = false;
};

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
            const WORD position = carriesPosition && m_slider ? static_cast<WORD>(m_slider->value() & 0xFFFF) : 0;
            SendMessageA(dialogHandle, WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(self));
        });
        m_slider->SetRangeSilently(0, 100);
    }

    QWidget* Widget() const override { return m_slider; }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (HandleTextMessage(message, wParam, lParam, &result) || !m_slider) {
            return result;
        }
        TrackbarSlider& slider = *m_slider;
        const int value = static_cast<int>(lParam);
        switch (message) {
        case TBM_GETPOS:
            return slider.value();
        case TBM_GETRANGEMIN:
            return slider.minimum();
        case TBM_GETRANGEMAX:
            return slider.maximum();
        case TBM_SETPOS:
            slider.SetPositionSilently(value);
            return 0;
        case TBM_SETRANGE:
            // The paired form holds two 16-bit ends.
            slider.SetRangeSilently(static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam)));
            return 0;
        case TBM_SETRANGEMIN:
            slider.SetRangeSilently(value, std::max(value, slider.maximum()));
            return 0;
        case TBM_SETRANGEMAX:
            slider.SetRangeSilently(std::min(value, slider.minimum()), value);
            return 0;
        default:
            return 0;
        }
    }

private:
    QPointer<TrackbarSlider> m_slider;
};

}  // namespace

std::string StaticDisplayText(const std::string& text, bool noPrefix)
{
    if (noPrefix) {
        return text;
    }
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                shown += '&';
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

std::unique_ptr<ControlWindow> CreateControlWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                   QWidget* parent, const DialogScale& scale)
{
    std::unique_ptr<ControlWindow> window;
    bool takesIconSize = false;
    if (control.className == "Button") {
        window = std::make_unique<ButtonWindow>(dialog, control, parent);
    } else if (control.className == "Static") {
        auto label = std::make_unique<LabelWindow>(dialog, control, parent);
        takesIconSize = label->TakesIconSize();
        window = std::move(label);
    } else if (control.className == TRACKBAR_CLASSA) {
        window = std::make_unique<TrackbarWindow>(dialog, control, parent);
    } else {
        return nullptr;
    }
    QWidget* widget = window->Widget();
    const PixelRect rect = DialogUnitsToLogicalPixels(scale, control.x, control.y, control.cx, control.cy);
    widget->setGeometry(rect.x, rect.y, takesIconSize ? kLargeIconSizePx : rect.width,
                        takesIconSize ? kLargeIconSizePx : rect.height);
    const bool focusable = qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QSlider*>(widget) != nullptr;
    widget->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    widget->setEnabled((control.style & WS_DISABLED) == 0);
    widget->setVisible((control.style & WS_VISIBLE) != 0);
    return window;
}

}  // namespace sonvara::qt

// Push buttons and check boxes: clicks become WM_COMMAND, and the check
// mark answers BM_GETCHECK and BM_SETCHECK.
#include "qt_controls.h"

#include "decoded_text.h"
#include "dialog_window.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace sonvara::qt {

namespace {

// Send asks this before its switch, so a message missing here gets 0 without reaching its case. A
// new button message has to be added in both places.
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

// The widget belongs to its Qt parent and not to this object. QPointer turns null when Qt deletes
// it, which is why later uses check m_button first.
class ButtonWindow final : public ControlWindow {
public:
    ButtonWindow(DialogWindow& dialog, const res::ControlTemplate& control, QWidget* parent)
        : ControlWindow(dialog, control)
    {
        // The kind is compared as a whole number: BS_AUTOCHECKBOX is 3 and would also pass bit
        // tests for BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2).
        const std::uint32_t kind = control.style & kButtonKindMask;
        if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX) {
            auto* box = new CheckBox(parent);
            // A plain check box leaves its mark to the program; the automatic one toggles itself.
            if (kind == BS_CHECKBOX) {
                // Qt has already toggled the box when it emits clicked, so setting !checked
                // restores the old mark. Qt runs slots in the order they were connected, so this
                // has to stay ahead of the WM_COMMAND connection below: the program then reads the
                // old mark and sets the new one itself.
                QObject::connect(box, &QCheckBox::clicked, box, [box](bool checked) {
                    const QSignalBlocker blocker(box);
                    box->setChecked(!checked);
                });
            }
            m_button = box;
        } else {
            auto* push = new QPushButton(parent);
            // Qt would otherwise let a focused push button in a dialog take over the Enter key
            // from the template's default button.
            push->setAutoDefault(false);
            push->setDefault(kind == BS_DEFPUSHBUTTON);
            m_button = push;
        }
        m_button->setText(Decoded(Text()));
        const HWND self = Handle();
        const HWND dialogHandle = dialog.Handle();
        const int id = control.id;
        // The handler copies the handles and the number and does not hold `this`. With m_button as
        // its context, the connection ends with the widget.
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
        // Texts come first and are offered to the base class even when the widget is gone. For a
        // message nobody takes, the result stays 0.
        if (HandleTextMessage(message, wParam, lParam, &result) || !m_button || !IsButtonMessageTarget(message)) {
            return result;
        }
        switch (message) {
        case BM_GETCHECK: return m_button->isCheckable() && m_button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            if (m_button->isCheckable()) {
                // Blocked so that a mark set by the program raises no signals, as if the user had
                // changed it. Values other than BST_CHECKED clear the mark.
                const QSignalBlocker blocker(m_button);
                m_button->setChecked(wParam == BST_CHECKED);
            }
            return 0;
        // click() emits clicked, so the dialog gets its WM_COMMAND before this returns. Qt ignores
        // the call on a disabled button.
        case BM_CLICK: m_button->click(); return 0;
        default: return 0;
        }
    }

private:
    QPointer<QAbstractButton> m_button;
};

}  // namespace

std::unique_ptr<ControlWindow> CreateButtonWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                  QWidget* parent)
{
    return std::make_unique<ButtonWindow>(dialog, control, parent);
}

}  // namespace sonvara::qt

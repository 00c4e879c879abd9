// Static controls: a text with its access-key marks taken out, or an icon.
#include "qt_controls.h"

#include "decoded_text.h"
#include "resource_icons.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

namespace sonvara::qt {

namespace {

// Shows a dialog template's static control through a QLabel, as plain text or as a picture. The
// low five bits of the style choose between the two, in the constructor and again whenever text is
// to be shown. Text is read from the base class, stripped of its access-key marks, decoded and
// then handed to the label.
constexpr std::uint32_t kStaticKindMask = 0x1F;
constexpr std::uint32_t kStaticAlignMask = 0x03;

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
            // Style 0x0201, for example, is text centred both ways: its low two bits give
            // SS_CENTER, and 0x0200 is SS_CENTERIMAGE, which also turns word wrap off.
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
        // ShowText reads the text back through Text(), so the base class has to take it first.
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
    bool TakesIconSize() const { return StaticTakesIconSize(Style()); }

private:
    void ShowText()
    {
        // The label belongs to its Qt parent, and the QPointer turns null once that deletes it.
        // Icon controls are left out because QLabel::setText would replace their pixmap.
        if (m_label && !TakesIconSize()) {
            m_label->setText(Decoded(StaticDisplayText(Text(), (Style() & SS_NOPREFIX) != 0)));
        }
    }

    void ShowIcon(int iconId)
    {
        // An icon that cannot be loaded comes back as a null image, and the label then stays
        // empty.
        const QImage image = IconImage(LoadIconImageFor(iconId), kLargeIconSizePx);
        if (!image.isNull()) {
            m_label->setPixmap(QPixmap::fromImage(image));
        }
    }

    QPointer<QLabel> m_label;
};

}  // namespace

bool StaticTakesIconSize(std::uint32_t style) { return (style & kStaticKindMask) == SS_ICON; }

std::string StaticDisplayText(const std::string& text, bool noPrefix)
{
    if (noPrefix) {
        return text;
    }
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // The pair is consumed together, so "A && &B" becomes "A & B" and "&&&C" becomes "&C".
            // A single "&" at the very end is dropped.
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

std::unique_ptr<ControlWindow> CreateLabelWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                 QWidget* parent)
{
    return std::make_unique<LabelWindow>(dialog, control, parent);
}

}  // namespace sonvara::qt

#include "decoded_text.h"
#include "qt_controls.h"
#include "qt_windows.h"

#include "framework.h"
#include "placement.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace sonvara::qt {

namespace {

Qt::WindowFlags FrameFlags(const res::DialogTemplate& dialogTemplate)
{
    const bool ownWindow = (dialogTemplate.exStyle & WS_EX_APPWINDOW) != 0;
    Qt::WindowFlags flags = (ownWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
    if ((dialogTemplate.style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if ((dialogTemplate.style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((dialogTemplate.style & WS_MINIMIZEBOX) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

QWidget* WidgetOf(HWND hWnd)
{
    Window* window = Window::FromHandle(hWnd);
    return window != nullptr ? window->Widget() : nullptr;
}

// The device pixels per Qt pixel of the screen the dialog opens on: its owner's, else the primary one.
double PixelRatioFor(HWND owner)
{
    QWidget* ownerWidget = WidgetOf(owner);
    const QScreen* screen = ownerWidget != nullptr ? ownerWidget->window()->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

void SetTransientOwner(QWidget* widget, HWND owner)
{
    QWidget* ownerWidget = WidgetOf(owner);
    if (ownerWidget == nullptr) {
        return;
    }
    widget->winId();
    if (widget->windowHandle() != nullptr && ownerWidget->window()->windowHandle() != nullptr) {
        widget->windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
    }
}

class DialogWidget;

// Screen readers see the dialog's window as a dialog, named by its caption,
// where Qt would show a plain widget as an anonymous filler.
class DialogAccessible final : public QAccessibleWidget {
public:
    explicit DialogAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Dialog) {}

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? widget()->windowTitle() : QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* DialogAccessibleFor(const QString& className, QObject* object);

// The dialog's top-level widget: it turns Qt's events into the dialog's messages.
class DialogWidget final : public QWidget {
public:
    DialogWidget(DialogWindow& dialog, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_dialog(dialog)
    {
        static const bool kFactoryInstalled = (QAccessible::installFactory(&DialogAccessibleFor), true);
        (void)kFactoryInstalled;
    }

    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    void StopWatching() { m_watching = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_watching) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress && widget != nullptr) {
            const auto* key = static_cast<QKeyEvent*>(event);
            return m_dialog.HandleKey(widget, key->key(), key->modifiers());
        }
        if (event->type() == QEvent::FocusIn && widget != nullptr) {
            m_dialog.FocusChangedTo(widget);
        }
        return false;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_watching || !m_dialog.HandleKey(this, event->key(), event->modifiers())) {
            QWidget::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent* /*event*/) override
    {
        if (!m_watching) {
            return;
        }
        QPainter painter(this);
        PaintContext* context = CurrentPaintContext();
        const PaintContext outer = *context;
        *context = {&m_dialog, &painter};
        SendMessageA(m_dialog.Handle(), WM_PAINT, 0, 0);
        *context = outer;
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The window's close request goes through the dialog's own close path;
        // a window disabled under a modal dialog takes none, as it takes no input.
        event->ignore();
        if (m_watching && isEnabled()) {
            SendMessageA(m_dialog.Handle(), WM_CLOSE, 0, 0);
        }
    }

    // A frame without a minimise box is never left minimised: window managers
    // that minimise it anyway take its owner along, leaving nothing on screen.
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && m_watching && isMinimized() &&
            (m_dialog.Style() & WS_MINIMIZEBOX) == 0) {
            QTimer::singleShot(0, this, [this] {
                if (isMinimized()) {
                    showNormal();
                    activateWindow();
                }
            });
        }
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QWidget* child = childAt(event->pos());
        const bool onBackground = child == nullptr || qobject_cast<QLabel*>(child) != nullptr;
        if (m_watching && onBackground && event->reason() == QContextMenuEvent::Mouse) {
            m_dialog.ShowSystemMenuAt(event->globalPos());
            event->accept();
            return;
        }
        event->ignore();
    }

private:
    DialogWindow& m_dialog;
    bool m_watching = true;
};

// Our windows have no meta-objects of their own: Qt asks for them as QWidgets.
// A dialog reads as a dialog; any other window of ours (the video's) as a
// window, named by its title too.
QAccessibleInterface* DialogAccessibleFor(const QString& className, QObject* object)
{
    auto* widget = className == QLatin1String("QWidget") ? qobject_cast<QWidget*>(object) : nullptr;
    if (widget == nullptr || !widget->isWindow()) {
        return nullptr;
    }
    if (auto* dialog = dynamic_cast<DialogWidget*>(widget)) {
        return new DialogAccessible(dialog);
    }
    return new QAccessibleWidget(widget, QAccessible::Window);
}

DialogWindow::DialogWindow(const res::DialogTemplate& dialogTemplate, HWND owner)
    : Window(0, dialogTemplate.style),
      m_owner(owner),
      m_widget(std::make_unique<DialogWidget>(*this, FrameFlags(dialogTemplate)))
{
    if ((dialogTemplate.style & WS_SYSMENU) != 0) {
        m_systemMenu = std::make_unique<SystemMenu>();
    }
    const ScaledDialogFont dialogFont = DialogFontAt(dialogTemplate, PixelRatioFor(owner));
    m_widget->setFont(dialogFont.font);
    m_scale = dialogFont.scale;
    const PixelRect client = DialogUnitsToLogicalPixels(m_scale, 0, 0, dialogTemplate.cx, dialogTemplate.cy);
    // DS_MODALFRAME without WS_THICKFRAME: a fixed size.
    m_widget->setFixedSize(client.width, client.height);
    m_widget->setFocusPolicy(Qt::NoFocus);
    m_widget->Watch(m_widget.get());
    SetText(dialogTemplate.caption);

    for (const res::ControlTemplate& control : dialogTemplate.controls) {
        if (auto window = CreateControlWindow(*this, control, m_widget.get(), m_scale)) {
            m_widget->Watch(window->Widget());
            m_controls.push_back(std::move(window));
        }
        if ((control.style & kButtonKindMask) == BS_DEFPUSHBUTTON && control.className == "Button") {
            m_templateDefaultId = control.id;
        }
    }

    SetTransientOwner(m_widget.get(), owner);
}

DialogWindow::~DialogWindow()
{
    m_destroying = true;
    KillAllTimers();
    m_widget->StopWatching();
    if (m_popup) {
        delete m_popup.data();
    }
    m_widget.reset();
    m_controls.clear();
}

QWidget* DialogWindow::Widget() const { return m_widget.get(); }

void DialogWindow::SetText(const std::string& text)
{
    Window::SetText(text);
    m_widget->setWindowTitle(Decoded(text));
}

LRESULT DialogWindow::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETICON) {
        const HICON icon = reinterpret_cast<HICON>(lParam);
        if (icon != nullptr && !IsIcon(icon)) {
            return 0;
        }
        LPARAM& slot = wParam == ICON_SMALL ? m_smallIcon : m_bigIcon;
        const LPARAM previous = std::exchange(slot, lParam);
        QIcon windowIcon;
        for (const LPARAM each : {m_bigIcon, m_smallIcon}) {
            for (const int size : {kLargeIconSizePx, kSmallIconSizePx}) {
                const QImage image = IconImage(reinterpret_cast<HICON>(each), size);
                if (!image.isNull()) {
                    windowIcon.addPixmap(QPixmap::fromImage(image));
                }
            }
        }
        m_widget->setWindowIcon(windowIcon);
        return previous;
    }
    CWnd* object = CWnd::FromHandlePermanent(Handle());
    if (object != nullptr) {
        return AfxCallWndProc(object, Handle(), message, wParam, lParam);
    }
    return DefaultProc(message, wParam, lParam);
}

LRESULT DialogWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (HandleTextMessage(message, wParam, lParam, &result)) {
        return result;
    }
    switch (message) {
    case WM_CLOSE:
        PostMessageA(Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(Handle(), IDCANCEL)));
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(Handle(), WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            m_widget->showMinimized();
            break;
        case SC_RESTORE:
            m_widget->showNormal();
            break;
        case SC_KEYMENU:
            ShowSystemMenuAtClientOrigin();
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

ControlWindow* DialogWindow::Control(int id) const
{
    for (const auto& control : m_controls) {
        if (control->Id() == id) {
            return control.get();
        }
    }
    return nullptr;
}

void DialogWindow::RevertMenu()
{
    if (m_systemMenu) {
        m_systemMenu->Clear();
    }
}

void DialogWindow::FocusFirstTabStop() { MoveFocus(nullptr, true); }

namespace {

platform::ScreenRect ScreenRectOf(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QPoint CentredPlace(const Centring& centring, const QSize& size)
{
    const platform::ScreenPoint place = platform::CentredInWorkArea(
        ScreenRectOf(centring.over), size.width(), size.height(), ScreenRectOf(centring.workArea));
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

INT_PTR DialogWindow::RunModal()
{
    if (!m_ended) {
        m_widget->show();
        CentreFrame();
        m_widget->activateWindow();
        QEventLoop loop;
        m_loop = &loop;
        if (!m_ended) {
            loop.exec(QEventLoop::DialogExec);
        }
        m_loop = nullptr;
    }
    m_widget->hide();
    return m_result;
}

void DialogWindow::End(INT_PTR result)
{
    m_ended = true;
    m_result = result;
    m_widget->hide();
    if (m_loop != nullptr) {
        m_loop->exit();
    }
}

void DialogWindow::SendCommand(int id, HWND control)
{
    SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

int DialogWindow::DefaultCommandId() const { return m_templateDefaultId; }

bool DialogWindow::HandleKey(QWidget* receiver, int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Tab:
        if (held == Qt::NoModifier || held == Qt::ShiftModifier) {
            MoveFocus(receiver, held == Qt::NoModifier);
            return true;
        }
        return false;
    case Qt::Key_Backtab:
        MoveFocus(receiver, false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (held != Qt::NoModifier) {
            return false;
        }
        if (auto* button = qobject_cast<QPushButton*>(receiver)) {
            button->click();
        } else {
            const ControlWindow* defaultButton = Control(DefaultCommandId());
            SendCommand(DefaultCommandId(), defaultButton != nullptr ? defaultButton->Handle() : nullptr);
        }
        return true;
    case Qt::Key_Escape:
        if (held != Qt::NoModifier) {
            return false;
        }
        SendCommand(IDCANCEL, GetDlgItem(Handle(), IDCANCEL));
        return true;
    case Qt::Key_F1:
        if (held != Qt::NoModifier) {
            return false;
        }
        SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return true;
    case Qt::Key_Space:
        if (held != Qt::AltModifier) {
            return false;
        }
        SendMessageA(Handle(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return true;
    case Qt::Key_F10:
        if (held != Qt::ShiftModifier) {
            return false;
        }
        ShowSystemMenuAtClientOrigin();
        return true;
    case Qt::Key_Menu:
        ShowSystemMenuAtClientOrigin();
        return true;
    case Qt::Key_F4:
        if (held != Qt::AltModifier) {
            return false;
        }
        SendMessageA(Handle(), WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

void DialogWindow::MoveFocus(QWidget* from, bool forward)
{
    const auto count = static_cast<int>(m_controls.size());
    if (count == 0) {
        return;
    }
    int start = forward ? -1 : count;
    for (int i = 0; i < count; ++i) {
        if (m_controls[static_cast<std::size_t>(i)]->Widget() == from) {
            start = i;
            break;
        }
    }
    for (int step = 1; step <= count; ++step) {
        const int index = ((start + (forward ? step : -step)) % count + count) % count;
        const ControlWindow& control = *m_controls[static_cast<std::size_t>(index)];
        QWidget* widget = control.Widget();
        if (control.IsTabStop() && widget != nullptr && widget->isEnabled() && widget->isVisibleTo(m_widget.get())) {
            widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            UpdateDefaultButton(widget);
            return;
        }
    }
}

void DialogWindow::FocusChangedTo(QWidget* widget)
{
    if (!m_destroying) {
        UpdateDefaultButton(widget);
    }
}

void DialogWindow::UpdateDefaultButton(QWidget* focus)
{
    // A focused push button is the default one; elsewhere the template's default is.
    auto* focusedButton = qobject_cast<QPushButton*>(focus);
    for (const auto& control : m_controls) {
        if (auto* button = qobject_cast<QPushButton*>(control->Widget())) {
            const bool isDefault = focusedButton != nullptr ? button == focusedButton
                                                            : control->Id() == m_templateDefaultId;
            button->setDefault(isDefault);
        }
    }
}

void DialogWindow::ShowSystemMenuAtClientOrigin() { ShowSystemMenuAt(m_widget->mapToGlobal(QPoint(0, 0))); }

void DialogWindow::ShowSystemMenuAt(const QPoint& globalPos)
{
    if (!m_systemMenu) {
        return;
    }
    delete m_popup.data();
    auto* popup = new QMenu(m_widget.get());
    m_popup = popup;
    const HWND self = Handle();
    const auto addCommand = [popup, self](const QString& text, UINT_PTR id, bool enabled) {
        QAction* action = popup->addAction(text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, popup, [self, id] {
            PostMessageA(self, WM_SYSCOMMAND, id, 0);
        });
    };
    const bool minimised = m_widget->isMinimized();
    if ((Style() & WS_MINIMIZEBOX) != 0) {
        addCommand(QStringLiteral("&Restore"), SC_RESTORE, minimised);
        addCommand(QStringLiteral("Mi&nimize"), SC_MINIMIZE, !minimised);
        popup->addSeparator();
    }
    addCommand(QStringLiteral("&Close\tAlt+F4"), SC_CLOSE, true);
    for (const SystemMenu::Item& item : m_systemMenu->Appended()) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            popup->addSeparator();
        } else {
            addCommand(Decoded(item.text), item.id,
                       (item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
        }
    }
    popup->popup(globalPos);
}

}  // namespace sonvara::qt

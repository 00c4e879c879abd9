// A dialog made from its template: its controls, its messages and its modal run.
#include "dialog_window.h"

#include "decoded_text.h"
#include "dialog_font.h"
#include "dialog_widget.h"
#include "qt_controls.h"
#include "resource_icons.h"
#include "system_menu.h"

#include "framework.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace sonvara::qt {

namespace {

// CustomizeWindowHint switches off the hints Qt would add by itself, so the frame shows only what
// the template's style bits add below.
Qt::WindowFlags FrameFlags(const res::DialogTemplate& dialogTemplate)
{
    const bool ownWindow = (dialogTemplate.exStyle & WS_EX_APPWINDOW) != 0;
    Qt::WindowFlags flags = (ownWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together: testing for non-zero would give
    // a title bar to a frame with just a border.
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
    // Asking for the id creates the native window; before that, a widget not yet shown has no
    // windowHandle() to set the owner on.
    widget->winId();
    if (widget->windowHandle() != nullptr && ownerWidget->window()->windowHandle() != nullptr) {
        widget->windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
    }
}

DialogWindow::DialogWindow(const res::DialogTemplate& dialogTemplate, HWND owner)
    : Window(0, dialogTemplate.style),
      m_owner(owner),
      m_widget(std::make_unique<DialogWidget>(*this, FrameFlags(dialogTemplate)))
{
    if ((dialogTemplate.style & WS_SYSMENU) != 0) {
        m_systemMenu = std::make_unique<SystemMenu>();
    }
    // The font comes first: its scale turns the template's dialog units into pixels, for the
    // client area here and for each control below.
    const ScaledDialogFont dialogFont = DialogFontAt(dialogTemplate, PixelRatioFor(owner));
    m_widget->setFont(dialogFont.font);
    m_scale = dialogFont.scale;
    const PixelRect client = DialogUnitsToLogicalPixels(m_scale, 0, 0, dialogTemplate.cx, dialogTemplate.cy);
    // DS_MODALFRAME without WS_THICKFRAME: a fixed size.
    m_widget->setFixedSize(client.width, client.height);
    m_widget->setFocusPolicy(Qt::NoFocus);
    // Each drag is judged as it comes: only the player's dialog takes a file.
    m_widget->setAcceptDrops(true);
    m_widget->Watch(m_widget.get());
    SetText(dialogTemplate.caption);

    for (const res::ControlTemplate& control : dialogTemplate.controls) {
        if (auto window = CreateControlWindow(*this, control, m_widget.get(), m_scale)) {
            m_widget->Watch(window->Widget());
            m_controls.push_back(std::move(window));
        }
        // The low style bits mean different things per class, hence the class test: 1 is
        // BS_DEFPUSHBUTTON on a button but SS_CENTER on a static. With several default buttons in
        // a template the last one wins; with none, IDOK stays.
        if ((control.style & kButtonKindMask) == BS_DEFPUSHBUTTON && control.className == "Button") {
            m_templateDefaultId = control.id;
        }
    }

    SetTransientOwner(m_widget.get(), owner);
}

// The order matters: once timers and watching have stopped, the focus and close events Qt raises
// while the widget is torn down no longer reach this half-destroyed dialog. m_popup is null if the
// menu has already gone.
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

// WM_SETICON is answered here; other messages go to the attached CWnd, or straight to DefaultProc
// while none is attached. CWnd::DefWindowProc calls DefaultProc, not Send, as Send would lead back
// to the same CWnd without end.
LRESULT DialogWindow::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETICON) {
        const HICON icon = reinterpret_cast<HICON>(lParam);
        // A null icon passes and empties its slot; a handle that is no icon changes nothing.
        if (icon != nullptr && !IsIcon(icon)) {
            return 0;
        }
        LPARAM& slot = wParam == ICON_SMALL ? m_smallIcon : m_bigIcon;
        const LPARAM previous = std::exchange(slot, lParam);
        QIcon windowIcon;
        // The window icon is rebuilt from both slots, so that setting one keeps the other's
        // images.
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

// Texts are tried first, then the few messages a dialog answers by itself; anything else yields 0.
LRESULT DialogWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (HandleTextMessage(message, wParam, lParam, &result)) {
        return result;
    }
    switch (message) {
    case WM_CLOSE:
        // Closing acts as a press of Cancel and ends nothing by itself. Being posted, the command
        // runs after the current handler has returned.
        PostMessageA(Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(Handle(), IDCANCEL)));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system: 0xF063 masks to
        // 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(Handle(), WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: m_widget->showMinimized(); break;
        case SC_RESTORE: m_widget->showNormal(); break;
        case SC_KEYMENU: ShowSystemMenuAtClientOrigin(); break;
        default: break;
        }
        return 0;
    default: return 0;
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

// OnInitDialog runs before this and may already have called End: the dialog is then never shown,
// and its result is returned at once.
INT_PTR DialogWindow::RunModal()
{
    if (!m_ended) {
        m_widget->show();
        CentreFrame();
        m_widget->activateWindow();
        QEventLoop loop;
        m_loop = &loop;
        // Showing and activating can run handlers that call End while m_loop is still null.
        // Without this second look the loop would start with nobody left to end it.
        if (!m_ended) {
            loop.exec(QEventLoop::DialogExec);
        }
        // The loop lives on this stack frame, so End must not find it afterwards.
        m_loop = nullptr;
    }
    m_widget->hide();
    return m_result;
}

// Works before, during and after the modal loop: the flag covers an end before the loop runs,
// exit() one within it. The dialog object stays alive, for RunModal still has to return the
// result.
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

}  // namespace sonvara::qt

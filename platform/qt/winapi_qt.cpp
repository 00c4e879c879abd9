// The Windows-style calls of the player over the window objects.
#include "dialog_window.h"
#include "resource_icons.h"
#include "system_menu.h"

#include <QCoreApplication>
#include <QPainter>

namespace sonvara::qt {
namespace {

// Null both for a handle that names no live window and for one that names a window other than a
// dialog.
DialogWindow* DialogFromHandle(HWND hWnd) { return dynamic_cast<DialogWindow*>(Window::FromHandle(hWnd)); }

Window* ItemOf(HWND hDlg, int id)
{
    DialogWindow* dialog = DialogFromHandle(hDlg);
    return dialog != nullptr ? dialog->Control(id) : nullptr;
}

}  // namespace
}  // namespace sonvara::qt

using sonvara::qt::DialogWindow;
using sonvara::qt::Window;

using sonvara::qt::kLargeIconSizePx;
using sonvara::qt::kSmallIconSizePx;

// Runs the window's Send directly and returns its answer. An unknown or null handle gives 0, which
// the calls below rely on instead of checking for themselves.
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* window = Window::FromHandle(hWnd);
    return window != nullptr ? window->Send(msg, wParam, lParam) : 0;
}

// Returns before the message is delivered, so TRUE says only that it was queued. The handle is
// looked up again on delivery. Memory that lParam points to must stay valid until then.
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || Window::FromHandle(hWnd) == nullptr) {
        return FALSE;
    }
    // The window may be gone by the time the message is taken from the queue.
    QMetaObject::invokeMethod(
        application, [hWnd, msg, wParam, lParam] { SendMessageA(hWnd, msg, wParam, lParam); }, Qt::QueuedConnection);
    return TRUE;
}

HWND GetDlgItem(HWND hDlg, int id)
{
    Window* item = sonvara::qt::ItemOf(hDlg, id);
    return item != nullptr ? item->Handle() : nullptr;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text)
{
    if (Window::FromHandle(hWnd) == nullptr) {
        return FALSE;
    }
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND hWnd, LPSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0) {
        return 0;
    }
    // Emptied first, so the caller gets a terminated string even if the window writes nothing.
    // maxCount includes the terminator: with 5, the text "Hello" comes back from HandleTextMessage
    // as "Hell" with a result of 4.
    buffer[0] = '\0';
    return static_cast<int>(
        SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

// The count leaves out the terminator, so a buffer for the whole text needs one byte more.
int GetWindowTextLengthA(HWND hWnd) { return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

// A missing control gives a null handle, for which SetWindowTextA returns FALSE.
BOOL SetDlgItemTextA(HWND hDlg, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(hDlg, id), text); }

UINT GetDlgItemTextA(HWND hDlg, int id, LPSTR buffer, int maxCount)
{
    HWND item = GetDlgItem(hDlg, id);
    if (item == nullptr) {
        // The buffer is emptied for a missing control too, so that the caller does not read what
        // it held before.
        if (buffer != nullptr && maxCount > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, buffer, maxCount));
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check)
{
    HWND item = GetDlgItem(hDlg, id);
    if (item == nullptr) {
        return FALSE;
    }
    // The answer is dropped: TRUE means that the control exists, not that it took the check state.
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id)
{
    // A missing control reads as 0, the same as an unchecked button.
    return static_cast<UINT>(SendMessageA(GetDlgItem(hDlg, id), BM_GETCHECK, 0, 0));
}

BOOL IsWindow(HWND hWnd) { return Window::FromHandle(hWnd) != nullptr; }

BOOL IsIconic(HWND hWnd)
{
    Window* window = Window::FromHandle(hWnd);
    return window != nullptr && window->Widget() != nullptr && window->Widget()->isMinimized();
}

BOOL IsWindowEnabled(HWND hWnd)
{
    // Qt counts a child of a disabled widget as disabled, so a control in a disabled dialog gives
    // FALSE even if it was not disabled itself.
    Window* window = Window::FromHandle(hWnd);
    return window != nullptr && window->Widget() != nullptr && window->Widget()->isEnabled();
}

BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    Window* window = Window::FromHandle(hWnd);
    if (window == nullptr || window->Widget() == nullptr) {
        return FALSE;
    }
    QWidget* widget = window->Widget();
    // Read before the change, because the result is the earlier state: TRUE if the window was
    // disabled. FALSE can also mean that there was no window.
    const BOOL wasDisabled = !widget->isEnabled();
    widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL GetClientRect(HWND hWnd, LPRECT rect)
{
    Window* window = Window::FromHandle(hWnd);
    if (rect == nullptr || window == nullptr || window->Widget() == nullptr) {
        return FALSE;
    }
    // The right and bottom edges are exclusive: a widget of 300 by 200 gives 0, 0, 300, 200, in
    // Qt's logical pixels.
    const QSize size = window->Widget()->size();
    *rect = {0, 0, size.width(), size.height()};
    return TRUE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    Window* window = Window::FromHandle(hWnd);
    if (window == nullptr || !sonvara::qt::HaveApplication()) {
        return 0;
    }
    // An id already in use restarts that timer with the new period and callback. Success is never
    // 0, as id 0 is answered with 1.
    return window->SetTimer(id, elapseMs, proc);
}

BOOL KillTimer(HWND hWnd, UINT_PTR id)
{
    Window* window = Window::FromHandle(hWnd);
    // FALSE also when the window has no timer of this id. A timer may be killed from its own tick,
    // since its deletion is deferred.
    return window != nullptr ? window->KillTimer(id) : FALSE;
}

HMENU GetSystemMenu(HWND hWnd, BOOL revert)
{
    DialogWindow* dialog = sonvara::qt::DialogFromHandle(hWnd);
    if (dialog == nullptr || dialog->Menu() == nullptr) {
        return nullptr;
    }
    // Reverting returns null on success too, so the result does not tell it from a missing menu;
    // the handle takes another call without revert.
    if (revert) {
        dialog->RevertMenu();
        return nullptr;
    }
    return dialog->Menu()->Handle();
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR text)
{
    sonvara::qt::SystemMenu* systemMenu = sonvara::qt::SystemMenu::FromHandle(menu);
    if (systemMenu == nullptr) {
        return FALSE;
    }
    sonvara::qt::SystemMenu::Item item;
    item.flags = flags;
    // A separator keeps neither id nor text, whatever the caller passed. For other items the text
    // is copied, so the caller's string need not outlive the call.
    item.id = (flags & MF_SEPARATOR) != 0 ? 0 : idNewItem;
    if ((flags & MF_SEPARATOR) == 0 && text != nullptr) {
        item.text = text;
    }
    systemMenu->Append(std::move(item));
    return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* paint)
{
    sonvara::qt::PaintContext* context = sonvara::qt::CurrentPaintContext();
    Window* window = Window::FromHandle(hWnd);
    // Painting works only while this very window is being painted, when the shared context names
    // it and has a painter; at other times the caller gets null.
    if (paint == nullptr || window == nullptr || context->window != window || context->painter == nullptr) {
        return nullptr;
    }
    // The HDC is the address of the one shared context, which DrawIcon compares against. The paint
    // rectangle covers the whole client area, not just the damaged part.
    paint->hdc = reinterpret_cast<HDC>(context);
    paint->fErase = FALSE;
    GetClientRect(hWnd, &paint->rcPaint);
    return paint->hdc;
}

// BeginPaint acquires nothing, so there is nothing to release here.
BOOL EndPaint(HWND /*hWnd*/, const PAINTSTRUCT* /*paint*/) { return TRUE; }

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    sonvara::qt::PaintContext* context = sonvara::qt::CurrentPaintContext();
    // The handle is compared and not dereferenced, so a foreign one is refused; so is one kept
    // after painting, once the context has no painter.
    if (hdc == nullptr || hdc != reinterpret_cast<HDC>(context) || context->painter == nullptr) {
        return FALSE;
    }
    const QImage image = sonvara::qt::IconImage(icon, kLargeIconSizePx);
    if (image.isNull()) {
        return FALSE;
    }
    context->painter->drawImage(x, y, image);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    // The large size matches what DrawIcon draws, so a caller can centre an icon by it. Other
    // metrics give 0.
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return kLargeIconSizePx;
    case SM_CXSMICON:
    case SM_CYSMICON: return kSmallIconSizePx;
    default: return 0;
    }
}

BOOL EndDialog(HWND hDlg, INT_PTR result)
{
    DialogWindow* dialog = sonvara::qt::DialogFromHandle(hDlg);
    if (dialog == nullptr) {
        return FALSE;
    }
    dialog->End(result);
    return TRUE;
}

BOOL IsDBCSLeadByte(BYTE /*testChar*/)
{
    // UTF-8 and ASCII have no lead bytes in the double-byte sense.
    return FALSE;
}

// The per-platform pieces of the framework over Qt: running a dialog from its
// template, the default handling of messages, the file dialog and help.
#include "dialog_window.h"
#include "embedded_resources.h"
#include "file_filter.h"
#include "qt_backend.h"

#include "framework.h"
#include "remote_input.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <unistd.h>
#include <functional>

namespace sonvara::qt {
namespace {

// The modal runs in progress, innermost last, each with the way to cancel it.
struct ModalRun {
    HWND window = nullptr;
    std::function<void()> cancel;
};

std::vector<ModalRun>& ModalRuns()
{
    static std::vector<ModalRun> runs;
    return runs;
}

class ModalRunScope {
public:
    ModalRunScope(HWND window, std::function<void()> cancel) { ModalRuns().push_back({window, std::move(cancel)}); }
    ~ModalRunScope() { ModalRuns().pop_back(); }
    ModalRunScope(const ModalRunScope&) = delete;
    ModalRunScope& operator=(const ModalRunScope&) = delete;
};

QWidget* FocusWidgetOf(HWND hWnd)
{
    Window* window = Window::FromHandle(hWnd);
    return window != nullptr && window->Widget() != nullptr ? window->Widget()->focusWidget() : nullptr;
}

// Disables the owner for the length of a modal run, as the dialog manager does.
// Disabling takes the focus from the owner's control; the dialog manager gives
// it back when the owner is active again, so Enter presses the same button.
class OwnerDisabled {
public:
    explicit OwnerDisabled(HWND owner)
        : m_owner(owner), m_focus(FocusWidgetOf(owner)), m_wasDisabled(owner == nullptr || EnableWindow(owner, FALSE))
    {}
    ~OwnerDisabled()
    {
        if (!m_wasDisabled && IsWindow(m_owner)) {
            EnableWindow(m_owner, TRUE);
            if (m_focus) {
                m_focus->setFocus(Qt::ActiveWindowFocusReason);
            }
            if (Window* window = Window::FromHandle(m_owner); window != nullptr && window->Widget() != nullptr) {
                window->Widget()->activateWindow();
            }
        }
    }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    HWND m_owner;
    QPointer<QWidget> m_focus;
    BOOL m_wasDisabled;
};

const res::DialogTemplate* TemplateById(UINT id)
{
    const res::ResourceScript* script = EmbeddedScript();
    if (script == nullptr) {
        return nullptr;
    }
    const auto it = script->dialogs.find(static_cast<int>(id));
    return it == script->dialogs.end() ? nullptr : &it->second;
}

// A confirmed name as GetPathName gives it: absolute, in the file system's encoding.
CString ConfirmedPathName(const QString& name)
{
    return QFile::encodeName(QFileInfo(name).absoluteFilePath()).constData();
}

void PrepareApplication()
{
    // Our modal loops end the program, not the closing of its last window.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadDialogFont();
}

}  // namespace

void RequestMainWindowClose()
{
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = app != nullptr ? app->m_pMainWnd : nullptr;
    const HWND main = mainWnd != nullptr ? mainWnd->m_hWnd : nullptr;
    if (!IsWindow(main)) {
        return;
    }
    const std::vector<ModalRun> runs = ModalRuns();
    for (auto it = runs.rbegin(); it != runs.rend() && it->window != main; ++it) {
        it->cancel();
    }
    SendMessageA(main, WM_CLOSE, 0, 0);
}

}  // namespace sonvara::qt

// The dialog of the innermost modal run, the one that takes the user's input.
HWND GetActiveWindow()
{
    const auto& runs = sonvara::qt::ModalRuns();
    return runs.empty() ? nullptr : runs.back().window;
}

using sonvara::qt::DialogWindow;

INT_PTR CDialog::DoModal()
{
    const sonvara::res::DialogTemplate* dialogTemplate = sonvara::qt::TemplateById(m_nIDTemplate);
    if (dialogTemplate == nullptr || !sonvara::qt::HaveApplication() || m_hWnd != nullptr) {
        return -1;
    }
    sonvara::qt::PrepareApplication();
    CWnd* owner = ModalOwner();
    const HWND ownerHandle = owner != nullptr && IsWindow(owner->m_hWnd) ? owner->m_hWnd : nullptr;

    auto window = std::make_unique<DialogWindow>(*dialogTemplate, ownerHandle);
    const HWND hWnd = window->Handle();
    Attach(hWnd);
    INT_PTR result = -1;
    {
        const sonvara::qt::ModalRunScope run(hWnd, [hWnd] { SendMessageA(hWnd, WM_CLOSE, 0, 0); });
        // Our core's window procedure does not know WM_INITDIALOG; the dialog manager calls it here.
        if (OnInitDialog()) {
            window->FocusFirstTabStop();
        }
        window->PlaceForShowing(dialogTemplate->x, dialogTemplate->y);
        const sonvara::qt::OwnerDisabled ownerDisabled(ownerHandle);
        result = window->RunModal();
    }
    AfxCallWndProc(this, hWnd, WM_DESTROY, 0, 0);
    DetachEndedWindow(*this);
    window.reset();
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    sonvara::qt::Window* window = sonvara::qt::Window::FromHandle(m_hWnd);
    if (auto* dialog = dynamic_cast<DialogWindow*>(window)) {
        return dialog->DefaultProc(message, wParam, lParam);
    }
    return window != nullptr ? window->Send(message, wParam, lParam) : 0;
}

INT_PTR CFileDialog::DoModal()
{
    if (const std::optional<CString> answer = sonvara::platform::TakeFileDialogAnswer()) {
        m_strPathName = sonvara::qt::ConfirmedPathName(QFile::decodeName(answer->str().c_str()));
        return IDOK;
    }
    if (!sonvara::qt::HaveApplication()) {
        return IDCANCEL;
    }
    sonvara::qt::PrepareApplication();
    CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : ModalOwner();
    const HWND ownerHandle = owner != nullptr && IsWindow(owner->m_hWnd) ? owner->m_hWnd : nullptr;

    // Qt's own dialog runs in our event loop, so the owner's timers keep ticking.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The name need not exist: the program judges a confirmed name by opening it.
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList nameFilters;
    for (const std::string& nameFilter : sonvara::qt::QtNameFilters(m_strFilter)) {
        nameFilters.append(QString::fromUtf8(nameFilter.c_str()));
    }
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.first());
    }
    if (!m_strDefExt.IsEmpty()) {
        dialog.setDefaultSuffix(QString::fromUtf8(m_strDefExt.str().c_str()));
    }
    if (!m_strFileName.IsEmpty()) {
        dialog.selectFile(QString::fromUtf8(m_strFileName.str().c_str()));
    }
    sonvara::qt::SetTransientOwner(&dialog, ownerHandle);

    int accepted = QDialog::Rejected;
    {
        const sonvara::qt::ModalRunScope run(nullptr, [&dialog] { dialog.reject(); });
        const sonvara::qt::OwnerDisabled ownerDisabled(ownerHandle);
        accepted = dialog.exec();
    }
    const QStringList files = dialog.selectedFiles();
    if (accepted != QDialog::Accepted || files.isEmpty()) {
        return IDCANCEL;
    }
    m_strPathName = sonvara::qt::ConfirmedPathName(files.first());
    return IDOK;
}

void CWinApp::OnHelp()
{
    // Linux has no help viewer: the path is settled as on Windows, and nothing is shown.
    if (m_strHelpFilePath.IsEmpty()) {
        m_strHelpFilePath = HelpFilePathFor(ProgramFilePath());
    }
}

CString ProgramFilePath()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? CString(std::string(buffer, static_cast<std::size_t>(length))) : CString();
}

HINSTANCE AfxGetResourceHandle()
{
    // The resources are embedded in the program; any non-null handle names them.
    static char resourceModule;
    return reinterpret_cast<HINSTANCE>(&resourceModule);
}

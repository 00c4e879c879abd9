// The platform-neutral part of the framework: the application object's
// start-up, message-map dispatch, and the window classes' thin wrappers over
// the Windows-style calls.
#include "framework.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Set by the CWinApp constructor, so the application constructed last is the current one. The
// pointer does not own the object.
CWinApp* g_currentApp = nullptr;

// Objects attached to windows, and temporary wrappers made by FromHandle for
// windows that have none. Temporaries live until the outermost message being
// handled returns.
std::unordered_map<HWND, CWnd*>& PermanentWindows()
{
    // Built on first use, so the map is ready whenever a window is first attached or looked up,
    // even during static initialisation.
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryWindows()
{
    static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

std::unordered_map<HMENU, std::unique_ptr<CMenu>>& TemporaryMenus()
{
    static std::unordered_map<HMENU, std::unique_ptr<CMenu>> map;
    return map;
}

int g_dispatchDepth = 0;

// Ends the life of the wrappers that FromHandle made for windows and menus. A pointer to one of
// them must therefore not be kept in a member or static for a later message. With m_hWnd cleared
// first, the CWnd destructor skips its lookup among the permanent windows.
void DeleteTemporaryObjects()
{
    for (auto& [hWnd, wnd] : TemporaryWindows()) {
        wnd->m_hWnd = nullptr;
    }
    TemporaryWindows().clear();
    TemporaryMenus().clear();
}

bool EntryTakes(const AFX_MSGMAP_ENTRY& entry, UINT message, WPARAM wParam)
{
    if (entry.nMessage != message) {
        return false;
    }
    if (message != WM_COMMAND) {
        return true;
    }
    // A command matches on both halves of wParam: 0x00030005 is taken only by an entry with nID 5
    // and nCode 3. Other messages match on their number alone.
    return entry.nID == LOWORD(wParam) && entry.nCode == HIWORD(wParam);
}

}  // namespace

// ---- CCmdTarget -------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry without a thunk ends the search of a map, and the null base-map pointer ends the
    // walk up the classes.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the object's most derived map to the root and stops at the first match. A derived
// class's entry thus hides its base's, and an earlier entry hides a later duplicate in the same
// map. On FALSE, *result is left untouched.
BOOL CCmdTarget::DispatchToMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfnThunk != nullptr; ++entry) {
            if (EntryTakes(*entry, message, wParam)) {
                *result = entry->pfnThunk(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

// ---- CWinApp ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName)
{
    if (appName != nullptr) {
        m_strAppName = appName;
    }
    g_currentApp = this;
}

CWinApp::~CWinApp()
{
    // With two applications alive, destroying the older one must leave the newer one current.
    if (g_currentApp == this) {
        g_currentApp = nullptr;
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

CWinApp* AfxGetApp() { return g_currentApp; }

int AfxWinMain(LPSTR commandLineTail, int showCommand)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    app->m_lpCmdLine = commandLineTail;
    app->m_nCmdShow = showCommand;
    // A name given to the constructor wins; the executable's name is only the fallback.
    if (app->m_strAppName.IsEmpty()) {
        app->m_strAppName = AppNameFor(ProgramFilePath());
    }
    // InitInstance runs only if InitApplication succeeded, while ExitInstance supplies the exit
    // code in either case.
    if (!app->InitApplication() || !app->InitInstance()) {
        // No message loop of our own: a program whose InitInstance says FALSE ends here.
        app->m_pMainWnd = nullptr;
        return app->ExitInstance();
    }
    return app->ExitInstance();
}

namespace {

// Where the file name of `path` starts, and where its extension does (npos: none).
struct FileNameParts {
    std::size_t nameStart = 0;
    std::size_t extension = std::string::npos;
};

FileNameParts PartsOf(const std::string& path)
{
    // Windows takes either separator; elsewhere both stand for the one.
    static constexpr char kSeparators[] = {kDirectorySeparator, '/', '\0'};
    const std::size_t separator = path.find_last_of(kSeparators);
    FileNameParts parts;
    parts.nameStart = separator == std::string::npos ? 0 : separator + 1;
    // The dot must lie within the file name: in "/opt/a.b/player" the last dot is at 6 but the
    // name starts at 9, so there is no extension.
    const std::size_t dot = path.rfind('.');
    // A name's first character never begins its extension.
    if (dot != std::string::npos && dot > parts.nameStart) {
        parts.extension = dot;
    }
    return parts;
}

}  // namespace

CString HelpFilePathFor(LPCSTR executablePath)
{
    const std::string path = executablePath != nullptr ? executablePath : "";
    // Without an extension, substr takes the whole path, so "/opt/player" and "/opt/player.exe"
    // both give "/opt/player.HLP". A null path gives just ".HLP".
    return CString(path.substr(0, PartsOf(path).extension) + ".HLP");
}

CString AppNameFor(LPCSTR executablePath)
{
    const std::string path = executablePath != nullptr ? executablePath : "";
    const FileNameParts parts = PartsOf(path);
    const std::size_t end = parts.extension == std::string::npos ? path.size() : parts.extension;
    // For "/opt/player.exe" the name starts at 5 and the extension at 11, which leaves the six
    // characters "player".
    return CString(path.substr(parts.nameStart, end - parts.nameStart));
}

// ---- CWnd -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    if (m_hWnd != nullptr) {
        auto& map = PermanentWindows();
        auto it = map.find(m_hWnd);
        // The entry may by now belong to another object attached to the same handle, and that one
        // must stay registered.
        if (it != map.end() && it->second == this) {
            map.erase(it);
        }
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto& map = PermanentWindows();
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr) {
        return nullptr;
    }
    // An attached object takes precedence, even if a temporary wrapper for the same handle already
    // exists.
    if (CWnd* wnd = FromHandlePermanent(hWnd)) {
        return wnd;
    }
    auto& temporaries = TemporaryWindows();
    // The lookup inserts an empty slot for a new handle. Repeated calls return the same wrapper
    // until the temporaries are deleted.
    auto& slot = temporaries[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND hWnd)
{
    // An object holds one window at a time: it must be detached before it can take another.
    if (hWnd == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    m_hWnd = hWnd;
    // Replaces any object registered earlier for this handle. That object keeps its m_hWnd, which
    // is why Detach and the destructor check whose entry they erase.
    PermanentWindows()[hWnd] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr) {
        auto& map = PermanentWindows();
        auto it = map.find(hWnd);
        if (it != map.end() && it->second == this) {
            map.erase(it);
        }
    }
    m_hWnd = nullptr;
    return hWnd;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may send its own window another message and re-enter here. Putting the outer
    // message back afterwards lets the outer handler's later call to Default pass on the right
    // one. The object must outlive its handler, since m_current is written after it returns.
    const CurrentMessage outer = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!DispatchToMessageMap(message, wParam, lParam, &result)) {
        // Commands the window does not take go on to the application, as the
        // framework routes them (the help command among them).
        CWinApp* app = AfxGetApp();
        if (!(message == WM_COMMAND && app != nullptr &&
              app->DispatchToMessageMap(message, wParam, lParam, &result))) {
            result = DefWindowProc(message, wParam, lParam);
        }
    }
    m_current = outer;
    return result;
}

// Passes on the message as WindowProc received it, so it belongs inside a handler, while that
// message is current.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

LRESULT AfxCallWndProc(CWnd* wnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wnd == nullptr || wnd->m_hWnd != hWnd) {
        return 0;
    }
    ++g_dispatchDepth;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // Only the outermost call cleans up, so a nested message cannot delete a wrapper that an outer
    // handler is still using.
    if (--g_dispatchDepth == 0) {
        DeleteTemporaryObjects();
    }
    return result;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// Gives null for an id the window does not have; otherwise the result may be a temporary wrapper.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, CString& text) const
{
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (item == nullptr) {
        text.Empty();
        return 0;
    }
    // The length leaves out the NUL, so "abc" needs a buffer of 4; ReleaseBuffer then drops the
    // spare character.
    const int length = ::GetWindowTextLengthA(item);
    ::GetWindowTextA(item, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
    return text.GetLength();
}

void CWnd::SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }

void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }

UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapseMs, proc); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    // The flag sets the direction: OnInitDialog passes FALSE to fill the controls, OnOK passes
    // TRUE to read them back.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/) {}

// The arguments are ignored: Default forwards the original message, so an override cannot change
// what is handled by passing other values here.
void CWnd::OnHScroll(UINT /*nSBCode*/, UINT /*nPos*/, CScrollBar* /*pScrollBar*/) { Default(); }

void CWnd::OnSysCommand(UINT /*nID*/, LPARAM /*lParam*/) { Default(); }

// ---- CDialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

BOOL CDialog::OnInitDialog()
{
    // This first exchange is where DDX_Control attaches the control members, so an override must
    // call this base method before using them.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // The controls are read before the dialog is told to end. OnCancel makes no exchange, so the
    // members keep their values.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

CWnd* CDialog::ModalOwner() const
{
    if (m_pParentWnd != nullptr) {
        return m_pParentWnd;
    }
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = app != nullptr ? app->m_pMainWnd : nullptr;
    // The main window itself gets no owner here, since it cannot own itself.
    return mainWnd == this ? nullptr : mainWnd;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // Attaches once; later exchanges leave the control alone. If the dialog has no such item,
    // Attach refuses the null handle and the control stays unattached.
    if (control.m_hWnd == nullptr) {
        control.Attach(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id));
    }
}

// ---- Controls, menus, painting ----------------------------------------------

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw)
{
    // The two one-sided messages carry full 32-bit ends; the paired message holds only 16 bits each.
    SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
    // Only this second message carries the redraw flag, so no redraw is requested while just one
    // end has changed.
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

int CSliderCtrl::GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX, 0, 0)); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN, 0, 0)); }
void CSliderCtrl::SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, position); }
int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS, 0, 0)); }

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (menu == nullptr) {
        return nullptr;
    }
    // Menu wrappers are shared and short-lived like window wrappers: one per handle, deleted when
    // the outermost message returns.
    auto& slot = TemporaryMenus()[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, LPCSTR text) { return ::AppendMenuA(m_hMenu, flags, idNewItem, text); }

// BeginPaint and EndPaint are paired through the object's scope, and both use the same m_ps.
// BeginPaint also validates the update region, without which Windows would keep sending WM_PAINT.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

// ---- CFileDialog ------------------------------------------------------------

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : CDialog(0, parent),
      m_bOpenFileDialog(openFileDialog),
      m_strDefExt(defaultExt),
      m_strFileName(fileName),
      // The dialog class supplies its own hook, as the framework does.
      m_dwFlags(flags | OFN_ENABLEHOOK)
{
    if (filter != nullptr) {
        m_strFilter = filter;
        // Turns the framework's filter text into the NUL-separated list the system dialog reads:
        // "A|*.a||" becomes "A", "*.a" and a closing empty string. The length stays the same, so
        // the text must be handled by length and not as a C string.
        for (char& ch : m_strFilter) {
            if (ch == '|') {
                ch = '\0';
            }
        }
    }
}

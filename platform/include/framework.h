// Our application framework: the classes and helpers the player's code
// derives from and calls, with their message maps (message_map.h). The
// classes are written once over the Windows-style calls of winapi.h; what
// differs per platform (running a dialog from its template, the default
// handling of a message, the file dialog, the help command) is defined in
// platform/qt or platform/win32.
#pragma once

#include <cstddef>

#include "cstring.h"
#include "message_map.h"
#include "platform_conventions.h"
#include "winapi.h"

// The framework's help command, sent to the main window on F1.
#define ID_HELP 0xE146

class CWnd;
class CScrollBar;
class CDataExchange;

class CObject {
public:
    virtual ~CObject() = default;
};

class CCmdTarget : public CObject {
public:
    static const AFX_MSGMAP* GetThisMessageMap();

    // Finds the first entry of this object's map chain, in map order, that
    // takes the message, and runs it. FALSE when no entry takes it.
    BOOL DispatchToMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CWinThread : public CCmdTarget {
public:
    CWnd* m_pMainWnd = nullptr;
};

class CWinApp : public CWinThread {
public:
    // The run-time start-up's cut of the process's command line. The program
    // brings its own, so that the layer below it holds no rule of the program.
    using CommandLineTailRule = LPSTR (*)(LPSTR commandLine);

    explicit CWinApp(LPCSTR appName = nullptr, CommandLineTailRule commandLineTail = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // The three-dimensional control look of old systems; nothing to do on ours.
    BOOL Enable3dControlsStatic();

    afx_msg void OnHelp();

    LPSTR m_lpCmdLine = nullptr;
    CommandLineTailRule m_commandLineTail = nullptr;
    int m_nCmdShow = SW_SHOWDEFAULT;
    CString m_strAppName;
    CString m_strHelpFilePath;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
// The object lets go of its window, which has ended; if it was the
// application's main window, the application has none from now on.
void DetachEndedWindow(CWnd& wnd);

// The framework's entry behind the program's main function: records the
// command-line tail, names the application, runs InitInstance. Returns the
// process's exit status.
// The tail of the process's command line by the application's rule, for the
// process entry to hand to AfxWinMain; empty without an application or rule.
LPSTR AfxCommandLineTail();
int AfxWinMain(LPSTR commandLineTail, int showCommand);

// The help file the framework asks for: the executable's path with ".HLP" in
// place of its extension.
CString HelpFilePathFor(LPCSTR executablePath);
// The application's name the framework gives it: the executable's file name
// without its folder and extension.
CString AppNameFor(LPCSTR executablePath);
// The running program's own file, as the platform reports it; empty when unknown.
CString ProgramFilePath();

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The object attached to the window, or a temporary one that lives until
    // the outermost message being handled has returned.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWnd);
    HWND Detach();

    // Entry of every message the platform delivers to this window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The platform's default handling of a message (per platform).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message now being handled.
    LRESULT Default();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    BOOL KillTimer(UINT_PTR id);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;
    class CMenu* GetSystemMenu(BOOL revert) const;
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual void DoDataExchange(CDataExchange* pDX);

protected:
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    struct CurrentMessage {
        UINT message = WM_NULL;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;
};

// The platform's entry into an object's message handling, for windows whose
// object is attached.
LRESULT AfxCallWndProc(CWnd* wnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Runs the dialog from its template until it ends; returns the value given
    // to EndDialog, or -1 when it could not be created (per platform).
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    void EndDialog(int result);

    UINT TemplateId() const { return m_nIDTemplate; }
    // The owner a modal run uses: the parent, else the application's main
    // window (unless that is this dialog).
    CWnd* ModalOwner() const;

protected:
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Attaches `control` to the dialog item on the first exchange; later ones do nothing.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CScrollBar : public CWnd {};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMax() const;
    int GetRangeMin() const;
    void SetPos(int position);
    int GetPos() const;
};

class CMenu {
public:
    HMENU m_hMenu = nullptr;
    static CMenu* FromHandle(HMENU menu);
    BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, LPCSTR text = nullptr);
};

class CPaintDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    operator HDC() const { return m_hDC; }  // NOLINT(google-explicit-constructor)
    BOOL DrawIcon(int x, int y, HICON icon);

    HDC m_hDC = nullptr;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// The system's open-file dialog. The filter is the framework's notation:
// description|pattern|...|| .
class CFileDialog : public CDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr, CWnd* parent = nullptr);

    INT_PTR DoModal() override;  // per platform
    CString GetPathName() const { return m_strPathName; }

    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    DWORD m_dwFlags;
    // The filter with every "|" turned into a NUL, as the system dialog reads it.
    std::string m_strFilter;
    CString m_strPathName;
};

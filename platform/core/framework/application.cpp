// The application object: the one CWinApp of the program, its start from the
// process entry, and the names the framework derives from the executable's
// path (the application's name, the help file).
#include "framework.h"

#include <string>

namespace {

CWinApp* g_currentApp = nullptr;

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
    const std::size_t dot = path.rfind('.');
    // A name's first character never begins its extension.
    if (dot != std::string::npos && dot > parts.nameStart) {
        parts.extension = dot;
    }
    return parts;
}

}  // namespace

void DetachEndedWindow(CWnd& wnd)
{
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == &wnd) {
        app->m_pMainWnd = nullptr;
    }
    wnd.Detach();
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName, CommandLineTailRule commandLineTail) : m_commandLineTail(commandLineTail)
{
    if (appName != nullptr) {
        m_strAppName = appName;
    }
    g_currentApp = this;
}

CWinApp::~CWinApp()
{
    if (g_currentApp == this) {
        g_currentApp = nullptr;
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

CWinApp* AfxGetApp() { return g_currentApp; }

LPSTR AfxCommandLineTail()
{
    static char empty[] = "";
    const CWinApp* app = AfxGetApp();
    if (app == nullptr || app->m_commandLineTail == nullptr) {
        return empty;
    }
    return app->m_commandLineTail(GetCommandLineA());
}

int AfxWinMain(LPSTR commandLineTail, int showCommand)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    app->m_lpCmdLine = commandLineTail;
    app->m_nCmdShow = showCommand;
    if (app->m_strAppName.IsEmpty()) {
        app->m_strAppName = AppNameFor(ProgramFilePath());
    }
    // No message loop of our own: a dialog program's InitInstance runs its
    // dialog to the end, and whatever it returns, the program ends here.
    if (app->InitApplication()) {
        app->InitInstance();
    }
    return app->ExitInstance();
}

CString HelpFilePathFor(LPCSTR executablePath)
{
    const std::string path = executablePath != nullptr ? executablePath : "";
    return CString(path.substr(0, PartsOf(path).extension) + ".HLP");
}

CString AppNameFor(LPCSTR executablePath)
{
    const std::string path = executablePath != nullptr ? executablePath : "";
    const FileNameParts parts = PartsOf(path);
    const std::size_t end = parts.extension == std::string::npos ? path.size() : parts.extension;
    return CString(path.substr(parts.nameStart, end - parts.nameStart));
}

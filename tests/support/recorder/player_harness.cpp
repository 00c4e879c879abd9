/*
 * Drives the main dialog from inside its own modal loop. Steps wait in m_steps with one posted
 * message for each, and RunNextStep takes one step per message; once the queue is empty and no end
 * was requested it closes the dialog, which lets DoModal return. The map entries for timer and
 * close messages keep the harness's counts and flags, then hand on to the dialog. Clicks, scrolls
 * and readings go through window messages to the real controls.
 */
#include "player_harness.h"

#include <utility>
#include <vector>

namespace sonvara::test {

BEGIN_MESSAGE_MAP(PlayerUnderTest, CMediaPlayerDlg)
    {
        kRunStepMessage, 0, 0, AFX_THUNK(self->RunNextStep(); return 0;)
    }
    ,
    // Noted before the dialog's own timer and close handling, which these entries hand on to.
    {
        WM_TIMER, 0, 0, AFX_THUNK(self->OnWatchedTimer(static_cast<UINT_PTR>(wParam)); return 0;)
    }
    , { WM_CLOSE, 0, 0, AFX_THUNK(self->OnCloseRequest(); return 0;) }
    ,
END_MESSAGE_MAP()

PlayerUnderTest::PlayerUnderTest(Step firstStep) { m_steps.push_back(std::move(firstStep)); }

BOOL PlayerUnderTest::OnInitDialog()
{
    const BOOL result = CMediaPlayerDlg::OnInitDialog();
    // Posted so the first step runs once the modal loop is running.
    PostMessage(kRunStepMessage);
    return result;
}

void PlayerUnderTest::OnOK()
{
    // Set before the base class ends the dialog, so that RunNextStep does not close it a second
    // time when a step caused this call.
    m_endRequested = true;
    CMediaPlayerDlg::OnOK();
}

void PlayerUnderTest::OnCancel()
{
    m_endRequested = true;
    CMediaPlayerDlg::OnCancel();
}

void PlayerUnderTest::OnCloseRequest()
{
    m_endRequested = true;
    CMediaPlayerDlg::OnClose();
}

void PlayerUnderTest::OnWatchedTimer(UINT_PTR nIDEvent)
{
    if (m_beforeTick) {
        m_beforeTick(*this);
    }
    CMediaPlayerDlg::OnTimer(nIDEvent);
    // Counted between the two hooks: on the first tick m_beforeTick sees 0 and m_afterTick sees 1.
    ++m_ticksHandled;
    if (m_afterTick) {
        m_afterTick(*this);
    }
}

void PlayerUnderTest::WatchTicks(Step before, Step after)
{
    // An empty Step switches its hook off.
    m_beforeTick = std::move(before);
    m_afterTick = std::move(after);
}

void PlayerUnderTest::Later(Step step)
{
    m_steps.push_back(std::move(step));
    PostMessage(kRunStepMessage);
}

void PlayerUnderTest::RunNextStep()
{
    if (m_steps.empty()) {
        return;
    }
    // Taken off the queue before it runs, because the step may call Later and change m_steps. A
    // step it adds is then still queued at the check below, which keeps the dialog open.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    // Counts the step about to run, so the first one already reads 1.
    ++m_stepsRun;
    if (step) {
        step(*this);
    }
    if (m_steps.empty() && !m_endRequested) {
        Close();
    }
}

HWND PlayerUnderTest::Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

void PlayerUnderTest::Click(int id)
{
    HWND button = Item(id);
    if (id == IDC_CYCLE) {
        ::SendMessageA(button, BM_CLICK, 0, 0);
        return;
    }
    ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Sent, not posted, so the dialog and both hooks have dealt with the tick when this returns.
void PlayerUnderTest::Tick(UINT_PTR timerId) { ::SendMessageA(m_hWnd, WM_TIMER, timerId, 0); }

void PlayerUnderTest::Scroll(UINT code, int newSliderPos)
{
    // The slider is moved first so that a handler asking it finds the new position in full. The
    // message carries only the low 16 bits: 70000 arrives there as 4464.
    HWND slider = Item(IDC_POSITION);
    ::SendMessageA(slider, TBM_SETPOS, TRUE, newSliderPos);
    // The message's position field is 16 bits wide, as the trackbar sends it.
    ::SendMessageA(m_hWnd, WM_HSCROLL, MAKEWPARAM(code, static_cast<DWORD>(newSliderPos) & 0xFFFF),
                   reinterpret_cast<LPARAM>(slider));
}

std::string PlayerUnderTest::Label(int id) const
{
    constexpr int kLabelBufferChars = 1024;
    // Room for 1023 characters and the closing null; longer text is cut.
    std::vector<char> text(kLabelBufferChars, '\0');
    ::GetDlgItemTextA(m_hWnd, id, text.data(), kLabelBufferChars);
    return text.data();
}

int PlayerUnderTest::SliderPos() const
{
    return static_cast<int>(::SendMessageA(Item(IDC_POSITION), TBM_GETPOS, 0, 0));
}

int PlayerUnderTest::SliderMax() const
{
    return static_cast<int>(::SendMessageA(Item(IDC_POSITION), TBM_GETRANGEMAX, 0, 0));
}

int PlayerUnderTest::SliderMin() const
{
    return static_cast<int>(::SendMessageA(Item(IDC_POSITION), TBM_GETRANGEMIN, 0, 0));
}

bool PlayerUnderTest::Checked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

INT_PTR RunPlayer(PlayerUnderTest& player, const std::string& startFile)
{
    player.m_strFile = startFile.c_str();
    CWinApp* app = AfxGetApp();
    // Without an application object the dialog still runs, only with no main window registered.
    if (app != nullptr) {
        app->m_pMainWnd = &player;
    }
    const INT_PTR result = player.DoModal();
    if (app != nullptr) {
        // The player may be destroyed right after the run, as in the overload below, and the
        // application must not keep a pointer to it.
        app->m_pMainWnd = nullptr;
    }
    return result;
}

INT_PTR RunPlayer(const std::string& startFile, PlayerUnderTest::Step steps)
{
    PlayerUnderTest player(std::move(steps));
    return RunPlayer(player, startFile);
}

}  // namespace sonvara::test

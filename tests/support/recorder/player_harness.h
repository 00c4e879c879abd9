// Runs the real main dialog modally and drives it from inside its own loop,
// only through the framework surface and Windows-style calls, so the same
// tests run on every platform.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "dialog/media_player_dlg.h"

namespace sonvara::test {

class PlayerUnderTest : public CMediaPlayerDlg {
public:
    using Step = std::function<void(PlayerUnderTest&)>;

    using CMediaPlayerDlg::m_bCycle;
    using CMediaPlayerDlg::m_dwLength;
    using CMediaPlayerDlg::m_hIcon;
    using CMediaPlayerDlg::m_nTimer;
    using CMediaPlayerDlg::m_wDeviceID;

    using CMediaPlayerDlg::CloseMedia;
    using CMediaPlayerDlg::OnCycle;
    using CMediaPlayerDlg::OnHScroll;
    using CMediaPlayerDlg::OnPlay;
    using CMediaPlayerDlg::OnReplay;
    using CMediaPlayerDlg::OnStop;
    using CMediaPlayerDlg::OnTimer;
    using CMediaPlayerDlg::OpenMedia;
    using CMediaPlayerDlg::ReleaseMedia;
    using CMediaPlayerDlg::SeekToStart;
    using CMediaPlayerDlg::ShowPosition;

    explicit PlayerUnderTest(Step firstStep);

    // Runs `step` once the loop has dispatched what was posted before it. When
    // the last step has run and nothing ended the dialog, Close() ends it.
    void Later(Step step);

    HWND Item(int id) const;
    // A user's click: the Cycle box through BM_CLICK so its mark toggles too.
    void Click(int id);
    void Tick(UINT_PTR timerId = ID_POSITION_TIMER);
    // Moves the thumb to `newSliderPos`, then notifies as the trackbar does.
    void Scroll(UINT code, int newSliderPos);
    std::string Label(int id) const;
    int SliderPos() const;
    int SliderMax() const;
    int SliderMin() const;
    bool Checked(int id) const;
    void Close() { Click(IDOK); }
    bool EndRequested() const { return m_endRequested; }
    // How many steps have run: 0 after a run means the dialog never got going.
    int StepsRun() const { return m_stepsRun; }
    // How many timer messages the dialog has handled, whoever sent them.
    int TicksHandled() const { return m_ticksHandled; }
    // Runs `before` ahead of every timer message the dialog handles and `after` once it has.
    void WatchTicks(Step before, Step after);

    // The message that runs the next step; private to the harness.
    static constexpr UINT kRunStepMessage = WM_USER + 0x1A0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnCloseRequest();
    afx_msg void RunNextStep();
    afx_msg void OnWatchedTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    std::deque<Step> m_steps;
    bool m_endRequested = false;
    int m_stepsRun = 0;
    int m_ticksHandled = 0;
    Step m_beforeTick;
    Step m_afterTick;
};

// Runs the dialog with `startFile` handed over as at start-up, as the
// application's main window, and `steps` inside its loop; returns DoModal's
// result (-1: the dialog could not be created and no step ran).
INT_PTR RunPlayer(const std::string& startFile, PlayerUnderTest::Step steps);

// A modal run of its own on a separate object, for tests that need the
// dialog's state after it has ended.
INT_PTR RunPlayer(PlayerUnderTest& player, const std::string& startFile);

}  // namespace sonvara::test

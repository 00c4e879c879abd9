// Drives modal dialogs from inside their own message loops: a thread timer
// polls the script's steps in order while the code under test sits in
// DoModal. A step never blocks; it acts (posting messages) or waits for a
// condition, and reports true once it is done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework.h"

class ModalScript {
public:
    using Step = std::function<bool()>;

    ModalScript& Then(std::string what, Step step);
    // An action that is done at once.
    ModalScript& Do(std::string what, std::function<void()> action);

    // Runs `modal` (which enters a modal loop) while the steps are played.
    // Past the deadline every dialog of the thread is cancelled.
    void Run(const std::function<void()>& modal);

    bool Completed() const { return m_next == m_steps.size(); }
    // The first step that did not complete, for the failure message.
    std::string Pending() const;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Advance();

    struct Entry {
        std::string what;
        Step step;
    };
    std::vector<Entry> m_steps;
    std::size_t m_next = 0;
    bool m_inStep = false;
    DWORD m_deadline = 0;
};

// The visible top-level dialogs of this thread, newest first as the system lists them.
std::vector<HWND> ThreadDialogs();
// The visible dialog of this thread with this caption, or null.
HWND FindThreadDialog(const std::string& caption);
std::string WindowText(HWND hWnd);
RECT WindowRect(HWND hWnd);

// Acting on a window that a nested modal run shows, from inside that run:
// the watcher polls the event loop for it, as a user would look at the screen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "embedded_resources.h"
#include "mci_recorder.h"
#include "resource.h"

namespace sonvara::test {

inline constexpr int kWatchPeriodMs = 10;
// Long enough for two ticks of the one-second position timer.
inline constexpr int kTickDeadlineMs = 3000;

class WindowWatcher {
public:
    // `act` runs on every poll while a matching window is visible, until it
    // returns true; each window that appears is counted once.
    WindowWatcher(std::function<bool(QWidget*)> matches, std::function<bool(QWidget*)> act)
        : m_matches(std::move(matches)), m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(kWatchPeriodMs);
    }

    int Seen() const { return m_seen; }

private:
    void Poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || !m_matches(widget)) {
                continue;
            }
            if (widget != m_current) {
                m_current = widget;
                m_done = false;
                ++m_seen;
            }
            if (!m_done) {
                m_done = m_act(widget);
            }
            return;
        }
    }

    std::function<bool(QWidget*)> m_matches;
    std::function<bool(QWidget*)> m_act;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    bool m_done = false;
    int m_seen = 0;
};

inline std::function<bool(QWidget*)> TitledWindow(const std::string& title)
{
    return [title = QString::fromStdString(title)](QWidget* widget) { return widget->windowTitle() == title; };
}

// The About box, by the caption its template in the program's resource script gives it.
inline std::function<bool(QWidget*)> AboutBox()
{
    const res::ResourceScript* script = qt::EmbeddedScript();
    if (!script || !script->dialogs.contains(IDD_ABOUTBOX)) {
        ADD_FAILURE() << "no About box in the program's resource script";
        return [](QWidget*) { return false; };
    }
    return TitledWindow(script->dialogs.at(IDD_ABOUTBOX).caption);
}

inline bool IsTick(const RecordedCommand& command)
{
    return command.command == MCI_STATUS &&
           (command.statusItem == MCI_STATUS_POSITION || command.statusItem == MCI_STATUS_MODE);
}

// The commands sent, less the position timer's status queries.
inline std::vector<RecordedCommand> CommandsBesideTicks()
{
    std::vector<RecordedCommand> commands;
    for (const RecordedCommand& command : Recorder().Commands()) {
        if (!IsTick(command)) {
            commands.push_back(command);
        }
    }
    return commands;
}

inline int TicksSeen()
{
    int ticks = 0;
    for (const RecordedCommand& command : Recorder().Commands()) {
        ticks += command.command == MCI_STATUS && command.statusItem == MCI_STATUS_POSITION ? 1 : 0;
    }
    return ticks;
}

// An act that waits, within a deadline, for the position timer to tick while
// the window is open, then does `finish`.
inline std::function<bool(QWidget*)> AfterATick(std::function<void(QWidget*)> finish)
{
    auto clock = std::make_shared<QElapsedTimer>();
    auto ticksAtStart = std::make_shared<int>(-1);
    return [clock, ticksAtStart, finish = std::move(finish)](QWidget* widget) {
        if (*ticksAtStart < 0) {
            *ticksAtStart = TicksSeen();
            clock->start();
        }
        if (TicksSeen() == *ticksAtStart && clock->elapsed() < kTickDeadlineMs) {
            return false;
        }
        finish(widget);
        return true;
    };
}

}  // namespace sonvara::test

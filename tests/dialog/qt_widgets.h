// The Qt widget behind a window of the Linux backend, for tests that act as a
// user does: keys, clicks and the window's own close button.
#pragma once

#include <QWidget>

#include "qt_windows.h"

namespace sonvara::test {

inline QWidget* WidgetOf(HWND hWnd)
{
    qt::Window* window = qt::Window::FromHandle(hWnd);
    return window != nullptr ? window->Widget() : nullptr;
}

}  // namespace sonvara::test

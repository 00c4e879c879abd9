// The Qt widget behind a window of the Linux backend, for tests that act as a
// user does: keys, clicks and the window's own close button.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdlib>

#include "window.h"

namespace sonvara::test {

using qt::WidgetOf;

// Whether the window's frame is centred on `centre`, to a pixel of rounding.
// A window is placed before its frame is known (the window manager adds it
// when the window is shown), so the frame's own margins are tolerated too.
inline ::testing::AssertionResult CentredOn(const QWidget* window, const QPoint& centre)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const int slackX = 1 + (frame.width() - client.width());
    const int slackY = 1 + (frame.height() - client.height());
    const QPoint offset = frame.center() - centre;
    if (std::abs(offset.x()) <= slackX && std::abs(offset.y()) <= slackY) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "frame centre " << frame.center().x() << "," << frame.center().y()
                                         << " is not at " << centre.x() << "," << centre.y();
}

}  // namespace sonvara::test

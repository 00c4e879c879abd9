// Waiting for evidence with the dialog's own loop running: its timer ticks and
// the device's bus messages arrive while the condition is polled.
#pragma once

#include "poll_until.h"

#include <QCoreApplication>

namespace sonvara::test_support {

inline bool PumpUntil(const std::function<bool()>& condition, std::chrono::steady_clock::duration deadline)
{
    constexpr int kPumpSliceMs = 10;
    return PollUntil(
        [&] {
            if (condition()) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpSliceMs);
            return false;
        },
        deadline);
}

}  // namespace sonvara::test_support

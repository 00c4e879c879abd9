// Waiting for evidence instead of sleeping: a condition polled until it holds
// or a deadline passes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace sonvara::test_support {

// How long a case waits for a device to show that it plays or has ended.
constexpr auto kPlaybackDeadline = std::chrono::seconds(10);

// Polls `condition` until it holds or `deadline` has passed; true when it held.
inline bool PollUntil(const std::function<bool()>& condition,
                      std::chrono::steady_clock::duration deadline = kPlaybackDeadline)
{
    constexpr auto kPollPeriod = std::chrono::milliseconds(10);
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(kPollPeriod);
    }
    return true;
}

}  // namespace sonvara::test_support

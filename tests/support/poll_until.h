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

// Polls `condition` until it holds; false once what `progress` tells has
// stood still for `still`. A slow machine makes the wait long, never failed.
template <typename Progress>
bool PollWhileMoving(const std::function<bool()>& condition, Progress progress,
                     std::chrono::steady_clock::duration still)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kNoDeadline = Clock::duration::max() / 2;
    auto last = progress();
    auto movedAt = Clock::now();
    bool held = false;
    PollUntil(
        [&] {
            held = condition();
            if (held) return true;
            if (const auto now = progress(); now != last) {
                last = now;
                movedAt = Clock::now();
            }
            return Clock::now() - movedAt >= still;
        },
        kNoDeadline);
    return held;
}

}  // namespace sonvara::test_support
